#pragma once

// The small controls of the main window: the list of dictionary files and
// the two-panel status bar.

#include <QFrame>
#include <QListWidget>
#include <QString>

#include <string>
#include <vector>

class QLabel;

namespace lexido {

// The files of one folder whose names match "*.OVD" in any letter case:
// regular files only (no folders, no hidden dot-files), sorted without regard
// to case. Entries show the names as the user reads them and keep their bytes
// for paths.
class TFileListBox : public QListWidget {
    Q_OBJECT

public:
    explicit TFileListBox(QWidget* parent = nullptr);

    // The folder listed, with its trailing "/".
    void setDirectory(const std::string& folder) { m_directory = folder; }
    const std::string& directory() const { return m_directory; }

    // Re-reads the folder: replaces every entry, leaves none selected and
    // makes the folder the process's working folder.
    void refresh();

    int itemCount() const { return count(); }
    // The selected entry, -1 for none. Setting it from code does not emit
    // userSelected.
    int itemIndex() const;
    void setItemIndex(int index);
    // The entry's file name as bytes, and as the user reads it.
    std::string fileName(int index) const;
    QString displayName(int index) const;

    // The names of a folder as update() lists them (bytes, sorted).
    static std::vector<std::string> listDictionaryFiles(const std::string& folder);

signals:
    // The user clicked an entry (also the one already selected) or moved the
    // selection with the keyboard.
    void userSelected();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::string m_directory;
};

// A status bar of fixed-width panels, without a size grip.
class TStatusBar : public QFrame {
    Q_OBJECT

public:
    TStatusBar(const std::vector<int>& panelWidths, QWidget* parent = nullptr);

    int panelCount() const { return static_cast<int>(m_panels.size()); }
    QString panelText(int index) const;
    void setPanelText(int index, const QString& text);
    QLabel* panel(int index) const { return m_panels.at(static_cast<std::size_t>(index)); }

private:
    std::vector<QLabel*> m_panels;
};

} // namespace lexido
