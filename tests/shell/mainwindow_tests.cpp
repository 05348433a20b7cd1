// The main window: its settings and controls, the file list, the hints in
// the status bar, the highlight of the button under the pointer and the
// access keys.

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QtTest/QTest>

#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fileio.h"
#include "shell/controls.h"
#include "shell/globals.h"
#include "shellfixture.h"

namespace lexido::test {
namespace {

using MainWindow = ShellTest;

// Checks the main window's fixed layout and behaviour: the caption, size and window flags, the
// bounds, captions, hints and icons of the controls, the focus order, the starting state of the
// status bar, progress bar and timer, and which folder entries the file list shows. The hints are
// driven by sending enter and leave events by hand; the second panel shows the hint of the widget
// under the pointer, or that of its nearest parent with a hint. The Highlight fixture stops the
// form's timer and calls its tick itself after placing the pointer, so each test decides exactly
// when the button under the pointer is found and recoloured. The last tests check the contrast of
// the highlighted caption and the access keys, including the shared Alt+D.
TEST_F(MainWindow, HasTheCaptionAFixedClientAreaAndNoMaximiseBox)
{
    makeForm();
    EXPECT_EQ(m_form->windowTitle(), "Orvel Dictionary Manager 1.9 r1");
    // The minimum and maximum sizes equal the size, so the client area cannot be resized.
    EXPECT_EQ(m_form->size(), QSize(351, 276));
    EXPECT_EQ(m_form->minimumSize(), QSize(351, 276));
    EXPECT_EQ(m_form->maximumSize(), QSize(351, 276));
    const Qt::WindowFlags flags = m_form->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
}

struct ControlBounds {
    const char* name;
    QRect bounds;
};

TEST_F(MainWindow, PlacesEveryControlAtItsBounds)
{
    makeForm();
    // Each rectangle is left, top, width and height in the form's client coordinates.
    const ControlBounds cases[] = {
        {"FileListBox1", {8, 16, 241, 221}}, {"ProgressBar1", {8, 239, 241, 14}}, {"NewFile", {260, 18, 83, 25}},
        {"EditFile", {260, 44, 83, 25}},     {"ExtendFile", {260, 70, 83, 25}},   {"DupFile", {260, 104, 83, 25}},
        {"DeleteFile", {260, 130, 83, 25}},  {"RenameFile", {260, 156, 83, 25}},  {"SplitFile", {260, 192, 83, 25}},
        {"HelpBtn", {260, 226, 83, 25}},     {"StatusBar1", {0, 257, 351, 19}},   {"Bevel1", {258, 16, 87, 81}},
        {"Bevel2", {258, 102, 87, 81}},      {"Bevel3", {258, 190, 87, 29}},      {"Bevel4", {258, 224, 87, 29}},
    };
    for (const ControlBounds& c : cases) {
        const auto* widget = m_form->findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(widget, nullptr) << c.name;
        EXPECT_EQ(widget->geometry(), c.bounds) << c.name;
    }
}

struct ButtonText {
    const char* name;
    const char* caption;
    const char* hint;
};

TEST_F(MainWindow, CommandButtonsCarryTheirCaptionsHintsAndGlyphs)
{
    makeForm();
    const ButtonText cases[] = {
        {"NewFile", "Create &new", "Creates a blank dictionary"},
        {"EditFile", "&Edit", "Manually add, modify and delete lemmas"},
        {"ExtendFile", "&Merge", "Extends a dictionary (more info in help)"},
        {"DupFile", "&Duplicate", "Duplicates the selected dictionary file"},
        {"DeleteFile", "&Delete", "Deletes the selected dictionary file"},
        {"RenameFile", "&Rename", "Renames the selected dictionary file"},
        {"SplitFile", "&Split a file", "...leaving the original file untouched"},
        {"HelpBtn", "&Help", "Yeah, help!"},
    };
    // commandButtons() must hold these eight buttons in this order, because the hover tests use
    // positions in it.
    ASSERT_EQ(std::size(cases), m_form->commandButtons().size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const QPushButton* button = m_form->commandButtons()[i];
        EXPECT_EQ(button->objectName(), cases[i].name);
        EXPECT_EQ(button->text(), cases[i].caption);
        EXPECT_EQ(hintOf(button), cases[i].hint);
        EXPECT_TRUE(button->toolTip().isEmpty()) << "tooltips are off";
        // Each button has a 16 by 16 icon that actually renders.
        EXPECT_EQ(button->iconSize(), QSize(16, 16));
        EXPECT_FALSE(button->icon().pixmap(16, 16).isNull()) << cases[i].name;
    }
}

TEST_F(MainWindow, FocusMovesThroughTheControlsWithRenameLast)
{
    makeForm();
    const std::vector<QWidget*> expected = {m_form->FileListBox1, m_form->NewFile, m_form->EditFile,
                                            m_form->ExtendFile,   m_form->DupFile, m_form->DeleteFile,
                                            m_form->SplitFile,    m_form->HelpBtn, m_form->RenameFile};
    std::vector<QWidget*> order;
    QWidget* w = m_form->FileListBox1;
    // Walks the focus chain from the file list and keeps only the listed controls, so other
    // widgets in the chain do not count. The cap of 20 stops the walk if the chain never returns
    // to the file list.
    do {
        if (std::find(expected.begin(), expected.end(), w) != expected.end())
            order.push_back(w);
        w = w->nextInFocusChain();
    } while (w != m_form->FileListBox1 && order.size() < 20);
    EXPECT_EQ(order, expected);
}

TEST_F(MainWindow, StartsWithReadyAnEmptyHintPanelAndAnIdleProgressBar)
{
    makeForm();
    ASSERT_EQ(m_form->StatusBar1->panelCount(), 2);
    EXPECT_EQ(m_form->StatusBar1->panel(0)->width(), 130);
    EXPECT_EQ(m_form->StatusBar1->panel(1)->width(), 400);
    EXPECT_EQ(m_form->StatusBar1->panel(1)->x(), 130);
    EXPECT_EQ(m_form->panelText(0), "Ready");
    EXPECT_EQ(m_form->panelText(1), "");
    EXPECT_EQ(m_form->ProgressBar1->minimum(), 0);
    EXPECT_EQ(m_form->ProgressBar1->maximum(), 100);
    EXPECT_EQ(m_form->ProgressBar1->value(), 0);
    EXPECT_EQ(m_form->FileListBox1->itemIndex(), -1);
    EXPECT_EQ(m_form->Timer1->interval(), 100);
    EXPECT_TRUE(m_form->Timer1->isActive());
    EXPECT_EQ(m_form->OpenDialog1.title, "Merge - Please choose a file");
    EXPECT_EQ(m_form->OpenDialog1.filter, "Text Files|*.TXT|Orvel Dictionaries|*.OVD");
}

TEST_F(MainWindow, FormCreateTakesTheFolderAndMakesItTheWorkingFolder)
{
    // The working folder is moved elsewhere first, so that the check below shows the form changed
    // it to the dictionary folder.
    setCurrentFolder("/");
    makeForm();
    EXPECT_EQ(DictionaryFolder, folder());
    EXPECT_EQ(std::filesystem::canonical(std::filesystem::current_path()), std::filesystem::canonical(m_dir.path()));
}

TEST_F(MainWindow, ListsDictionaryFilesOnlySortedWithoutRegardToCase)
{
    writeDictionary("b.OVD", {"x"});
    writeDictionary("A.ovd", {"x"});
    writeDictionary("c.Ovd", {"x"});
    // A name whose bytes are valid UTF-8.
    writeDictionary("\xC3\xA9t\xC3\xA9.OVD", {"x"}); // UTF-8 name
    writeDictionary(".hidden.OVD", {"x"});
    writeFile(file("notes.txt"), "x");
    writeFile(file("b.OVD.bak"), "x");
    writeFile(file("OVD"), "x");
    std::filesystem::create_directory(file("folder.OVD"));
    // A symlink to a dictionary file is listed under its own name, but the dangling one is not.
    std::filesystem::create_symlink(file("b.OVD"), file("link.OVD"));
    std::filesystem::create_symlink(file("missing"), file("dangling.OVD"));
    makeForm();
    // Hidden files, other extensions, a file named just OVD, a folder and a dangling link are left
    // out. The rest are sorted without regard to case, so "A.ovd" comes before "b.OVD".
    EXPECT_EQ(listed(),
              QStringList({"A.ovd", "b.OVD", "c.Ovd", "link.OVD", QString::fromUtf8("\xC3\xA9t\xC3\xA9.OVD")}));
}

TEST_F(MainWindow, ListedEntriesAre13PixelsHigh)
{
    writeDictionary("a.OVD", {"x"});
    makeForm();
    EXPECT_EQ(m_form->FileListBox1->sizeHintForRow(0), 13);
}

TEST_F(MainWindow, RefreshReadsTheFolderAgainAndClearsTheSelection)
{
    writeDictionary("a.OVD", {"x"});
    makeForm();
    selectWithoutLoading("a.OVD");
    writeDictionary("b.OVD", {"x"});
    // The working folder is moved away before the refresh; the refresh still reads the dictionary
    // folder and makes it the working folder again.
    setCurrentFolder("/");
    m_form->FileListBox1->refresh();
    EXPECT_EQ(listed(), QStringList({"a.OVD", "b.OVD"}));
    EXPECT_EQ(m_form->FileListBox1->itemIndex(), -1);
    EXPECT_EQ(std::filesystem::canonical(std::filesystem::current_path()), std::filesystem::canonical(m_dir.path()));
}

TEST_F(MainWindow, KeepsTheBytesOfANameThatIsNotUtf8)
{
    // Bytes that are not valid UTF-8 in a file name.
    const std::string name = "\xE9t\xE9.OVD"; // Latin-1 bytes
    writeDictionary(name, {"one", "two"});
    makeForm();
    ASSERT_EQ(m_form->FileListBox1->itemCount(), 1);
    // fileName returns the very bytes found on disk, so opening the file by that name still works,
    // as the load below shows.
    EXPECT_EQ(m_form->FileListBox1->fileName(0), name);
    m_form->FileListBox1->setItemIndex(0);
    m_form->FileListBox1Click();
    EXPECT_EQ(m_form->panelText(0), "2 lemmata.");
}

// ---- hints ----

void sendEnter(QWidget* widget)
{
    // The local position (1, 1) and its global mapping place the pointer just inside the widget.
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(widget, &event);
}

void sendLeave(QWidget* widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

TEST_F(MainWindow, ShowsTheHintOfTheButtonUnderThePointerInTheSecondPanel)
{
    makeForm();
    // The pointer enters the window before the button, as a real move would.
    sendEnter(m_form.get());
    sendEnter(m_form->ExtendFile);
    EXPECT_EQ(m_form->panelText(1), "Extends a dictionary (more info in help)");
    sendLeave(m_form->ExtendFile);
    sendEnter(m_form->HelpBtn);
    EXPECT_EQ(m_form->panelText(1), "Yeah, help!");
    sendLeave(m_form->HelpBtn);
    // Leaving the button falls back to the window's own hint, which is empty.
    EXPECT_EQ(m_form->panelText(1), "") << "back over the window itself";
}

TEST_F(MainWindow, ShowsNoHintOverTheFileListOrOutsideTheWindows)
{
    makeForm();
    sendEnter(m_form->NewFile);
    ASSERT_EQ(m_form->panelText(1), "Creates a blank dictionary");
    sendLeave(m_form->NewFile);
    sendEnter(m_form->FileListBox1);
    // Neither the list nor its viewport has a hint, so the panel is cleared.
    sendEnter(m_form->FileListBox1->viewport());
    EXPECT_EQ(m_form->panelText(1), "");

    sendEnter(m_form->SplitFile);
    ASSERT_EQ(m_form->panelText(1), "...leaving the original file untouched");
    sendLeave(m_form->SplitFile);
    // Leaving the window itself clears the hint as well.
    sendLeave(m_form.get());
    EXPECT_EQ(m_form->panelText(1), "");
}

TEST_F(MainWindow, AControlWithoutAHintShowsThatOfItsNearestParent)
{
    makeForm();
    QWidget outer(m_form.get());
    QWidget middle(&outer);
    QWidget inner(&middle);
    setHint(&outer, "outer hint");
    setHint(&middle, "middle hint");
    // inner has no hint of its own, so the nearest parent with one supplies it; the pointer is
    // still inside middle after leaving inner.
    sendEnter(&inner);
    EXPECT_EQ(m_form->panelText(1), "middle hint");
    sendLeave(&inner);
    EXPECT_EQ(m_form->panelText(1), "middle hint");
    sendLeave(&middle);
    EXPECT_EQ(m_form->panelText(1), "outer hint");
    // With no widget there is no hint, and the result is an empty string.
    EXPECT_EQ(effectiveHint(nullptr), "");
}

// ---- highlight of the button under the pointer ----

class Highlight : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        makeForm();
        // The window is made active before any tick, because the colour checks below read the
        // Active colour group.
        m_form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
        // Stopped so that hovering changes only when a test calls pointAt.
        m_form->Timer1->stop(); // ticks come from the test
    }

