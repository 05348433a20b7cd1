#pragma once

// The main window (`Form1`): the list of the dictionary files, the status
// bar, the progress bar and one button per command.

#include <QPoint>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/fileio.h"
#include "editor/lexidoedit.h"
#include "operations/dictionary.h"
#include "platform/dialogs.h"
#include "platform/launch.h"
#include "shell/controls.h"

class QElapsedTimer;
class QFrame;
class QMenu;
class QProgressBar;
class QTimer;

namespace lexido {

class TSplash;

// The hint of a control, shown in the second status panel while the pointer
// is over it (tooltips are off).
void setHint(QWidget* widget, const QString& hint);
QString hintOf(const QWidget* widget);
// The hint of the widget or of its nearest parent that has one.
QString effectiveHint(const QWidget* widget);

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // Runs FormCreate: DictionaryFolder is set and the folder listed. The
    // editor window's controls are made as `editorControls` says (the
    // program makes them when the user first opens it).
    explicit TForm1(QWidget* parent = nullptr, TLexidoEdit::Controls editorControls = TLexidoEdit::Controls::Now);
    ~TForm1() override;

    // The program's dictionary document: the Lemma list and the file it
    // belongs to, made once with this window and owned by it. The editor
    // window shows and edits it; the file commands, Merge, Import, Export,
    // the review of new words and Restore work on it.
    Dictionary& dictionary() { return m_dictionary; }
    // The editor window, a view of the document, made with this window.
    TLexidoEdit* lexidoEdit() const { return m_lexidoEdit; }
    // The splash window, made before this window.
    void setSplash(TSplash* splash) { m_splash = splash; }

    // Controls, named as the window's layout names them.
    TFileListBox* FileListBox1;
    QProgressBar* ProgressBar1;
    TBitBtn* NewFile;
    TBitBtn* EditFile;
    TBitBtn* ExtendFile;
    TBitBtn* DupFile;
    TBitBtn* DeleteFile;
    TBitBtn* RenameFile;
    TBitBtn* SplitFile;
    TBitBtn* HelpBtn;
    TStatusBar* StatusBar1;
    QFrame* Bevel1;
    QFrame* Bevel2;
    QFrame* Bevel3;
    QFrame* Bevel4;
    platform::OpenDialog OpenDialog1;
    // The source chooser of the review of new words, with its own memory.
    platform::OpenDialog ReviewOpenDialog;
    // The word list chooser of Import, with its own memory.
    platform::OpenDialog ImportOpenDialog;
    // The file and format chooser of Export, with its own memory.
    platform::SaveDialog ExportSaveDialog;
    QTimer* Timer1;

    // The eight command buttons in the window's order; the highlight of the
    // button under the pointer is kept as a position in this list.
    const std::array<TBitBtn*, 8>& commandButtons() const { return m_buttons; }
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

    // Review new words: lists the words a merge of a chosen source would add
    // to the selected dictionary, adds the ones the user leaves ticked and
    // remembers the others as ignored (shell/review.cpp).
    void ReviewNewWordsClick();

    // The file list's context menu (right button, on the entry under the
    // pointer, which it selects and loads first unless it is the selected
    // one; or the Menu key, on the selection): Import word list...,
    // Export..., Review new words..., Restore previous version... and Restore
    // deleted dictionary... (shell/filemenu.cpp); with nothing selected, only
    // the last two. The last is there whenever the folder has a deleted
    // dictionary with kept versions. Choose dictionary folder... follows,
    // always there. Shown without blocking.
    void showFileMenu(const QPoint& globalPos);
    QMenu* fileMenu() const { return m_fileMenu; }

    // Import word list: the entries of another tool's word list, each kept
    // as it is, added to the selected dictionary and saved.
    void ImportWordListClick();

    // Export: the Lemma list written as another tool's word list, in the
    // format of the save dialog's chosen entry.
    void ExportClick();

    // Restore previous version: puts a kept version of the selected
    // dictionary back, or, with nothing selected, a deleted dictionary of the
    // folder (shell/restore.cpp).
    void RestoreVersionClick();
    // Restore deleted dictionary: brings a deleted dictionary of the folder
    // back, whatever is selected (shell/restore.cpp).
    void RestoreDeletedClick();

