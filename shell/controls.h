#pragma once

// The small controls of the main window: the command buttons, the list of
// dictionary files and the two-panel status bar.

#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QRect>
#include <QString>

#include <optional>
#include <string>
#include <vector>

class QLabel;

namespace lexido {

// A command button with its 16 x 16 glyph at the left and the caption just
// after it (not centred together as QPushButton has them): the glyph 3 pixels
// from the left edge, the caption 1 pixel after the glyph, both centred
// vertically. The bevel, the focus rectangle and the disabled look are the
// style's; the caption takes the ButtonText colour of the button's palette.
class TBitBtn : public QPushButton {
    Q_OBJECT

public:
    static constexpr int kGlyphSize = 16;
    static constexpr int kGlyphMargin = 3;
    static constexpr int kGlyphSpacing = 1;

    TBitBtn(const QIcon& glyph, const QString& caption, QWidget* parent = nullptr);

    // Where the glyph and the caption are drawn, in the button's coordinates
    // (the button not pressed): the caption rectangle is the text's own
    // extent, access-key marker removed.
    struct ContentLayout {
        QRect glyph;
        QRect caption;
    };
    ContentLayout contentLayout() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The contrast ratio of two colours (1 to 21), from their relative
// luminance as the web's accessibility guidelines define it.
double contrastRatio(const QColor& a, const QColor& b);

// The caption colour of the command button under the pointer, for one colour
// group of a palette: the palette's Highlight, made darker (on a light button
// face) or lighter (on a dark one) step by step until it stands out from the
// Button colour with a contrast ratio of at least 4.5, the least for text to
// be read easily. No role of its own reaches that in every palette: Light is
// white on a light face, and Highlight is too pale on one and too dark on the
// other.
QColor hoverCaptionColour(const QPalette& palette, QPalette::ColorGroup group);
inline constexpr double kHoverCaptionContrast = 4.5;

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
    // The user selected an entry, however: a click (also on the entry
    // already selected), a press on one entry and a release on another, a
    // drag across entries, the keyboard. Selections set from code
    // (setItemIndex, refresh) do not count.
    void userSelected();

    // The context menu is asked for at `globalPos`: by the right button over
    // the entry `row` (-1 for none), which the press has not selected; or by
    // the keyboard (the Menu key, Shift+F10), `row` then -1.
    void menuRequested(const QPoint& globalPos, int row);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::string m_directory;
    // The selected entry when the mouse button went down, while it is down.
    std::optional<int> m_selectedAtPress;
};

// A status bar of panels side by side, without a size grip. Each panel has
// its width, except while its text needs more: the panel then widens for as
// long as that text shows, up to the bar's own width, and the panels after it
// move right and the last one narrows, so that the bar keeps its size.
class TStatusBar : public QFrame {
    Q_OBJECT

public:
    TStatusBar(const std::vector<int>& panelWidths, QWidget* parent = nullptr);

    int panelCount() const { return static_cast<int>(m_panels.size()); }
    QString panelText(int index) const;
    void setPanelText(int index, const QString& text);
    QLabel* panel(int index) const { return m_panels.at(static_cast<std::size_t>(index)); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placePanels();

    std::vector<QLabel*> m_panels;
    std::vector<int> m_widths;
};

} // namespace lexido