    void pointAt(QPoint clientPoint)
    {
        // Places the pointer in client coordinates and then runs one tick by hand, so the hover
        // state is updated at once.
        m_form->setPointerForTesting(clientPoint);
        m_form->Timer1Timer();
    }

    bool highlighted(const QPushButton* button) const
    {
        // A button counts as highlighted when its active caption colour is the hover colour
        // derived from the form's palette.
        return button->palette().color(QPalette::Active, QPalette::ButtonText) ==
               hoverCaptionColour(m_form->palette(), QPalette::Active);
    }
    bool normal(const QPushButton* button) const
    {
        // A button counts as normal when its caption has the form's active window text colour.
        return button->palette().color(QPalette::Active, QPalette::ButtonText) ==
               m_form->palette().color(QPalette::Active, QPalette::WindowText);
    }
};

struct HoverCase {
    QPoint point;
    int button; // position in commandButtons(), -1 for none
};

TEST_F(Highlight, FindsTheButtonUnderThePointerWithBothEdgesInclusive)
{
    // Both the right and the bottom edges are inside a button. NewFile at 260,18 with size 83 by
    // 25 covers x from 260 to 343 and y from 18 to 43, so 344 misses it. EditFile covers y from 44
    // to 69 and ExtendFile starts at 70. At y 100, ExtendFile ends at 95 and DupFile starts at
    // 104, so no button is hit. RenameFile ends at 156+25=181 and HelpBtn ends at 226+25=251.
    const HoverCase cases[] = {
        {{260, 18}, 0},   // NewFile, top left corner
        {{343, 43}, 0},   // NewFile, right and bottom edge lines (left + width, top + height)
        {{344, 43}, -1},  // one pixel right of it
        {{259, 30}, -1},  // one pixel left of it
        {{300, 44}, 1},   // EditFile's top line
        {{300, 69}, 1},   // EditFile's bottom line
        {{300, 70}, 2},   // ExtendFile
        {{300, 100}, -1}, // between the bevels
        {{300, 181}, 5},  // RenameFile's bottom line
        {{300, 251}, 7},  // HelpBtn's bottom line
        {{100, 100}, -1}, // over the file list
    };
    for (const HoverCase& c : cases) {
        pointAt(c.point);
        EXPECT_EQ(m_form->hoverIndex(), c.button) << c.point.x() << "," << c.point.y();
    }
}

TEST_F(Highlight, MovingToAnotherButtonMovesTheHighlightColour)
{
    const auto& buttons = m_form->commandButtons();
    pointAt({300, 30});
    EXPECT_TRUE(highlighted(buttons[0]));
    // Moving from NewFile to DupFile restores NewFile's normal colour and highlights DupFile, at
    // index 3.
    pointAt({300, 110});
    EXPECT_TRUE(normal(buttons[0]));
    EXPECT_TRUE(highlighted(buttons[3]));
    pointAt({100, 100});
    EXPECT_TRUE(normal(buttons[3]));
    EXPECT_EQ(m_form->hoverIndex(), -1);
    // After the pointer leaves all buttons, no caption keeps the hover colour.
    for (const QPushButton* button : buttons)
        EXPECT_FALSE(highlighted(button)) << button->objectName().toStdString();
}

TEST(ContrastRatio, FollowsTheRelativeLuminanceOfBothColours)
{
    struct Case {
        QColor a;
        QColor b;
        double ratio;
    };
    // Black against white gives (1+0.05)/(0+0.05)=21, the largest ratio, and the order of the two
    // colours does not matter. Equal colours give 1. The two greys lie just below and just above
    // 4.5.
    const Case cases[] = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::black, 21.0},
        {QColor(0x35, 0x35, 0x35), QColor(0x35, 0x35, 0x35), 1.0},
        {QColor(0x77, 0x77, 0x77), Qt::white, 4.48},
        {QColor(0x76, 0x76, 0x76), Qt::white, 4.54},
        {QColor(0x30, 0x8c, 0xc6), QColor(0xef, 0xef, 0xef), 3.21},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(contrastRatio(c.a, c.b), c.ratio, 0.01)
            << c.a.name().toStdString() << " " << c.b.name().toStdString();
}

