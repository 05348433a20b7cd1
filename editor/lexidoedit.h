#pragma once

// The lemma editor window (`LexidoEdit`): shown modally over the main window,
// it presents the Lemma list and lets the user find, add, modify, delete and
// save lemmata.

#include <QDialog>

#include <string>

#include "editor/lemmalist.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QFrame;

namespace lexido {

class LemmaListModel;

class TLexidoEdit : public QDialog {
    Q_OBJECT

public:
    explicit TLexidoEdit(QWidget* mainWindow);
    ~TLexidoEdit() override;

    // The Lemma list, the program's one in-memory dictionary. After changing
    // it from outside (load, create, merge), call lemmataReplaced().
    LemmaList& lemmata() { return m_lemmata; }
    void lemmataReplaced();

    // The dictionary file the list belongs to: shown in Label1, and where
    // Save writes. `whole` tells whether the list holds that file's lemmata
    // whole (a failed or partial load leaves it false, and Save, Edit and
    // Merge then refuse to write the list over the file).
    void setFilePath(const std::string& path);
    const std::string& filePath() const { return m_filePath; }
    void setLoadedWhole(bool whole) { m_loadedWhole = whole; }
    bool loadedWhole() const { return m_loadedWhole; }

    // The unsaved-changes flag (SaveButton enabled).
    bool unsavedChanges() const;

    // Controls, named as the window's layout names them.
    QFrame* Panel1;
    QPushButton* SaveButton;
    QPushButton* AddButton;
    QPushButton* DeleteButton;
    QPushButton* ModifyButton;
    QFrame* Panel2;
    QLabel* Label3;
    QLineEdit* Edit1;
    QListView* ListBox1;
    QLabel* Label1;
    QLabel* Label2;

public slots:
    void AddButtonClick();
    void ModifyButtonClick();
    void DeleteButtonClick();
    // True when the list was written (a refused or failed save gives false).
    bool SaveButtonClick();
    void FormActivate();
    void Edit1Change();
    void Edit1Enter();

public:
    // The close query; CanClose is true on entry.
    void FormCloseQuery(bool& CanClose);

    // The selected lemma's index, -1 for none; setting it brings it into view.
    int selectedIndex() const;
    void setSelectedIndex(int index);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LemmaList m_lemmata;
    LemmaListModel* m_model;
    QWidget* m_mainWindow;
    std::string m_filePath;
    bool m_loadedWhole = false;
};

} // namespace lexido
