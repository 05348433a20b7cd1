// The main window's own controls as the user meets them: the command
// buttons' glyph and caption, the font that lets the status texts fit their
// panel, and the file list's selection by mouse however it is made.

#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QtTest/QTest>

#include "editor/lexidoedit.h"
#include "helpers/lockwait.h"
#include "operations/split.h"
#include "platform/windowlook.h"
#include "shell/controls.h"
#include "shell/glyphs.h"
#include "shell/pictures/help.xpm"
#include "shell/pictures/splash.xpm"
#include "shellfixture.h"

namespace lexido::test {
namespace {

// ---- pictures ----

// Pictures read in one pass are the toolkit reader's images, pixel for
// pixel, and what that pass does not read goes to the toolkit's reader.
TEST(Pictures, XpmPicturesReadInOnePassAreTheToolkitReadersImages)
{
    static const char* const onePerPixel[] = {"3 2 3 1", ". c None", "# c #0000A0", "a c #00ff7f", ".#a", "a#."};
    static const char* const twoPerPixel[] = {"2 2 2 2", "ab c #102030", "b. c #FFFFFF", "abb.", "b.ab"};
    static const char* const namedColour[] = {"2 1 2 1", ". c red", "# c #000000", ".#"};
    static const char* const shortRow[] = {"3 1 1 1", ". c #000000", ".."};
    static const char* const unknownKey[] = {"2 1 1 1", ". c #000000", ".x"};
    static const char* const badDigits[] = {"1 1 1 1", ". c #0x12ab", "."};
    struct Case {
        const char* name;
        const char* const* xpm;
    };
    const Case cases[] = {
        {"one character a pixel, transparent", onePerPixel},
        {"two characters a pixel", twoPerPixel},
        {"a colour by name", namedColour},
        {"a row too short", shortRow},
        {"a pixel of no colour", unknownKey},
        {"a colour that is not six hexadecimal digits", badDigits},
        {"the splash picture", kSplashXpm},
        {"the Help glyph", kHelpGlyphXpm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage expected = QImage(c.xpm);
        const QImage read = imageFromXpm(c.xpm);
        EXPECT_EQ(read.isNull(), expected.isNull());
        EXPECT_EQ(read.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32));
    }
}

// ---- command buttons ----

using CommandButtons = ShellTest;

TEST_F(CommandButtons, GlyphStandsAtMarginThreeAndTheCaptionOnePixelAfterIt)
{
    makeForm();
    for (const TBitBtn* button : m_form->commandButtons()) {
        const TBitBtn::ContentLayout layout = button->contentLayout();
        const std::string name = button->objectName().toStdString();
        EXPECT_EQ(layout.glyph, QRect(3, (button->height() - 16) / 2, 16, 16)) << name;
        EXPECT_EQ(layout.caption.left(), layout.glyph.right() + 1 + 1) << name;
        // Centred vertically, and the whole caption within the button.
        EXPECT_LE(std::abs(layout.caption.center().y() - layout.glyph.center().y()), 1) << name;
        EXPECT_LE(layout.caption.right(), button->width() - 3) << name;
    }
}

// The columns of an image that hold a pixel of the colour.
std::vector<int> columnsOf(const QImage& image, QRgb colour)
{
    std::vector<int> columns;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if ((image.pixel(x, y) & 0xffffff) == (colour & 0xffffff)) {
                columns.push_back(x);
                break;
            }
    return columns;
}

TEST_F(CommandButtons, PaintsTheGlyphAtTheLeftAndTheCaptionInItsButtonTextColour)
{
    QPixmap red(16, 16);
    red.fill(Qt::red);
    TBitBtn button(QIcon(red), QStringLiteral("&Merge"));
    button.setFont(platform::windowFont());
    button.resize(83, 25);
    QPalette palette = button.palette();
    palette.setColor(QPalette::ButtonText, QColor(0, 200, 0));
    button.setPalette(palette);

    const QImage image = button.grab().toImage();
    const std::vector<int> glyph = columnsOf(image, qRgb(255, 0, 0));
    ASSERT_FALSE(glyph.empty());
    EXPECT_EQ(glyph.front(), 3);
    EXPECT_EQ(glyph.back(), 18);
    const std::vector<int> caption = columnsOf(image, qRgb(0, 200, 0));
    ASSERT_FALSE(caption.empty()) << "the caption takes the palette's ButtonText colour";
    EXPECT_GE(caption.front(), 20);
    EXPECT_LE(caption.front(), 21) << "the caption follows the glyph, it is not centred";
}

// ---- font of the windows ----

using WindowFont = ShellTest;

TEST_F(WindowFont, EveryOutcomeTextFitsTheFirstStatusPanel)
{
    if (QFontInfo(platform::windowFont()).family() != platform::windowFontFamilies().front())
        GTEST_SKIP() << "the windows' font is not installed (Debian package fonts-freefont-ttf)";
    makeForm();
    const QLabel* panel = m_form->StatusBar1->panel(0);
    ASSERT_EQ(panel->width(), 130);
    const int room = panel->contentsRect().width() - panel->indent();
    // "Saving extended dictionary..." and "100 file(s) have been created."
    // are wider than the panel even in the font the layout was drawn for.
    const char* const texts[] = {
        "Loading. Please wait...",
        "50000 lemmata.",
        "Bad file",
        "Unable to save",
        "Done",
        "Cannot load file",
        "Bad source file",
        "Extracting words...",
        "New size is 50000 words",
        "Loading...",
        "Saving slice 100...",
        "Ready",
    };
    for (const char* text : texts)
        EXPECT_LE(panel->fontMetrics().horizontalAdvance(QString::fromLatin1(text)), room) << text;
}

// ---- the first status panel widens for a text that needs it ----

using StatusPanels = ShellTest;

TEST_F(StatusPanels, TheFirstPanelWidensForALongTextWhileItShows)
{
    makeForm();
    const QLabel* first = m_form->StatusBar1->panel(0);
    const QLabel* second = m_form->StatusBar1->panel(1);
    const QSize windowSize = m_form->size();
    const int secondEnd = second->geometry().right();
    struct Case {
        QString text;
        bool wider;
    };
    SplitResult split;
    split.reportedSlices = 136;
    const Case cases[] = {
        {QString::fromUtf8(splitOutcomeText(split)), true},
        {QStringLiteral("Ready"), false},
        {lockWaitText(QStringLiteral("a.OVD")), true},
        {QStringLiteral("Done"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        m_form->setPanelText(0, c.text);
        const int room = first->contentsRect().width() - first->indent();
        EXPECT_LE(first->fontMetrics().horizontalAdvance(c.text), room);
        if (c.wider)
            EXPECT_GT(first->width(), 130);
        else
            EXPECT_EQ(first->width(), 130);
        // The second panel starts where the first ends and keeps its right
        // end; the window and the bar keep their sizes.
        EXPECT_EQ(second->geometry().left(), first->geometry().right() + 1);
        EXPECT_EQ(second->geometry().right(), secondEnd);
        EXPECT_EQ(m_form->size(), windowSize);
        EXPECT_EQ(m_form->StatusBar1->geometry(), QRect(0, 257, 351, 19));
    }
}

// A text longer than the whole bar takes the bar's width and no more.
TEST_F(StatusPanels, TheFirstPanelNeverReachesPastTheBar)
{
    makeForm();
    m_form->setPanelText(0, QString(200, QLatin1Char('x')));
    EXPECT_EQ(m_form->StatusBar1->panel(0)->geometry().right(), m_form->StatusBar1->width() - 1);
    EXPECT_EQ(m_form->StatusBar1->panel(1)->width(), 530 - m_form->StatusBar1->width());
    m_form->setPanelText(0, QStringLiteral("Done"));
    EXPECT_EQ(m_form->StatusBar1->panel(0)->width(), 130);
    EXPECT_EQ(m_form->StatusBar1->panel(1)->geometry(), QRect(130, 2, 400, 17));
}

// ---- selection in the file list ----

class FileListSelection : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        writeDictionary("A.OVD", {"alpha"});
        writeDictionary("B.OVD", {"beta", "bravo"});
        writeDictionary("C.OVD", {"gamma", "golf", "gold"});
        makeForm();
    }

    QPoint entryCentre(int row) const
    {
        TFileListBox* list = m_form->FileListBox1;
        return list->visualItemRect(list->item(row)).center();
    }
};

struct Gesture {
    const char* what;
    int pressRow;
    std::vector<int> moveRows;
    int releaseRow;
    const char* panel; // the first panel afterwards
};

TEST_F(FileListSelection, AnyMouseGestureThatSelectsAnEntryLoadsIt)
{
    const Gesture gestures[] = {
        {"click", 1, {}, 1, "2 lemmata."},
        {"press on one entry, release on another", 0, {}, 2, "3 lemmata."},
        {"drag across the entries", 0, {1, 2}, 1, "2 lemmata."},
        {"click on the entry already selected", 1, {}, 1, "2 lemmata."},
    };
    for (const Gesture& g : gestures) {
        m_form->setPanelText(0, QStringLiteral("Ready"));
        QWidget* viewport = m_form->FileListBox1->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, entryCentre(g.pressRow));
        for (const int row : g.moveRows)
            QTest::mouseMove(viewport, entryCentre(row));
        // The pointer comes to the release point, as a hand moves it.
        QTest::mouseMove(viewport, entryCentre(g.releaseRow));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, entryCentre(g.releaseRow));
        EXPECT_EQ(m_form->panelText(0), g.panel) << g.what;
        const int selected = m_form->FileListBox1->itemIndex();
        ASSERT_GE(selected, 0) << g.what;
        EXPECT_EQ(m_edit->filePath(), folder() + m_form->FileListBox1->fileName(selected)) << g.what;
    }
    // And Edit opens on what was loaded, without a refusal.
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(FileListSelection, PressOnOneEntryAndReleaseOnAnotherLoadsTheSecond)
{
    QWidget* viewport = m_form->FileListBox1->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, entryCentre(0));
    QTest::mouseMove(viewport, entryCentre(2));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, entryCentre(2));
    ASSERT_EQ(m_form->FileListBox1->itemIndex(), 2);
    EXPECT_EQ(lemmata(), (std::vector<std::string>{"gamma", "gold", "golf"}));
}

TEST_F(FileListSelection, SelectionFromCodeDoesNotLoad)
{
    m_form->FileListBox1->setItemIndex(1);
    EXPECT_EQ(m_form->panelText(0), "Ready");
    m_form->FileListBox1->refresh();
    EXPECT_EQ(m_form->panelText(0), "Ready");
    EXPECT_TRUE(lemmata().empty());
}

} // namespace
} // namespace lexido::test