// A typical dark palette for the Fusion style.
QPalette darkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Light, QColor(0x7f, 0x7f, 0x7f));
    dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Link, QColor(0x2a, 0x82, 0xda));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x7f, 0x7f, 0x7f));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x7f, 0x7f, 0x7f));
    return dark;
}

// The caption under the pointer can be read on its button, in the default
// palette and in a dark one, and it differs from a caption not highlighted.
TEST_F(Highlight, TheHighlightedCaptionStandsOutFromTheButtonInLightAndDarkPalettes)
{
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    ASSERT_NE(fusion, nullptr);
    struct Case {
        const char* name;
        QPalette palette;
    };
    const Case cases[] = {
        {"the application's default", QApplication::palette()},
        {"Fusion's standard", fusion->standardPalette()},
        {"dark", darkPalette()},
    };
    // The form's palette is saved here and put back at the end, so the later tests see their usual
    // colours.
    const QPalette before = m_form->palette();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_form->setPalette(c.palette);
        // The pointer leaves the buttons first, so that returning to NewFile recolours it under
        // the newly set palette.
        pointAt({100, 100});
        pointAt({300, 30});
        const QPalette shown = m_form->NewFile->palette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            const QColor caption = shown.color(group, QPalette::ButtonText);
            // The caption must reach kHoverCaptionContrast against the button's own colour in the
            // active and the inactive group alike.
            EXPECT_GE(contrastRatio(caption, shown.color(group, QPalette::Button)), kHoverCaptionContrast)
                << caption.name().toStdString() << " on " << shown.color(group, QPalette::Button).name().toStdString();
            // The caption must also differ from the window text colour that a caption which is not
            // highlighted uses.
            EXPECT_NE(caption, c.palette.color(group, QPalette::WindowText));
        }
    }
    m_form->setPalette(before);
}

