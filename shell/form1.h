#pragma once

// The main window (`Form1`): the list of the dictionary files, the status
// bar, the progress bar and one button per command.

#include <QPoint>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.h"

class QFrame;
class QProgressBar;
class QPushButton;
class QTimer;

namespace lexido {

class TFileListBox;
class TLexidoEdit;
class TSplash;
class TStatusBar;

// The hint of a control, shown in the second status panel while the pointer
// is over it (tooltips are off).
void setHint(QWidget* widget, const QString& hint);
QString hintOf(const QWidget* widget);
// The hint of the widget or of its nearest parent that has one.
QString effectiveHint(const QWidget* widget);

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // Runs FormCreate: DictionaryFolder is set and the folder listed.
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The editor window and the splash window, made after this window.
    void setLexidoEdit(TLexidoEdit* editor) { m_lexidoEdit = editor; }
    TLexidoEdit* lexidoEdit() const { return m_lexidoEdit; }
    void setSplash(TSplash* splash) { m_splash = splash; }

    // Controls, named as the window's layout names them.
    TFileListBox* FileListBox1;
    QProgressBar* ProgressBar1;
    QPushButton* NewFile;
    QPushButton* EditFile;
    QPushButton* ExtendFile;
    QPushButton* DupFile;
    QPushButton* DeleteFile;
    QPushButton* RenameFile;
    QPushButton* SplitFile;
    QPushButton* HelpBtn;
    TStatusBar* StatusBar1;
    QFrame* Bevel1;
    QFrame* Bevel2;
    QFrame* Bevel3;
    QFrame* Bevel4;
    platform::OpenDialog OpenDialog1;
    QTimer* Timer1;

    // The eight command buttons in the window's order; the highlight of the
    // button under the pointer is kept as a position in this list.
    const std::array<QPushButton*, 8>& commandButtons() const { return m_buttons; }
    int hoverIndex() const { return m_hoverIndex; }

    // The status panels.
    QString panelText(int index) const;
    void setPanelText(int index, const QString& text);

    // Tests: the pointer position, in client coordinates, that Timer1Timer
    // reads instead of the real pointer; nullopt for the real one.
    void setPointerForTesting(std::optional<QPoint> clientPoint) { m_testPointer = clientPoint; }

public slots:
    void FormCreate();
    void FormShow();
    void ShowHint();
    void FileListBox1Click();
    void Button7Click();
    void Timer1Timer();

    // Dictionary file commands.
    void NewFileClick();
    void DeleteFileClick();
    void Button5Click();
    void RenameFileClick();

    // Merge and split.
    void ExtendFileClick();
    void Splitafile1Click();

public:
    // The application's current hint: the one ShowHint puts in the panel.
    QString applicationHint() const { return m_applicationHint; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    QPushButton* makeButton(const QString& objectName, const QString& caption, const QString& hint, int top,
                            QIcon glyph);
    void setApplicationHint(const QString& hint);
    void setButtonHighlighted(int index, bool highlighted);
    QPoint pointerInClient() const;

    // The selected entry's path, and whether the editor's list holds that
    // file whole (the condition for Edit and Merge to use the list).
    std::string selectedPath() const;
    bool listHoldsSelectedFile() const;
    void refuseNotLoaded(const QString& action);

    std::array<QPushButton*, 8> m_buttons{};
    int m_hoverIndex = -1;
    TLexidoEdit* m_lexidoEdit = nullptr;
    TSplash* m_splash = nullptr;
    QString m_applicationHint;
    bool m_shown = false;
    std::optional<QPoint> m_testPointer;
};

// The application title from the executable's file name: the name without
// its extension, its first letter unchanged and the rest in lower case
// ("LEXIDO.exe" gives "Lexido").
QString applicationTitleFromExecutable(const QString& fileName);

// The command-line dictionary: parameters 1 onwards joined by single spaces
// up to the first empty one, reduced to what follows the last "/", "\" or ":".
std::string commandLineDictionaryName(const std::vector<std::string>& arguments);

} // namespace lexido
