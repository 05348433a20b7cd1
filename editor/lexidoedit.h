#pragma once

// The lemma editor window (`LexidoEdit`): shown modally over the main window,
// it presents the Lemma list and lets the user find, add, modify, delete and
// save lemmata, and undo and redo those edits.
//
// The window is a view of the program's dictionary document, which the main
// window owns: it observes the document (the list row by row, SaveButton and
// Label1 its state) and edits it through the document's own operations; it
// keeps nothing of the document's state itself.

#include <QDialog>

#include <string>

#include "operations/dictionary.h"

class QAction;
class QLabel;
class QLineEdit;
class QListView;
class QKeyEvent;
class QMenu;
class QPushButton;
class QFrame;

namespace lexido {

class LemmaListModel;

class TLexidoEdit : public QDialog, private DictionaryObserver {
    Q_OBJECT

public:
    // When the window's controls are made: with the window, or when it is
    // first shown (the program's start then does not pay for a window the
    // user may never open). Until then the controls are null.
    enum class Controls { Now, OnFirstShow };

    // A view of `dictionary`, which outlives the window.
    TLexidoEdit(QWidget* mainWindow, Dictionary& dictionary, Controls controls = Controls::Now);
    ~TLexidoEdit() override;

    // The dictionary document the window shows: the Lemma list, with the
    // file it belongs to (shown in Label1, where Save writes) and its unsaved
    // state (shown by SaveButton).
    Dictionary& dictionary() { return m_dictionary; }
    const LemmaList& lemmata() const { return m_dictionary.lemmata(); }
    const std::string& filePath() const { return m_dictionary.path(); }
    bool loadedWhole() const { return m_dictionary.loadedWhole(); }

    // The unsaved-changes flag (SaveButton enabled).
    bool unsavedChanges() const;

    // Controls, named as the window's layout names them.
    QFrame* Panel1 = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* AddButton = nullptr;
    QPushButton* DeleteButton = nullptr;
    QPushButton* ModifyButton = nullptr;
    QFrame* Panel2 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QListView* ListBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    // The list's context menu and its items.
    QMenu* ListMenu = nullptr;
    QAction* UndoItem = nullptr;
    QAction* RedoItem = nullptr;

public slots:
    void AddButtonClick();
    void ModifyButtonClick();
    void DeleteButtonClick();
    // True when the list was written (a refused or failed save gives false).
    bool SaveButtonClick();
    void FormActivate();
    void Edit1Change();
    void Edit1Enter();
    // Take back the last edit of the list, or make the last one taken back
    // again (Ctrl+Z; Ctrl+Shift+Z or Ctrl+Y; the list's context menu).
    void UndoClick();
    void RedoClick();
    // Shows the list's context menu at `pos` (the list's viewport's
    // coordinates).
    void ListBox1ContextPopup(const QPoint& pos);

public:
    // The close query; CanClose is true on entry.
    void FormCloseQuery(bool& CanClose);

    // The selected lemma's index, -1 for none; setting it brings it into view.
    int selectedIndex() const;
    void setSelectedIndex(int index);

    // Makes the controls first when the window is first shown.
    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Makes the controls and sets them to the document's state.
    void buildControls();
    // SaveButton and Label1 follow the document.
    void stateChanged() override;
    // Selects what an undo or redo brought back and updates the count.
    void showStep(const UndoResult& step);
    // Ctrl+Z and the redo keys, for the list and the window (the finder keeps
    // its own undo); true when the key was one of them.
    bool undoKey(const QKeyEvent* key);

    Dictionary& m_dictionary;
    LemmaListModel* m_model;
    QWidget* m_mainWindow;
};

} // namespace lexido