TEST_F(Highlight, StaysAsItWasWhileTheWindowIsDisabled)
{
    pointAt({300, 30});
    ASSERT_EQ(m_form->hoverIndex(), 0);
    m_form->setEnabled(false);
    // While the window is disabled, a tick leaves both the hover index and the colour on NewFile
    // unchanged.
    pointAt({300, 110});
    EXPECT_EQ(m_form->hoverIndex(), 0);
    EXPECT_TRUE(highlighted(m_form->NewFile));
    m_form->setEnabled(true);
    pointAt({300, 110});
    // Once the window is enabled again, the next tick finds DupFile at index 3.
    EXPECT_EQ(m_form->hoverIndex(), 3);
}

TEST_F(Highlight, TheTickRestartsTheTimer)
{
    pointAt({300, 30});
    // The timer was stopped in SetUp, so it is active here only because the tick started it again.
    EXPECT_TRUE(m_form->Timer1->isActive());
}

// ---- access keys ----

TEST_F(Highlight, AltDMovesTheFocusBetweenDuplicateAndDeleteWithoutClicking)
{
    QSignalSpy duplicateClicks(m_form->DupFile, &QPushButton::clicked);
    QSignalSpy deleteClicks(m_form->DeleteFile, &QPushButton::clicked);
    m_form->FileListBox1->setFocus();

    // "&Duplicate" and "&Delete" share the key D, so each press moves the focus between the two
    // buttons without clicking either; the third press returns to the first one.
    QTest::keyClick(m_form.get(), Qt::Key_D, Qt::AltModifier);
    QWidget* first = QApplication::focusWidget();
    ASSERT_TRUE(first == m_form->DupFile || first == m_form->DeleteFile);
    QTest::keyClick(m_form.get(), Qt::Key_D, Qt::AltModifier);
    QWidget* second = QApplication::focusWidget();
    EXPECT_TRUE(second == m_form->DupFile || second == m_form->DeleteFile);
    EXPECT_NE(first, second);
    QTest::keyClick(m_form.get(), Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), first);

    // Lets any queued events run, so that a click posted by the key presses would be counted.
    QTest::qWait(0);
    EXPECT_EQ(duplicateClicks.count(), 0);
    EXPECT_EQ(deleteClicks.count(), 0);
    EXPECT_TRUE(m_script->shown().empty());
}

TEST_F(Highlight, AnUnambiguousAccessKeyClicksItsButton)
{
    QSignalSpy renameClicks(m_form->RenameFile, &QPushButton::clicked);
    QTest::keyClick(m_form.get(), Qt::Key_R, Qt::AltModifier);
    // R belongs to "&Rename" alone, so the press clicks that button; the wait allows for the click
    // being delivered later. With no file selected, the click only shows its message.
    ASSERT_TRUE(renameClicks.wait(1000));
    EXPECT_EQ(messages(), QStringList({"You must select a file .OVD"}));
}

} // namespace
} // namespace lexido::test