    // Choose dictionary folder...: after the editor's question about
    // unsaved changes, the user chooses another dictionary folder, which the
    // window then lists (and an installed copy remembers).
    void ChooseDictionaryFolderClick();

    // Help: brings the host editor forward (starting it when it is not
    // running) and types the keys that open its help.
    void HelpBtnClick();

public:
    // Makes `folder` the dictionary folder: DictionaryFolder, the file list
    // (refreshed, nothing selected) and the title follow it.
    void changeDictionaryFolder(const std::string& folder);

    // The application's current hint: the one ShowHint puts in the panel.
    QString applicationHint() const { return m_applicationHint; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    TBitBtn* makeButton(const QString& objectName, const QString& caption, const QString& hint, int top, QIcon glyph);
    void setApplicationHint(const QString& hint);
    void setButtonHighlighted(int index, bool highlighted);
    QPoint pointerInClient() const;

    // The selected entry's path, and whether the editor's list holds that
    // file whole (the condition for Edit and Merge to use the list).
    std::string selectedPath() const;
    bool listHoldsSelectedFile() const;
    void refuseNotLoaded(const QString& action);
    // For the commands that work on the list and write it over the selected
    // file (Merge, Import, Export, the review of new words): true when a
    // dictionary is selected and the list holds it whole, else false after
    // telling the user why (`action`: "nothing can be merged into it").
    bool selectedFileLoadedWhole(const QString& action);

    // Shared by Merge and the review of new words (shell/mergesplit.cpp):
    // the source opened, or nothing after the status bar (and for an
    // unreadable file a box) told why; the bar set to the source's lines and
    // the progress that moves it, letting messages through.
    // Puts version `number` of the dictionary at `path` back (after asking
    // before unsaved changes to it are lost), then selects and loads it.
    void restoreDictionary(const std::string& path, std::size_t number);

    std::optional<MergeSource> openSourceForMerge(const std::string& sourcePath, const QString& shownName);
    MergeProgress startMergeProgress(const MergeSource& source, QElapsedTimer& sincePass);

    Dictionary m_dictionary;
    std::array<TBitBtn*, 8> m_buttons{};
    int m_hoverIndex = -1;
    TLexidoEdit* m_lexidoEdit = nullptr;
    TSplash* m_splash = nullptr;
    QString m_applicationHint;
    bool m_shown = false;
    std::optional<QPoint> m_testPointer;
    // Help is at work: a click let through while it waits is dropped.
    bool m_helpBusy = false;
    QMenu* m_fileMenu = nullptr;
    void buildFileMenu();
    // The title names the dictionary folder when it was chosen.
    void showFolderInTitle();
    // The damaged files already pointed out, as they were on disk: each is
    // named once, and again only after it changed.
    std::vector<FileIdentity> m_damageShown;
};

// The pauses and the launch of the Help command, replaceable by tests so
// that nothing sleeps and the launches are seen. An empty member stands for
// the real one.
struct HelpSeams {
    // The thread sleeps, the program not responding: the settle time after
    // the host is brought forward and the pauses between keys.
    std::function<void(int milliseconds)> sleep;
    // Window messages are handled for about that long: the pause between two
    // searches for the window of a host just started.
    std::function<void(int milliseconds)> handleMessagesFor;
    // Starts the host (FileExecute), telling what was started.
    std::function<bool(const std::string& file, const std::string& parameters, const std::string& directory,
                       int showCommand, platform::StartedProgram& started)>
        execute;
};
void setHelpSeamsForTesting(HelpSeams seams); // HelpSeams{}: the real ones

// The application title from the executable's file name: the name without
// its extension, its first letter unchanged and the rest in lower case
// ("LEXIDO.exe" gives "Lexido").
QString applicationTitleFromExecutable(const QString& fileName);

// The command-line dictionary: the `--folder` option taken out, parameters 1
// onwards joined by single spaces up to the first empty one, reduced to what
// follows the last "/", "\" or ":".
std::string commandLineDictionaryName(const std::vector<std::string>& arguments);

} // namespace lexido
