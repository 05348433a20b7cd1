// The lemma editor window, headless: every dialog is answered in advance by a
// DialogScript, which also records what the window showed.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "base/textcodec.h"
#include "codec/packedfile.h"
#include "editor/lexidoedit.h"
#include "lockholder.h"
#include "platform/dialogs.h"
#include "platform/windowlook.h"
#include "testsupport.h"

using namespace lexido;
using platform::DialogButtons;
using platform::DialogIcon;
using platform::ShownDialog;

namespace {

// Drives the lemma editor window headlessly through its buttons, keys, finder, context menu and
// close query, and checks what it shows and what it writes. Each test gets a LexidoEditTest
// fixture: a temporary folder holding the path WORDS.OVD, a main window as owner, and a
// TLexidoEdit over a Dictionary whose dialogs take answers queued on the fixture's DialogScript
// and are recorded in script.shown(). Tests load text, set or clear the unsaved state, act, and
// then compare the list, the selection, the Label2 count, the Save button and the file unpacked
// from disk. SaveUnderLockTest adds loading from a packed file and a fixed three-step edit, so
// saves can meet another program that rewrites the file or holds its lock. File system calls are
// swapped through ScopedFileOps to watch the cursor during writes or to make a rename fail.
const QString kDuplicate = QStringLiteral("Lemma already persent");

// The lemmata of a packed dictionary file, or nullopt when it does not load.
std::optional<std::string> unpackedText(const std::string& path)
{
    // The result is taken from the buffer up to its first zero byte, so it holds only the text the
    // unpacking left before that byte.
    std::vector<char> buffer(kDecodeBufferSize);
    // Kept alive for the whole unpack; what it records is never checked here, so an unreadable
    // file shows up only as nullopt.
    test::MessageRecorder quiet;
    if (!UnpackTextFile(path, buffer.data(), buffer.size()))
        return std::nullopt;
    return std::string(buffer.data());
}

// Lets the event loop run until the condition holds (false if it never does).
template <typename Condition>
bool processEventsUntil(Condition condition)
{
    // Gives up after 5000 ms of wall time; each pass lets events run for at most 10 ms, so the
    // condition is checked again roughly every 10 ms.
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 5000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Encodes text the way a dictionary file stores it and returns the bytes as a string, so tests can
// compare raw file contents read back with test::readFile.
std::string packed(const std::string& text)
{
    std::vector<std::uint8_t> out;
    encodePackedText(text, out);
    return std::string(out.begin(), out.end());
}

// One fixture per test: a fresh folder, a main window that owns the editor, a document for it, and
// a script that answers its dialogs. A helper that fails an ASSERT returns from that helper only,
// as gtest does for fatal failures in subroutines, so the calling test goes on.
class LexidoEditTest : public ::testing::Test {
protected:
    // dir is declared before dictionary, so it already exists when dir.file names the path inside
    // it.
    LexidoEditTest() : dictionary(dir.file("WORDS.OVD")) {}

    ~LexidoEditTest() override
    {
        // A window closed with unsaved changes would ask; nobody is left to
        // answer then.
        edit.hide();
    }

    // Loads the list as the main window does after a whole load of the file.
    void load(const std::string& text, const std::string& path = {})
    {
        // An empty path means the fixture's WORDS.OVD. Every test text uses CRLF line ends, one
        // lemma per line.
        ASSERT_TRUE(edit.dictionary().loadText(path.empty() ? dictionary : path, text));
    }

    // Sets the unsaved state the way the user does: an edit undone again sets
    // it, a save clears it.
    void setUnsaved(bool unsaved)
    {
        // An add followed by removing the very row the EditResult reports puts the list back as it
        // was while leaving the document modified, whichever row the added lemma sorted into.
        Dictionary& document = edit.dictionary();
        if (unsaved && !document.modified()) {
            const EditResult added = document.add("zzzz-unsaved");
            ASSERT_TRUE(added);
            ASSERT_TRUE(document.remove(added.index));
        } else if (!unsaved && document.modified()) {
            ASSERT_TRUE(document.save());
        }
        // Checked here, so every test that calls this knows the button already follows the
        // document before it acts.
        ASSERT_EQ(edit.SaveButton->isEnabled(), unsaved) << "the Save button shows the unsaved state";
    }

    std::vector<std::string> lemmata()
    {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < edit.lemmata().count(); ++i)
            out.emplace_back(edit.lemmata().get(i));
        return out;
    }

    std::string selectedLemma()
    {
        // -1 is the editor's value for no selection; it is turned into "(none)" so it can sit in
        // the same expected tables as lemma texts.
        const int index = edit.selectedIndex();
        return index < 0 ? std::string("(none)") : std::string(edit.lemmata().get(static_cast<std::size_t>(index)));
    }

    void selectLemma(const std::string& lemma)
    {
        // Looked up ignoring case, so a test may name the lemma in any case; a miss fails this
        // helper and leaves the selection as it was.
        const auto index = edit.lemmata().findIgnoringCase(lemma);
        ASSERT_GE(index, 0) << lemma;
        edit.setSelectedIndex(static_cast<int>(index));
    }

    // Shows the window and makes it the active one, as the user sees it.
    void showActive()
    {
        // The owner is shown first so the editor appears over it. Activation is what fills Label2
        // with the count, as ActivationShowsTheCountAndLeavesThePathLabel checks.
        mainWindow.show();
        edit.show();
        edit.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
    }

    test::TempDir dir;
    std::string dictionary;
    QWidget mainWindow;
    Dictionary document;
    // Without a Controls argument the buttons, labels and list exist at once, which the tests rely
    // on before the window is ever shown.
    TLexidoEdit edit{&mainWindow, document};
    // Dialogs the editor opens while the fixture lives take the answers queued with answerInput or
    // answerBox, and each dialog shown is appended to shown().
    platform::DialogScript script;
};

// ---- The window as laid out ----

TEST_F(LexidoEditTest, WindowShowsItsControlsWithTheirCaptionsAndSizes)
{
    EXPECT_EQ(edit.windowTitle(), QStringLiteral("LexidoEdit"));
    // A fixed 231 by 273 client area; equal minimum and maximum sizes are how the fixed border
    // shows.
    EXPECT_EQ(edit.size(), QSize(231, 273));
    EXPECT_EQ(edit.minimumSize(), edit.maximumSize()) << "the border is fixed";
    const Qt::WindowFlags flags = edit.windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_EQ(edit.parentWidget(), &mainWindow);

    struct Button {
        QPushButton* button;
        const char* caption;
        int left;
    };
    // A row on Panel1, each button 55 wide with a one-pixel gap: 4 + 55 + 1 = 60, 60 + 56 = 116,
    // 116 + 56 = 172.
    const Button buttons[] = {
        {edit.SaveButton, "&Save", 4},
        {edit.AddButton, "&Add", 60},
        {edit.DeleteButton, "&Delete", 116},
        {edit.ModifyButton, "&Modify", 172},
    };
    for (const Button& b : buttons) {
        EXPECT_EQ(b.button->text(), QString::fromLatin1(b.caption));
        EXPECT_EQ(b.button->parentWidget(), edit.Panel1) << b.caption;
        EXPECT_EQ(b.button->geometry(), QRect(b.left, 4, 55, 21)) << b.caption;
        // With autoDefault off, no button becomes the dialog's default button when it takes focus.
        EXPECT_FALSE(b.button->autoDefault()) << b.caption;
    }
    // Save starts disabled, since nothing has been changed yet.
    EXPECT_FALSE(edit.SaveButton->isEnabled());
    EXPECT_TRUE(edit.AddButton->isEnabled());

    edit.show();
    EXPECT_EQ(edit.Panel1->geometry(), QRect(0, 0, 231, 29));
    // Panel2 starts where Panel1 ends, at 29, and is 36 high, so the list starts at 29 + 36 = 65.
    EXPECT_EQ(edit.Panel2->geometry(), QRect(0, 29, 231, 36));
    EXPECT_EQ(edit.Label3->text(), QStringLiteral("Lemma &Finder"));
    EXPECT_EQ(edit.Label3->pos(), QPoint(0, 0));
    EXPECT_EQ(edit.Label3->buddy(), edit.Edit1);
    EXPECT_EQ(edit.Edit1->geometry().topLeft(), QPoint(0, 16));
    EXPECT_EQ(edit.Edit1->width(), 231);
    EXPECT_EQ(edit.Edit1->text(), QStringLiteral("Word to find"));
    EXPECT_EQ(edit.Label1->text(), QStringLiteral("Label1"));
    // Label2 keeps its placeholder until the first activation writes the count into it.
    EXPECT_EQ(edit.Label2->text(), QStringLiteral("Label2")) << "until the window is first activated";
    EXPECT_TRUE(edit.Label1->wordWrap());
    EXPECT_TRUE(edit.Label2->wordWrap());

    // The list fills the space between the panels and the labels, which sit
    // at the bottom edge one above the other.
    EXPECT_EQ(edit.ListBox1->geometry().top(), 65);
    EXPECT_EQ(edit.ListBox1->width(), 231);
    EXPECT_EQ(edit.Label1->geometry().top(), edit.ListBox1->geometry().bottom() + 1);
    EXPECT_EQ(edit.Label2->geometry().top(), edit.Label1->geometry().bottom() + 1);
    // 273 - 1 = 272: Label2 ends on the window's last pixel row.
    EXPECT_EQ(edit.Label2->geometry().bottom(), 272);
    EXPECT_GT(edit.Label1->height(), 0);
    EXPECT_GT(edit.Label2->height(), 0);
}

TEST_F(LexidoEditTest, ButtonCaptionsAndTheFinderLabelFitInTheWindowsFont)
{
    // All measurements below depend on the font; if the family Qt resolved is not the first one
    // asked for, the test skips instead of failing.
    if (QFontInfo(platform::windowFont()).family() != platform::windowFontFamilies().front())
        GTEST_SKIP() << "the windows' font is not installed (Debian package fonts-freefont-ttf)";
    edit.show();
    for (const QPushButton* button : {edit.SaveButton, edit.AddButton, edit.DeleteButton, edit.ModifyButton}) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        // The contents rectangle is the part of the button inside its bevel and margins; the
        // caption is measured with the mnemonic handled, so the '&' adds no width.
        const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const int textWidth = button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width();
        EXPECT_LE(textWidth, contents.width()) << button->text().toStdString();
    }
    EXPECT_LE(edit.Label3->geometry().right(), edit.Panel2->width() - 1);
    EXPECT_GE(edit.Label3->width(), edit.Label3->fontMetrics().size(Qt::TextShowMnemonic, edit.Label3->text()).width());
    EXPECT_GE(edit.Label3->height(), edit.Label3->fontMetrics().height());
    // Label3 must not reach below Edit1's top at 16, so the label and the finder do not overlap.
    EXPECT_LE(edit.Label3->height(), edit.Edit1->y()) << "the label stands above the finder";
}

TEST_F(LexidoEditTest, WindowIsCentredOnTheScreen)
{
    // The owner is put at the top-left corner, so a window centred on its owner instead of on the
    // screen would fail the check below.
    mainWindow.setGeometry(0, 0, 300, 200);
    mainWindow.show();
    edit.show();
    // availableGeometry leaves out the parts of the screen taken by panels, so this is the centre
    // of the usable area.
    const QPoint screenCentre = edit.screen()->availableGeometry().center();
    // Up to the width of a window frame off, which is only known once shown.
    const QMargins frame(edit.geometry().left() - edit.frameGeometry().left(),
                         edit.geometry().top() - edit.frameGeometry().top(), 0, 0);
    // The client centre may lie off the screen centre by the frame's left and top widths plus 2
    // pixels of rounding; the right and bottom margins stay 0 since they do not enter the sum.
    EXPECT_LE((edit.geometry().center() - screenCentre).manhattanLength(), 2 + frame.left() + frame.top());
}

TEST_F(LexidoEditTest, ListIsSingleSelectionWithRowsThirteenHigh)
{
    // The height of row 0 gives the row height, and the step between the tops of rows 1 and 2
    // gives the spacing; both must be 13.
    load("apple\r\nbanana\r\ncherry\r\n");
    edit.show();
    EXPECT_EQ(edit.ListBox1->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_TRUE(edit.ListBox1->uniformItemSizes());
    const QAbstractItemModel* model = edit.ListBox1->model();
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(edit.ListBox1->visualRect(model->index(0, 0)).height(), 13);
    EXPECT_EQ(edit.ListBox1->visualRect(model->index(2, 0)).top() - edit.ListBox1->visualRect(model->index(1, 0)).top(),
              13);
    EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("banana"));
    // A load never selects a row; the finder and the edit commands start from -1.
    EXPECT_EQ(edit.selectedIndex(), -1) << "nothing selected after a load";
}

TEST_F(LexidoEditTest, ListComesFirstInTheTabOrder)
{
    showActive();
    // The list takes focus on activation, so the finder is not entered and keeps its hint text.
    EXPECT_EQ(QApplication::focusWidget(), edit.ListBox1);
    EXPECT_EQ(edit.Edit1->text(), QStringLiteral("Word to find")) << "the finder keeps its hint until entered";
    const QWidget* expected[] = {edit.SaveButton, edit.AddButton, edit.DeleteButton, edit.ModifyButton, edit.Edit1};
    // Walks the focus chain from the list, skipping widgets that take no focus or are not visible,
    // and expects the four buttons in order and then the finder.
    QWidget* w = edit.ListBox1;
    for (const QWidget* next : expected) {
        do
            w = w->nextInFocusChain();
        while (w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(&edit));
        EXPECT_EQ(w, next) << w->objectName().toStdString();
    }
}

TEST_F(LexidoEditTest, AccessKeysPressButtonsAndFinderKeyFocusesTheFinder)
{
    load("apple\r\n");
    showActive();
    // Alt+F is Label3's mnemonic, "&Finder", and Label3's buddy is Edit1, so the key enters the
    // finder.
    QTest::keyClick(&edit, Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), edit.Edit1);
    EXPECT_EQ(edit.Edit1->text(), QString()) << "entering the finder by its key clears the hint";

    // The answer is queued before the key, since the input box opens during the click and takes it
    // from the script.
    script.answerInput(QStringLiteral("pear"));
    QTest::keyClick(&edit, Qt::Key_A, Qt::AltModifier);
    // A button pressed by its key shows the press briefly before it clicks.
    EXPECT_TRUE(processEventsUntil([&] { return lemmata().size() == 2; }));
    EXPECT_EQ(lemmata(), (std::vector<std::string>{"apple", "pear"}));
    // Save, Delete and Modify keys are only read here, not pressed, so they need no queued
    // answers.
    EXPECT_EQ(edit.SaveButton->shortcut(), QKeySequence(Qt::ALT | Qt::Key_S));
    EXPECT_EQ(edit.DeleteButton->shortcut(), QKeySequence(Qt::ALT | Qt::Key_D));
    EXPECT_EQ(edit.ModifyButton->shortcut(), QKeySequence(Qt::ALT | Qt::Key_M));
}

TEST_F(LexidoEditTest, ActivationShowsTheCountAndLeavesThePathLabel)
{
    load("apple\r\nbanana\r\ncherry\r\n");
    // Set by hand, so the test sees that activation writes only Label2 and leaves the path label
    // alone.
    edit.Label1->setText(QStringLiteral("path"));
    showActive();
    EXPECT_EQ(edit.Label2->text(), QStringLiteral("3 lemmata"));
    EXPECT_EQ(edit.Label1->text(), QStringLiteral("path"));

    struct Case {
        const char* text;
        const char* count;
    };
    // The count has no singular form: one lemma shows as "1 lemmata", an empty text as "0
    // lemmata".
    const Case cases[] = {{"", "0 lemmata"}, {"one\r\n", "1 lemmata"}};
    for (const Case& c : cases) {
        load(c.text);
        // Called directly to redo what activation does while the window stays active.
        edit.FormActivate();
        EXPECT_EQ(edit.Label2->text(), QString::fromLatin1(c.count));
    }
}

TEST_F(LexidoEditTest, PathLabelNamesTheFileAsTheUserReadsIt)
{
    // A UTF-8 path with a non-ASCII folder and a long folder name: long enough to need wrapping,
    // and shown decoded the way QFile::decodeName decodes file names.
    const std::string path = "/home/ana/W\xC3\xB6rter/lexido/dictionaries/very-long-folder-name/W\xC3\xB6RTER.OVD";
    load("", path);
    // filePath keeps the path's bytes exactly as given to the load.
    EXPECT_EQ(edit.filePath(), path);
    EXPECT_EQ(edit.Label1->text(), QFile::decodeName(QByteArray::fromStdString(path)));
    edit.show();
    // A long path wraps after its folder separators instead of being cut.
    const QRect needed = edit.Label1->fontMetrics().boundingRect(QRect(0, 0, edit.Label1->width(), 1000),
                                                                 Qt::TextWordWrap, edit.Label1->text());
    // The wrapped text must fit the label's width and height, and needs more than one line for the
    // wrap to be tested at all.
    EXPECT_LE(needed.width(), edit.Label1->width());
    EXPECT_GE(edit.Label1->height(), needed.height());
    EXPECT_GT(needed.height(), edit.Label1->fontMetrics().height()) << "more than one line";
}

// A window whose controls are made at its first showing shows then what one
// made with them would: the document's path, its unsaved state, its list.
TEST_F(LexidoEditTest, ControlsMadeAtTheFirstShowingFollowTheDocumentAsItIsThen)
{
    // Once with the document saved and once with an unsaved add, both made before any control
    // exists.
    for (const bool unsaved : {false, true}) {
        SCOPED_TRACE(unsaved ? "unsaved" : "saved");
        Dictionary laterDocument;
        // With OnFirstShow the list, buttons and labels are made at the first show, so they are
        // null until then.
        TLexidoEdit later(&mainWindow, laterDocument, TLexidoEdit::Controls::OnFirstShow);
        EXPECT_EQ(later.ListBox1, nullptr);
        ASSERT_TRUE(later.dictionary().loadText(dictionary, "apple\r\nbanana\r\ncherry\r\n"));
        if (unsaved) {
            // Adding "date" makes four lemmata and sets the unsaved state before the controls
            // exist.
            ASSERT_TRUE(later.dictionary().add("date"));
        }
        mainWindow.show();
        later.show();
        later.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&later));

        ASSERT_NE(later.ListBox1, nullptr);
        EXPECT_EQ(later.Label1->text(), QFile::decodeName(QByteArray::fromStdString(dictionary)));
        EXPECT_EQ(later.SaveButton->isEnabled(), unsaved);
        EXPECT_EQ(later.Label2->text(), unsaved ? QStringLiteral("4 lemmata") : QStringLiteral("3 lemmata"));
        EXPECT_EQ(later.ListBox1->model()->rowCount(), unsaved ? 4 : 3);
        EXPECT_EQ(later.ListBox1->model()->index(1, 0).data().toString(), QStringLiteral("banana"));
        EXPECT_EQ(later.focusWidget(), later.ListBox1);
        // The controls follow the document from then on.
        ASSERT_TRUE(later.dictionary().remove(0));
        EXPECT_TRUE(later.SaveButton->isEnabled());
        EXPECT_EQ(later.ListBox1->model()->rowCount(), unsaved ? 3 : 2);
        // Clears the unsaved state before hiding, so this window, destroyed at the end of the loop
        // body, has no close question to ask.
        later.dictionary().discardUnsavedState();
        later.hide();
    }
}

// ---- Add ----

TEST_F(LexidoEditTest, AddPutsNewLemmaInPlaceOrRefusesIt)
{
    // typed is the input box's answer, message the second dialog expected (if any), and flag both
    // the unsaved state expected after the add and whether the count label was rewritten.
    struct Case {
        const char* name;
        std::optional<QString> typed; // nullopt: Cancel
        std::vector<std::string> after;
        std::optional<QString> message;
        bool flag;
    };
    // Computed with the same conversion the editor uses, so the expected refusal matches without
    // spelling it out.
    const auto notCp1252 = utf8ToCp1252("\xE6\x97\xA5");
    // "apple" is refused as a duplicate of "Apple" since case is ignored; an accented entry is
    // held as single Windows-1252 bytes and sorts between banana and cherry.
    const Case cases[] = {
        {"duplicate with case ignored", QStringLiteral("apple"), {"Apple", "banana", "cherry"}, kDuplicate, false},
        {"cancel", std::nullopt, {"Apple", "banana", "cherry"}, std::nullopt, false},
        {"empty entry", QString(), {"Apple", "banana", "cherry"}, std::nullopt, false},
        {"sorted place", QStringLiteral("zebra"), {"Apple", "banana", "cherry", "zebra"}, std::nullopt, true},
        {"accented",
         QStringLiteral("b\u00E9b\u00E9"),
         {"Apple", "banana",
          "b\xE9"
          "b\xE9",
          "cherry"},
         std::nullopt,
         true},
        {"not Windows-1252",
         QStringLiteral("\u65E5"),
         {"Apple", "banana", "cherry"},
         QString::fromStdString(describeCp1252Failure(notCp1252)),
         false},
        {"line break",
         QStringLiteral("a\nb"),
         {"Apple", "banana", "cherry"},
         QStringLiteral("A lemma cannot contain control characters"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reloads and clears the state and the script, so nothing from the previous case
        // carries over.
        load("Apple\r\nbanana\r\ncherry\r\n");
        setUnsaved(false);
        // A marker: only a successful add rewrites Label2 with the new count, here "4 lemmata".
        edit.Label2->setText(QStringLiteral("before"));
        script.clear();
        script.answerInput(c.typed);
        edit.AddButtonClick();

        // The input box always comes first; a refusal, if any, is the second dialog.
        ASSERT_GE(script.shown().size(), 1u);
        const ShownDialog& input = script.shown()[0];
        EXPECT_EQ(input.kind, ShownDialog::Kind::Input);
        EXPECT_EQ(input.caption, QStringLiteral("New lemma"));
        EXPECT_EQ(input.text, QStringLiteral("Please enter the word"));
        EXPECT_EQ(input.defaultText, QString());
        if (c.message) {
            ASSERT_EQ(script.shown().size(), 2u);
            EXPECT_EQ(script.shown()[1].kind, ShownDialog::Kind::Message);
            EXPECT_EQ(script.shown()[1].text, *c.message);
        } else {
            EXPECT_EQ(script.shown().size(), 1u);
        }
        EXPECT_EQ(lemmata(), c.after);
        // Only a lemma actually added sets the state; Cancel, an empty entry and refusals leave
        // the document saved.
        EXPECT_EQ(edit.unsavedChanges(), c.flag);
        EXPECT_EQ(edit.Label2->text(), c.flag ? QStringLiteral("4 lemmata") : QStringLiteral("before"));
    }
}

TEST_F(LexidoEditTest, AddKeepsTheFlagSetByAnEarlierChange)
{
    load("apple\r\n");
    setUnsaved(true);
    script.answerInput(std::nullopt);
    edit.AddButtonClick();
    // Cancel does not clear a state set by an earlier change.
    EXPECT_TRUE(edit.unsavedChanges());
}

TEST_F(LexidoEditTest, AddKeepsTheEarlierSelectionOnItsShiftedRow)
{
    struct Case {
        const char* added;
        int selectedAfter;
    };
    // "cherry" is at row 1. "aardvark" sorts before it and pushes it to row 2; "zebra" sorts after
    // it and leaves it at row 1. Either way the selection stays on "cherry".
    const Case cases[] = {{"aardvark", 2}, {"zebra", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.added);
        load("banana\r\ncherry\r\n");
        selectLemma("cherry");
        script.answerInput(QString::fromLatin1(c.added));
        edit.AddButtonClick();
        EXPECT_EQ(edit.selectedIndex(), c.selectedAfter);
        EXPECT_EQ(selectedLemma(), "cherry");
    }
}

// ---- Modify ----

TEST_F(LexidoEditTest, ModifyWithNothingSelectedShowsNothing)
{
    load("house\r\n");
    edit.ModifyButtonClick();
    // With no row selected, Modify opens no dialog at all.
    EXPECT_TRUE(script.shown().empty());
    EXPECT_EQ(lemmata(), std::vector<std::string>{"house"});
}

TEST_F(LexidoEditTest, ModifyReplacesTheSelectedLemmaOrRefusesTheNewText)
{
    struct Case {
        const char* name;
        std::optional<QString> typed;
        std::vector<std::string> after;
        std::optional<QString> message;
        bool changed;
    };
    // The typed text replaces "house" and the list is re-sorted, so "aa" lands first. Text equal
    // to another lemma ignoring case, or to the same lemma with only its case changed, is refused
    // as a duplicate; exactly "house" changes nothing and shows nothing more.
    const Case cases[] = {
        {"new text", QStringLiteral("mouse"), {"apple", "mouse", "zoo"}, std::nullopt, true},
        {"new text sorting first", QStringLiteral("aa"), {"aa", "apple", "zoo"}, std::nullopt, true},
        {"only the case differs", QStringLiteral("House"), {"apple", "house", "zoo"}, kDuplicate, false},
        {"another lemma", QStringLiteral("ZOO"), {"apple", "house", "zoo"}, kDuplicate, false},
        {"unchanged", QStringLiteral("house"), {"apple", "house", "zoo"}, std::nullopt, false},
        {"cancel", std::nullopt, {"apple", "house", "zoo"}, std::nullopt, false},
        {"emptied", QString(), {"apple", "house", "zoo"}, std::nullopt, false},
        {"not Windows-1252",
         QStringLiteral("h\u0151use"),
         {"apple", "house", "zoo"},
         QString::fromStdString(describeCp1252Failure(utf8ToCp1252("h\xC5\x91use"))),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load("apple\r\nhouse\r\nzoo\r\n");
        setUnsaved(false);
        edit.Label2->setText(QStringLiteral("before"));
        selectLemma("house");
        script.clear();
        script.answerInput(c.typed);
        edit.ModifyButtonClick();

        ASSERT_GE(script.shown().size(), 1u);
        const ShownDialog& input = script.shown()[0];
        EXPECT_EQ(input.kind, ShownDialog::Kind::Input);
        EXPECT_EQ(input.caption, QStringLiteral("Modify lemma"));
        // Unlike Add, the Modify prompt has no text line, and its entry starts with the selected
        // lemma.
        EXPECT_EQ(input.text, QString());
        EXPECT_EQ(input.defaultText, QStringLiteral("house"));
        if (c.message) {
            ASSERT_EQ(script.shown().size(), 2u);
            EXPECT_EQ(script.shown()[1].text, *c.message);
        } else {
            EXPECT_EQ(script.shown().size(), 1u);
        }
        EXPECT_EQ(lemmata(), c.after);
        EXPECT_EQ(edit.unsavedChanges(), c.changed);
        // Modify never changes the number of lemmata, so the count label is not rewritten.
        EXPECT_EQ(edit.Label2->text(), QStringLiteral("before")) << "the count has not changed";
        // A changed lemma may move to another row, so the selection is dropped; when nothing
        // changed "house" stays selected.
        if (c.changed)
            EXPECT_EQ(edit.selectedIndex(), -1);
        else
            EXPECT_EQ(selectedLemma(), "house");
    }
}

TEST_F(LexidoEditTest, AddAndModifyRefuseControlAndInvisibleCharactersWithThePlainBox)
{
    const QString control = QStringLiteral("A lemma cannot contain control characters");
    const QString invisible = QStringLiteral("A lemma cannot contain invisible characters");
    // C0 controls and DEL get the control message; characters such as U+00AD, U+00A0 at either end
    // and U+200B get the invisible one.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("\x1B[31mred"), control},  {QStringLiteral("tab\there"), control},
        {QStringLiteral("cr\rhere"), control},     {QStringLiteral("del\x7F"), control},
        {QStringLiteral("\x01"), control},         {QStringLiteral("na\u00ADive"), invisible},
        {QStringLiteral("word\u00A0"), invisible}, {QStringLiteral("\u00A0word"), invisible},
        {QStringLiteral("x\u0081y"), invisible},   {QStringLiteral("zero\u200Bwidth"), invisible},
    };
    // The same texts go through both Add and Modify, with "house" selected for Modify.
    for (const bool modify : {false, true}) {
        for (const auto& [typed, message] : cases) {
            SCOPED_TRACE((modify ? "Modify: " : "Add: ") + typed.toStdString());
            load("apple\r\nhouse\r\n");
            setUnsaved(false);
            selectLemma("house");
            script.clear();
            script.answerInput(typed);
            if (modify)
                edit.ModifyButtonClick();
            else
                edit.AddButtonClick();

            ASSERT_EQ(script.shown().size(), 2u);
            const ShownDialog& refusal = script.shown()[1];
            EXPECT_EQ(refusal.kind, ShownDialog::Kind::Message);
            // A refusal is a plain box: no icon, with the application title as caption.
            EXPECT_EQ(refusal.icon, DialogIcon::None);
            EXPECT_EQ(refusal.caption, platform::applicationTitle());
            EXPECT_EQ(refusal.text, message);
            EXPECT_EQ(lemmata(), (std::vector<std::string>{"apple", "house"}));
            EXPECT_FALSE(edit.unsavedChanges());
            EXPECT_EQ(selectedLemma(), "house");
        }
    }
}

// A lemma stored with invisible characters (by another program, or before
// they were refused) can be modified into one without them, and deleted.
TEST_F(LexidoEditTest, ModifyAndDeleteTakeOutALemmaHoldingInvisibleCharacters)
{
    struct Case {
        std::string stored;
        std::optional<QString> modifiedTo; // nullopt: deleted
        std::vector<std::string> after;
    };
    // The stored lemmata hold the Windows-1252 bytes 0xAD and 0xA0; they come in through a load,
    // which does not refuse them.
    const Case cases[] = {
        {"na\xADive", QStringLiteral("naive"), {"apple", "naive", "word\xA0"}},
        {"word\xA0", QStringLiteral("word"), {"apple", "na\xADive", "word"}},
        {"na\xADive", std::nullopt, {"apple", "word\xA0"}},
        {"word\xA0", std::nullopt, {"apple", "na\xADive"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored + (c.modifiedTo ? " modified" : " deleted"));
        load("apple\r\nna\xADive\r\nword\xA0\r\n");
        setUnsaved(false);
        selectLemma(c.stored);
        script.clear();
        if (c.modifiedTo) {
            script.answerInput(*c.modifiedTo);
            edit.ModifyButtonClick();
        } else {
            // Delete asks a Yes/No question first; Yes removes the selected lemma.
            script.answerBox(platform::IDYES);
            edit.DeleteButtonClick();
        }

        // The check applies only to text typed in; the lemma being replaced or removed is not
        // checked, so each case shows just its one dialog.
        ASSERT_EQ(script.shown().size(), 1u) << "nothing is refused";
        EXPECT_EQ(script.shown()[0].kind, c.modifiedTo ? ShownDialog::Kind::Input : ShownDialog::Kind::Box);
        if (c.modifiedTo) {
            // The stored bytes are turned into UTF-8 as they are, invisible character included.
            EXPECT_EQ(script.shown()[0].defaultText, QString::fromStdString(cp1252ToUtf8(c.stored)))
                << "the stored lemma is offered as it is";
        }
        EXPECT_EQ(lemmata(), c.after);
        EXPECT_TRUE(edit.unsavedChanges());
    }
}

// ---- Delete ----

TEST_F(LexidoEditTest, DeleteWithNothingSelectedAsksNothing)
{
    load("apple\r\n");
    edit.DeleteButtonClick();
    // With no row selected, Delete asks nothing and removes nothing.
    EXPECT_TRUE(script.shown().empty());
    EXPECT_EQ(lemmata(), std::vector<std::string>{"apple"});
}

TEST_F(LexidoEditTest, DeleteAsksAndRemovesTheSelectedLemmaOnYes)
{
    struct Case {
        int answer;
        std::vector<std::string> after;
        bool flag;
        const char* count;
    };
    // Yes removes the only lemma, giving "0 lemmata" and no selection; No keeps it, its selection
    // and the marker in Label2.
    const Case cases[] = {
        {platform::IDYES, {}, true, "0 lemmata"},
        {platform::IDNO, {"caf\xE9"}, false, "before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        load("caf\xE9\r\n");
        setUnsaved(false);
        edit.Label2->setText(QStringLiteral("before"));
        // The list holds the Windows-1252 byte 0xE9, so the lemma is named by that byte here.
        selectLemma("caf\xE9");
        script.clear();
        script.answerBox(c.answer);
        edit.DeleteButtonClick();

        ASSERT_EQ(script.shown().size(), 1u);
        const ShownDialog& question = script.shown()[0];
        EXPECT_EQ(question.caption, QStringLiteral("Please confirm"));
        // The question shows the lemma decoded from Windows-1252, with the accented letter.
        EXPECT_EQ(question.text, QStringLiteral("Remove lemma \"caf\u00E9\" from dictionary"));
        EXPECT_EQ(question.buttons, DialogButtons::YesNo);
        EXPECT_EQ(lemmata(), c.after);
        EXPECT_EQ(edit.unsavedChanges(), c.flag);
        EXPECT_EQ(edit.Label2->text(), QString::fromLatin1(c.count));
        EXPECT_EQ(selectedLemma(), c.flag ? "(none)" : "caf\xE9");
    }
}

TEST_F(LexidoEditTest, DeleteLeavesNothingSelected)
{
    load("apple\r\nbanana\r\ncherry\r\n");
    selectLemma("banana");
    script.answerBox(platform::IDYES);
    edit.DeleteButtonClick();
    EXPECT_EQ(lemmata(), (std::vector<std::string>{"apple", "cherry"}));
    EXPECT_EQ(edit.selectedIndex(), -1);
    // After a delete no row is selected and the count shows the two lemmata left.
    EXPECT_EQ(edit.Label2->text(), QStringLiteral("2 lemmata"));
}

// ---- The finder ----

TEST_F(LexidoEditTest, FinderSelectsTheTypedLemmaOrTheFirstOneAfterIt)
{
    struct Case {
        const char* typed;
        const char* selected;
    };
    // The finder selects the first lemma that does not sort before the typed text, ignoring case,
    // so "bz" lands on "cherry". An empty finder selects nothing, as does a character outside
    // Windows-1252.
    const Case cases[] = {
        {"apple", "apple"}, {"b", "banana"},  {"bz", "cherry"}, {"banana", "banana"},
        {"A", "apple"},     {"Ch", "cherry"}, {"", "(none)"},   {"\u65E5", "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        load("apple\r\nbanana\r\ncherry\r\n");
        edit.Edit1->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(selectedLemma(), c.selected);
    }
}

TEST_F(LexidoEditTest, FinderPastTheLastLemmaLeavesTheSelection)
{
    load("apple\r\nbanana\r\ncherry\r\n");
    edit.Edit1->setText(QStringLiteral("b"));
    // No lemma sorts at or after "zz", so the selection stays on "banana" from the "b" before.
    edit.Edit1->setText(QStringLiteral("zz"));
    EXPECT_EQ(selectedLemma(), "banana");
}

TEST_F(LexidoEditTest, FinderOnAnEmptyListSelectsNothing)
{
    load("");
    edit.Edit1->setText(QStringLiteral("a"));
    // On an empty list the finder has nothing to select and leaves the selection at -1.
    EXPECT_EQ(edit.selectedIndex(), -1);
}

TEST_F(LexidoEditTest, FinderBringsTheFoundLemmaIntoView)
{
    // 500 lemmata, w10000 to w10499; all have five digits, so the text order matches the number
    // order and "w10400" is row 400.
    std::string text;
    for (int i = 0; i < 500; ++i)
        text.append("w").append(std::to_string(10000 + i)).append("\r\n");
    load(text);
    edit.show();
    edit.Edit1->setText(QStringLiteral("w10400"));
    ASSERT_EQ(selectedLemma(), "w10400");
    const QRect item = edit.ListBox1->visualRect(edit.ListBox1->model()->index(400, 0));
    // The found row must lie wholly inside the visible viewport, so the list scrolled to it.
    EXPECT_TRUE(edit.ListBox1->viewport()->rect().contains(item));
}

TEST_F(LexidoEditTest, EnteringTheFinderClearsItsHintTheFirstTimeOnly)
{
    load("apple\r\nbanana\r\n");
    showActive();
    // TabFocusReason enters the finder as the Tab key would.
    edit.Edit1->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(edit.Edit1->text(), QString());
    // The hint is cleared, and an empty finder selects nothing.
    EXPECT_EQ(edit.selectedIndex(), -1) << "the emptied finder finds nothing";
    QTest::keyClicks(edit.Edit1, QStringLiteral("ban"));
    EXPECT_EQ(selectedLemma(), "banana");
    edit.ListBox1->setFocus(Qt::TabFocusReason);
    edit.Edit1->setFocus(Qt::TabFocusReason);
    // The second entry keeps the typed "ban"; only the first entry clears the finder.
    EXPECT_EQ(edit.Edit1->text(), QStringLiteral("ban"));
}

// ---- Save ----

TEST_F(LexidoEditTest, SaveWritesTheListToTheFileAndClearsTheFlag)
{
    load("apple\r\nbanana\r\n");
    // "Café" sorts after "banana" ignoring case and is written to the file as the single byte
    // 0xE9.
    script.answerInput(QStringLiteral("Caf\u00E9"));
    edit.AddButtonClick();
    ASSERT_TRUE(edit.unsavedChanges());
    EXPECT_TRUE(edit.SaveButtonClick());
    EXPECT_FALSE(edit.unsavedChanges());
    // The file is unpacked again and must hold the list in order with CRLF line ends.
    EXPECT_EQ(unpackedText(dictionary), std::optional<std::string>("apple\r\nbanana\r\nCaf\xE9\r\n"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the hourglass is gone after the save";
    // A successful save shows no dialog of its own.
    EXPECT_EQ(script.shown().size(), 1u) << "only the input box";
}

TEST_F(LexidoEditTest, SaveOfAnEmptyListWritesTheEmptyDictionary)
{
    load("");
    setUnsaved(true);
    EXPECT_TRUE(edit.SaveButtonClick());
    const std::string file = test::readFile(dictionary);
    // An empty list still writes a whole file: 14 bytes, the same as packed("").
    EXPECT_EQ(file.size(), 14u);
    EXPECT_EQ(file, packed(""));
    EXPECT_FALSE(edit.unsavedChanges());
}

namespace hourglass {
// Each write call records the override cursor then in force, ArrowCursor when there is none, and
// then writes through the system's own call, so the save still succeeds.
std::vector<Qt::CursorShape> seen;
ssize_t recordingWrite(int fd, const void* data, std::size_t size)
{
    const QCursor* cursor = QApplication::overrideCursor();
    seen.push_back(cursor ? cursor->shape() : Qt::ArrowCursor);
    return systemFileOps().write(fd, data, size);
}
} // namespace hourglass

TEST_F(LexidoEditTest, SaveShowsTheHourglassWhileItWrites)
{
    load("apple\r\n");
    FileOps ops = systemFileOps();
    // Only write is replaced; every other file operation stays the system's.
    ops.write = hourglass::recordingWrite;
    hourglass::seen.clear();
    {
        test::ScopedFileOps scoped(ops);
        EXPECT_TRUE(edit.SaveButtonClick());
    }
    // At least one write must have happened, or the loop below would pass without checking
    // anything.
    ASSERT_FALSE(hourglass::seen.empty());
    for (Qt::CursorShape shape : hourglass::seen)
        EXPECT_EQ(shape, Qt::WaitCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

namespace failing {
// Makes the final rename of a save fail with EIO, after the new content has already been written
// beside the file.
int refusingRename(const char*, const char*)
{
    errno = EIO;
    return -1;
}
} // namespace failing

TEST_F(LexidoEditTest, FailedSaveSaysWhyKeepsTheFlagAndTheFile)
{
    // The disk holds "old" while the editor holds unsaved "new", so the test can see that the
    // failed save left the file alone.
    const std::string before = packed("old\r\n");
    test::writeFile(dictionary, before);
    load("new\r\n");
    setUnsaved(true);
    FileOps ops = systemFileOps();
    ops.rename = failing::refusingRename;
    {
        test::ScopedFileOps scoped(ops);
        EXPECT_FALSE(edit.SaveButtonClick());
    }
    EXPECT_TRUE(edit.unsavedChanges());
    // The rename never happened, so the file keeps the bytes it had before.
    EXPECT_EQ(test::readFile(dictionary), before);
    // The version kept before the write stays in the hidden data folder.
    EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{".lexido", ".lexido.lock", "WORDS.OVD"}))
        << "no temporary file left";
    ASSERT_EQ(script.shown().size(), 1u);
    // The expected text is built with the same describePackFailure the editor uses, for a write
    // failure with EIO.
    PackResult failed;
    failed.status = PackStatus::WriteFailed;
    failed.error = EIO;
    EXPECT_EQ(script.shown()[0].text, QString::fromStdString(describePackFailure(failed, dictionary)));
    EXPECT_EQ(script.shown()[0].icon, DialogIcon::Warning);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(LexidoEditTest, FailedSaveNamesTheFileAsTheUserReadsIt)
{
    const std::string folder = dir.file("W\xC3\xB6rter"); // UTF-8 bytes on disk: "Wörter"
    // The folder "missing" does not exist, so the save fails with ENOENT.
    load("apple\r\n", folder + "/missing/WORDS.OVD");
    EXPECT_FALSE(edit.SaveButtonClick());
    ASSERT_EQ(script.shown().size(), 1u);
    const QString text = script.shown()[0].text;
    // The message names the path decoded, with the accented folder name, followed by the system's
    // text for ENOENT.
    EXPECT_TRUE(text.contains(QStringLiteral("W\u00F6rter/missing/WORDS.OVD"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(systemErrorText(ENOENT)))) << text.toStdString();
}

TEST_F(LexidoEditTest, SaveRefusesAListTheFormatCannotHold)
{
    std::string everyByte;
    // Every byte value from 1 to 255 appears, with CR and LF only as the line end; the expected
    // status is TooManySymbols.
    for (int b = 1; b < 256; ++b)
        if (b != '\r' && b != '\n')
            everyByte += static_cast<char>(b);
    std::string tooLong;
    // Lines of 98 'a' plus CRLF, 100 bytes each, added until the text is longer than
    // kMaxTextLength, by at most 100 bytes.
    while (tooLong.size() <= kMaxTextLength)
        tooLong += std::string(98, 'a') + "\r\n";
    struct Case {
        const char* name;
        std::string text;
        PackStatus status;
    };
    const Case cases[] = {
        {"all 255 characters", everyByte + "\r\n", PackStatus::TooManySymbols},
        {"longer than a dictionary can hold", tooLong, PackStatus::TooLong},
    };
    const std::string before = packed("old\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(dictionary, before);
        // Edits refuse to grow a list past the format's limits, so such a
        // list only comes from a text loaded as it is.
        load(c.text);
        // The load leaves the state saved, and the refused save must keep it that way.
        script.clear();
        EXPECT_FALSE(edit.SaveButtonClick());
        EXPECT_FALSE(edit.unsavedChanges()) << "a refused save leaves the state as it was";
        EXPECT_EQ(test::readFile(dictionary), before);
        ASSERT_EQ(script.shown().size(), 1u);
        PackResult refused;
        refused.status = c.status;
        EXPECT_EQ(script.shown()[0].text, QString::fromStdString(describePackFailure(refused, dictionary)));
    }
}

TEST_F(LexidoEditTest, SaveRefusesAListThatDoesNotHoldTheWholeFile)
{
    const std::string before = packed("old\r\nwords\r\n");
    test::writeFile(dictionary, before);
    // A list that ran out of room part-way holds only the first lemma.
    edit.dictionary().setCapacity(1);
    EXPECT_EQ(edit.dictionary().loadText(dictionary, "old\r\nwords\r\n").status, LoadStatus::Partial);
    // The limit is lifted again, so only the load itself was partial and later edits are not
    // limited.
    edit.dictionary().setCapacity(LemmaList::kUnlimited);
    // Sets the state by an add and a remove, both allowed again now that the limit is lifted.
    setUnsaved(true);
    EXPECT_FALSE(edit.SaveButtonClick());
    EXPECT_TRUE(edit.unsavedChanges());
    EXPECT_EQ(test::readFile(dictionary), before);
    ASSERT_EQ(script.shown().size(), 1u);
    const QString text = script.shown()[0].text;
    EXPECT_TRUE(text.contains(QString::fromStdString(dictionary))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("did not load completely"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Nothing was saved"))) << text.toStdString();
}

TEST_F(LexidoEditTest, SaveWithNoDictionaryLoadedWritesNothing)
{
    // Nothing is loaded, so the document has no path to save to.
    setUnsaved(true);
    EXPECT_FALSE(edit.SaveButtonClick());
    EXPECT_TRUE(edit.unsavedChanges());
    // A save that took Label1's placeholder text as a path would create a file named "Label1" in
    // the working folder; none may appear.
    EXPECT_FALSE(test::fileExists("Label1"));
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_TRUE(script.shown()[0].text.contains(QStringLiteral("No dictionary is loaded")));
}

TEST_F(LexidoEditTest, SaveButtonClickWritesAndClearsTheFlag)
{
    load("apple\r\n");
    script.answerInput(QStringLiteral("pear"));
    edit.AddButtonClick();
    // A real mouse click on the button; its handler's return value is not seen here.
    QTest::mouseClick(edit.SaveButton, Qt::LeftButton);
    EXPECT_FALSE(edit.unsavedChanges());
    EXPECT_EQ(unpackedText(dictionary), std::optional<std::string>("apple\r\npear\r\n"));
}

// ---- Save and other programs ----

// What another program does to the file between the load and the save.
enum class OnDisk {
    Rewritten,      // new content, written as a writer does (beside, then renamed)
    Deleted,        // gone
    Garbage,        // bytes that do not read as a dictionary
    TimeChanged,    // the same bytes with another time stamp
    SameBytesAgain, // the same content written anew (another inode)
};

// The two texts share "banana" and "cherry"; the other program's text drops "apple" and adds
// "elder" and "fig", so a merge shows in the result.
const char* const kLoaded = "apple\r\nbanana\r\ncherry\r\n";
const char* const kOtherProgramsText = "banana\r\ncherry\r\nelder\r\nfig\r\n";

// Each change is made after the load and before Save, as another program would.
void changeOnDisk(const std::string& path, OnDisk what)
{
    switch (what) {
    case OnDisk::Rewritten:
        ASSERT_TRUE(packTextFile(path, kOtherProgramsText));
        break;
    case OnDisk::Deleted:
        ASSERT_EQ(std::remove(path.c_str()), 0);
        break;
    case OnDisk::Garbage:
        // Written beside the file and renamed over it, so the path holds a new file with bytes
        // that do not unpack.
        test::writeFile(path + ".new", "this is no dictionary");
        ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
        break;
    case OnDisk::TimeChanged: {
        struct stat info;
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        // The modification time is set one hour back and the access time kept; the content is
        // untouched.
        timespec times[2] = {info.st_atim, info.st_mtim};
        times[1].tv_sec -= 3600;
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        break;
    }
    case OnDisk::SameBytesAgain:
        // The same content written again, as a new file.
        ASSERT_TRUE(packTextFile(path, kLoaded));
        break;
    }
}

// Samples, each time messages pass, whether the windows take input and
// whether the hourglass shows.
class PassSampler {
public:
    // A zero-interval timer fires on each pass of the event loop, so it counts only while events
    // are processed; a Save that blocked without processing them would leave passes() at 0.
    explicit PassSampler(std::vector<QWidget*> windows) : m_windows(std::move(windows))
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            ++m_passes;
            for (QWidget* window : m_windows)
                if (window->isEnabled())
                    ++m_enabledSeen;
            const QCursor* cursor = QApplication::overrideCursor();
            if (!cursor || cursor->shape() != Qt::WaitCursor)
                ++m_noHourglass;
        });
        m_timer.start();
    }
    int passes() const { return m_passes; }
    // Passes that found one of the windows enabled, or no hourglass.
    int enabledSeen() const { return m_enabledSeen; }
    int noHourglass() const { return m_noHourglass; }

private:
    std::vector<QWidget*> m_windows;
    QTimer m_timer;
    int m_passes = 0;
    int m_enabledSeen = 0;
    int m_noHourglass = 0;
};

// Adds loading from a real packed file and a fixed three-step edit through the editor's buttons.
class SaveUnderLockTest : public LexidoEditTest {
protected:
    // Writes the file as a writer does and loads it as the main window does.
    void loadFile(const std::string& text)
    {
        ASSERT_TRUE(packTextFile(dictionary, text));
        std::vector<char> buffer(kDecodeBufferSize);
        // Loaded from the file itself rather than by load(), so at save time the document can be
        // compared with the file as it was read.
        ASSERT_TRUE(edit.dictionary().load(dictionary, buffer.data(), buffer.size()));
    }

    // Adds "date", modifies "banana" into "blueberry" and deletes "cherry",
    // through the editor's buttons.
    void editAsTheUserDoes()
    {
        script.answerInput(QStringLiteral("date"));
        edit.AddButtonClick();
        selectLemma("banana");
        script.answerInput(QStringLiteral("blueberry"));
        edit.ModifyButtonClick();
        selectLemma("cherry");
        script.answerBox(platform::IDYES);
        edit.DeleteButtonClick();
        // Adding "date", turning "banana" into "blueberry" and deleting "cherry" from apple,
        // banana, cherry leaves apple, blueberry, date.
        ASSERT_EQ(lemmata(), (std::vector<std::string>{"apple", "blueberry", "date"}));
        ASSERT_TRUE(edit.unsavedChanges());
        // Cleared, so the tests see only the dialogs that Save shows.
        script.clear();
    }

    std::vector<std::string> lemmataOfFile()
    {
        std::vector<std::string> out;
        const std::optional<std::string> text = unpackedText(dictionary);
        // A list that cannot equal any expected one, so an unreadable file fails the comparison
        // with a readable value.
        if (!text)
            return {"<unreadable>"};
        LemmaList list;
        list.setText(*text);
        for (std::size_t i = 0; i < list.count(); ++i)
            out.emplace_back(list.get(i));
        return out;
    }
};

TEST_F(SaveUnderLockTest, SaveAsksAboutAFileChangedByAnotherProgramAndDoesWhatTheAnswerSays)
{
    enum class FileAfter { HoldsTheList, AsTheOtherProgramLeftIt };
    struct Case {
        const char* name;
        OnDisk onDisk;
        std::optional<int> answer; // nullopt: no question expected
        DiskChange asked;
        DialogButtons buttons;
        FileAfter file;
        std::vector<std::string> listAfter;
        bool unsavedAfter;
    };
    // The editor's own list after editAsTheUserDoes, which No writes over whatever the other
    // program left.
    const std::vector<std::string> editorsList{"apple", "blueberry", "date"};
    // Yes merges the edits into the other program's words: banana, cherry, elder, fig with "date"
    // added, "banana" changed into "blueberry" and "cherry" deleted gives blueberry, date, elder,
    // fig. Cancel writes nothing and keeps the unsaved state. A deleted file offers Yes or No, an
    // unreadable one No or Cancel. A changed time stamp or the same bytes written again count as
    // no change: no question, a plain save.
    const Case cases[] = {
        // Yes: the other program's words with the editor's add, modify and delete.
        {"rewritten, yes",
         OnDisk::Rewritten,
         platform::IDYES,
         DiskChange::Changed,
         DialogButtons::YesNoCancel,
         FileAfter::HoldsTheList,
         {"blueberry", "date", "elder", "fig"},
         false},
        {"rewritten, no", OnDisk::Rewritten, platform::IDNO, DiskChange::Changed, DialogButtons::YesNoCancel,
         FileAfter::HoldsTheList, editorsList, false},
        {"rewritten, cancel", OnDisk::Rewritten, platform::IDCANCEL, DiskChange::Changed, DialogButtons::YesNoCancel,
         FileAfter::AsTheOtherProgramLeftIt, editorsList, true},
        {"deleted, yes", OnDisk::Deleted, platform::IDYES, DiskChange::Deleted, DialogButtons::YesNo,
         FileAfter::HoldsTheList, editorsList, false},
        {"deleted, no", OnDisk::Deleted, platform::IDNO, DiskChange::Deleted, DialogButtons::YesNo,
         FileAfter::AsTheOtherProgramLeftIt, editorsList, true},
        {"garbage, no", OnDisk::Garbage, platform::IDNO, DiskChange::Undecodable, DialogButtons::NoCancel,
         FileAfter::HoldsTheList, editorsList, false},
        {"garbage, cancel", OnDisk::Garbage, platform::IDCANCEL, DiskChange::Undecodable, DialogButtons::NoCancel,
         FileAfter::AsTheOtherProgramLeftIt, editorsList, true},
        {"only its time changed", OnDisk::TimeChanged, std::nullopt, DiskChange::None, DialogButtons::Ok,
         FileAfter::HoldsTheList, editorsList, false},
        {"the same bytes written anew", OnDisk::SameBytesAgain, std::nullopt, DiskChange::None, DialogButtons::Ok,
         FileAfter::HoldsTheList, editorsList, false},
    };
    // Shown once for all cases; each case loads the file again before it edits.
    showActive();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadFile(kLoaded);
        editAsTheUserDoes();
        changeOnDisk(dictionary, c.onDisk);
        // What the other program left is kept, so a case that writes nothing can be checked
        // against it byte for byte.
        const bool existed = test::fileExists(dictionary);
        const std::string left = existed ? test::readFile(dictionary) : std::string();
        if (c.answer)
            script.answerBox(*c.answer);

        // Save returns true exactly when it cleared the unsaved state.
        EXPECT_EQ(edit.SaveButtonClick(), !c.unsavedAfter);

        EXPECT_EQ(lemmata(), c.listAfter);
        EXPECT_EQ(edit.unsavedChanges(), c.unsavedAfter);
        EXPECT_EQ(edit.SaveButton->isEnabled(), c.unsavedAfter);
        if (c.file == FileAfter::HoldsTheList) {
            EXPECT_EQ(lemmataOfFile(), c.listAfter);
        } else {
            EXPECT_EQ(test::fileExists(dictionary), existed);
            EXPECT_EQ(existed ? test::readFile(dictionary) : std::string(), left) << "nothing was written";
        }
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        if (!c.answer) {
            EXPECT_TRUE(script.shown().empty());
            continue;
        }
        ASSERT_EQ(script.shown().size(), 1u) << "the question alone";
        const ShownDialog& question = script.shown()[0];
        EXPECT_EQ(question.kind, ShownDialog::Kind::Box);
        // The question names only the file's name, not its folder.
        EXPECT_EQ(question.text, QString::fromStdString(conflictQuestion(c.asked, "WORDS.OVD")));
        EXPECT_EQ(question.caption, QStringLiteral("Lexido"));
        EXPECT_EQ(question.icon, DialogIcon::Question);
        EXPECT_EQ(question.buttons, c.buttons);
        EXPECT_TRUE(question.hadOwner);
        // Every queued answer was taken, so no dialog was skipped.
        EXPECT_EQ(script.unanswered(), 0);
        script.clear();
    }
}

TEST_F(SaveUnderLockTest, SaveWhileAnotherProgramHoldsTheLockSaysSoAndKeepsTheChanges)
{
    loadFile(kLoaded);
    editAsTheUserDoes();
    const std::string before = test::readFile(dictionary);
    mainWindow.show();
    edit.show();
    // ShortLockWait keeps Save's wait for the lock short, and OtherLockHolder takes the lock in
    // the folder as another program would.
    const test::ShortLockWait shortWait;
    test::OtherLockHolder holder(dir.path());
    {
        // Built just before Save and destroyed right after it, so it samples only while Save runs.
        const PassSampler sampler({&mainWindow, &edit});
        EXPECT_FALSE(edit.SaveButtonClick());
        ASSERT_GT(sampler.passes(), 0) << "messages pass while Save waits";
        // Both windows are disabled and the hourglass shows for the whole wait, on every pass
        // sampled.
        EXPECT_EQ(sampler.enabledSeen(), 0) << "no window takes input while Save waits";
        EXPECT_EQ(sampler.noHourglass(), 0) << "the hourglass shows while Save waits";
    }
    // Both windows take input again and the cursor is restored once Save gives up.
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_TRUE(edit.isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    EXPECT_TRUE(edit.unsavedChanges());
    EXPECT_TRUE(edit.SaveButton->isEnabled());
    EXPECT_EQ(lemmata(), (std::vector<std::string>{"apple", "blueberry", "date"}));
    EXPECT_EQ(test::readFile(dictionary), before);
    ASSERT_EQ(script.shown().size(), 1u);
    const ShownDialog& box = script.shown()[0];
    // Unlike the conflict question, this message names the whole path.
    EXPECT_EQ(box.text, QString::fromStdString(dictionary) +
                            QStringLiteral(" is being written by another program; nothing was written"));
    EXPECT_EQ(box.caption, QStringLiteral("Lexido"));
    EXPECT_EQ(box.icon, DialogIcon::Warning);
    EXPECT_EQ(box.buttons, DialogButtons::Ok);

    // Once the other program is done, Save writes.
    holder.letGo();
    script.clear();
    // With the lock free, the same unsaved list is written and no dialog is shown.
    EXPECT_TRUE(edit.SaveButtonClick());
    EXPECT_FALSE(edit.unsavedChanges());
    EXPECT_EQ(lemmataOfFile(), (std::vector<std::string>{"apple", "blueberry", "date"}));
    EXPECT_TRUE(script.shown().empty());
}

TEST_F(SaveUnderLockTest, SaveWritesWhenTheOtherProgramLetsGoWithinTheWait)
{
    struct Case {
        const char* name;
        bool otherProgramWrote; // the holder rewrote the file before it let go
        std::vector<std::string> fileAfter;
    };
    const Case cases[] = {
        {"file untouched", false, {"apple", "blueberry", "date"}},
        // The question comes after the wait; Yes puts the edits onto its words.
        {"file rewritten meanwhile", true, {"blueberry", "date", "elder", "fig"}},
    };
    mainWindow.show();
    edit.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadFile(kLoaded);
        editAsTheUserDoes();
        test::OtherLockHolder holder(dir.path());
        if (c.otherProgramWrote)
            script.answerBox(platform::IDYES);
        // The other program finishes while Save waits for the lock.
        QTimer::singleShot(0, &edit, [&] {
            if (c.otherProgramWrote)
                changeOnDisk(dictionary, OnDisk::Rewritten);
            holder.letGo();
        });

        EXPECT_TRUE(edit.SaveButtonClick());

        EXPECT_FALSE(edit.unsavedChanges());
        EXPECT_EQ(lemmataOfFile(), c.fileAfter);
        // With the file rewritten, Yes merges the edits into the other program's words, so the
        // list and the file match.
        EXPECT_EQ(lemmata(), c.fileAfter);
        EXPECT_TRUE(mainWindow.isEnabled());
        EXPECT_TRUE(edit.isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        ASSERT_EQ(script.shown().size(), c.otherProgramWrote ? 1u : 0u);
        if (c.otherProgramWrote) {
            EXPECT_EQ(script.shown()[0].text,
                      QString::fromStdString(conflictQuestion(DiskChange::Changed, "WORDS.OVD")));
        }
        script.clear();
    }
}

// ---- Closing ----

TEST_F(LexidoEditTest, ClosingAsksAboutUnsavedChanges)
{
    struct Case {
        const char* name;
        bool flag;
        std::optional<int> answer; // nullopt: no question expected
        bool closed;
        bool written;
        bool flagAfter;
    };
    // Yes saves and closes, No closes and keeps the unsaved state, Cancel keeps the window open;
    // with nothing unsaved the window closes without asking.
    const Case cases[] = {
        {"flag clear", false, std::nullopt, true, false, false},
        {"cancel", true, platform::IDCANCEL, false, false, true},
        {"yes", true, platform::IDYES, true, true, false},
        {"no", true, platform::IDNO, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is removed first, so its existence afterwards tells whether this close saved.
        std::remove(dictionary.c_str());
        load("apple\r\n");
        setUnsaved(c.flag);
        edit.show();
        script.clear();
        if (c.answer)
            script.answerBox(*c.answer);
        // close() goes through the close query, which asks only when changes are unsaved.
        edit.close();

        EXPECT_EQ(!edit.isVisible(), c.closed);
        EXPECT_EQ(test::fileExists(dictionary), c.written);
        EXPECT_EQ(edit.unsavedChanges(), c.flagAfter);
        // Closing never changes the list, whatever the answer.
        EXPECT_EQ(lemmata(), std::vector<std::string>{"apple"}) << "the list keeps its lemmata";
        if (!c.answer) {
            EXPECT_TRUE(script.shown().empty());
            continue;
        }
        ASSERT_EQ(script.shown().size(), 1u);
        const ShownDialog& question = script.shown()[0];
        EXPECT_EQ(question.kind, ShownDialog::Kind::Box);
        EXPECT_EQ(question.text, QStringLiteral("File not saved. Save Changes?"));
        EXPECT_EQ(question.caption, QStringLiteral("Confimation"));
        EXPECT_EQ(question.icon, DialogIcon::Question);
        EXPECT_EQ(question.buttons, DialogButtons::YesNoCancel);
        EXPECT_TRUE(question.hadOwner) << "asked over the main window";
        // Hidden again, so the next case starts from a hidden window.
        edit.hide();
    }
}

TEST_F(LexidoEditTest, HiddenEditorClosesWithoutAskingWhenTheProgramEnds)
{
    load("apple\r\n");
    setUnsaved(true);
    // A hidden window closes at once, asks nothing and keeps its unsaved state.
    EXPECT_TRUE(edit.close());
    EXPECT_TRUE(script.shown().empty());
    EXPECT_TRUE(edit.unsavedChanges());
}

TEST_F(LexidoEditTest, ClosingWithYesKeepsTheEditorOpenWhenTheSaveFails)
{
    // The folder "missing" does not exist, so the save that Yes starts fails.
    load("apple\r\n", dir.file("missing/WORDS.OVD"));
    setUnsaved(true);
    edit.show();
    script.answerBox(platform::IDYES);
    edit.close();
    // The failed save keeps the window open and the state unsaved; its message is the second
    // dialog.
    EXPECT_TRUE(edit.isVisible());
    EXPECT_TRUE(edit.unsavedChanges());
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_TRUE(script.shown()[1].text.startsWith(QStringLiteral("Cannot save")))
        << script.shown()[1].text.toStdString();
}

TEST_F(LexidoEditTest, EscapeClosesThroughTheCloseQuery)
{
    load("apple\r\n");
    setUnsaved(true);
    showActive();
    script.answerBox(platform::IDCANCEL);
    // Escape from the list goes through the close query; Cancel keeps the window open.
    QTest::keyClick(edit.ListBox1, Qt::Key_Escape);
    EXPECT_TRUE(edit.isVisible());
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].text, QStringLiteral("File not saved. Save Changes?"));

    script.answerBox(platform::IDNO);
    // Escape from the finder does too; No closes without saving.
    QTest::keyClick(edit.Edit1, Qt::Key_Escape);
    EXPECT_FALSE(edit.isVisible());
    EXPECT_EQ(script.shown().size(), 2u);
}

TEST_F(LexidoEditTest, ModalShowingEndsWhenTheWindowCloses)
{
    load("apple\r\n");
    mainWindow.show();
    script.answerInput(QStringLiteral("pear"));
    script.answerBox(platform::IDYES);
    bool wasModal = false;
    // Runs inside exec's own event loop, once the window is shown modally.
    QTimer::singleShot(0, &edit, [&] {
        wasModal = edit.isModal() && QApplication::activeModalWidget() == &edit;
        edit.AddButtonClick();
        // The add made the state unsaved, so this close asks, and the queued Yes saves before the
        // window closes.
        edit.close();
    });
    const int result = edit.exec();
    EXPECT_TRUE(wasModal);
    // Closing the window ends exec with Rejected.
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(edit.isVisible());
    EXPECT_FALSE(edit.unsavedChanges());
    EXPECT_EQ(unpackedText(dictionary), std::optional<std::string>("apple\r\npear\r\n"));
    EXPECT_EQ(edit.Label2->text(), QStringLiteral("2 lemmata"));
}

// ---- Undo and redo ----

struct KeyPress {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};
// Ctrl+Shift+Z and Ctrl+Y both redo.
const KeyPress kCtrlZ{Qt::Key_Z, Qt::ControlModifier};
const KeyPress kCtrlShiftZ{Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier};
const KeyPress kCtrlY{Qt::Key_Y, Qt::ControlModifier};

TEST_F(LexidoEditTest, UndoAndRedoKeysOnTheListStepThroughTheEditsAndSelectTheLemmaBroughtBack)
{
    // Each edit is made on the document directly, not through a button, and then the keys go to
    // the list. "zucchini" sorts last. Modify keeps the count, so the marker stays in Label2, and
    // a third Ctrl+Z after the only step was undone changes nothing.
    const struct {
        const char* name;
        std::function<bool(Dictionary&)> edit;
        std::vector<KeyPress> keys;
        std::vector<std::string> after;
        const char* selected;
        const char* count; // Label2
        bool unsaved;
    } cases[] = {
        {"add undone",
         [](Dictionary& d) { return static_cast<bool>(d.add("date")); },
         {kCtrlZ},
         {"apple", "banana", "cherry"},
         "(none)",
         "3 lemmata",
         false},
        {"add redone by Ctrl+Shift+Z",
         [](Dictionary& d) { return static_cast<bool>(d.add("date")); },
         {kCtrlZ, kCtrlShiftZ},
         {"apple", "banana", "cherry", "date"},
         "date",
         "4 lemmata",
         true},
        {"add redone by Ctrl+Y",
         [](Dictionary& d) { return static_cast<bool>(d.add("date")); },
         {kCtrlZ, kCtrlY},
         {"apple", "banana", "cherry", "date"},
         "date",
         "4 lemmata",
         true},
        {"delete undone",
         [](Dictionary& d) { return static_cast<bool>(d.removeExact("banana")); },
         {kCtrlZ},
         {"apple", "banana", "cherry"},
         "banana",
         "3 lemmata",
         false},
        {"delete redone",
         [](Dictionary& d) { return static_cast<bool>(d.removeExact("banana")); },
         {kCtrlZ, kCtrlY},
         {"apple", "cherry"},
         "(none)",
         "2 lemmata",
         true},
        {"modify undone",
         [](Dictionary& d) { return static_cast<bool>(d.modify(1, "zucchini")); },
         {kCtrlZ},
         {"apple", "banana", "cherry"},
         "banana",
         "before",
         false},
        {"modify redone",
         [](Dictionary& d) { return static_cast<bool>(d.modify(1, "zucchini")); },
         {kCtrlZ, kCtrlY},
         {"apple", "cherry", "zucchini"},
         "zucchini",
         "before",
         true},
        {"nothing left to undo",
         [](Dictionary& d) { return static_cast<bool>(d.add("date")); },
         {kCtrlZ, kCtrlZ, kCtrlZ},
         {"apple", "banana", "cherry"},
         "(none)",
         "3 lemmata",
         false},
    };
    showActive();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load("apple\r\nbanana\r\ncherry\r\n");
        setUnsaved(false);
        // The edit is made straight on the document, so no dialog is involved.
        ASSERT_TRUE(c.edit(edit.dictionary()));
        // The selection is cleared, so what is selected after the keys is what undo or redo
        // picked.
        edit.setSelectedIndex(-1);
        edit.Label2->setText(QStringLiteral("before"));
        // The keys go to the list, which must hold focus.
        edit.ListBox1->setFocus();
        for (const KeyPress& key : c.keys)
            QTest::keyClick(edit.ListBox1, key.key, key.modifiers);

        EXPECT_EQ(lemmata(), c.after);
        EXPECT_EQ(selectedLemma(), c.selected);
        EXPECT_EQ(edit.Label2->text(), QString::fromLatin1(c.count));
        EXPECT_EQ(edit.SaveButton->isEnabled(), c.unsaved);
    }
}

TEST_F(LexidoEditTest, UndoKeysReachTheListFromTheButtonsButTheFinderKeepsItsOwnUndo)
{
    load("apple\r\n");
    showActive();
    ASSERT_TRUE(edit.dictionary().add("banana"));
    ASSERT_TRUE(edit.dictionary().add("cherry"));
    ASSERT_TRUE(edit.dictionary().add("date"));

    edit.AddButton->setFocus();
    // Ctrl+Z pressed on a button reaches the list's undo; two presses undo "date" and then
    // "cherry".
    QTest::keyClick(edit.AddButton, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(edit.AddButton, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(lemmata(), (std::vector<std::string>{"apple", "banana"})) << "many steps deep";

    edit.Edit1->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(edit.Edit1, QStringLiteral("ch"));
    // In the finder the same keys act on the finder's own text: nothing to redo there, and the
    // undo takes back the typed "ch".
    for (const KeyPress& key : {kCtrlShiftZ, kCtrlY, kCtrlZ})
        QTest::keyClick(edit.Edit1, key.key, key.modifiers);
    EXPECT_EQ(edit.Edit1->text(), QString()) << "the finder's typing undone";
    EXPECT_EQ(lemmata(), (std::vector<std::string>{"apple", "banana"})) << "the list untouched";
    // The two list steps undone from the buttons can still be redone.
    EXPECT_TRUE(edit.dictionary().canRedo());
}

TEST_F(LexidoEditTest, UndoBringsTheRestoredLemmaIntoView)
{
    std::string text;
    for (int i = 0; i < 500; ++i)
        text.append("w").append(std::to_string(10000 + i)).append("\r\n");
    load(text);
    edit.show();
    // "w10400" is row 400 of the 500 lemmata; scrolling to the top puts it far out of view before
    // the undo.
    ASSERT_TRUE(edit.dictionary().removeExact("w10400"));
    edit.ListBox1->scrollToTop();
    edit.UndoClick();
    // The undo restores the lemma, selects it and scrolls it into view.
    ASSERT_EQ(selectedLemma(), "w10400");
    const QRect item = edit.ListBox1->visualRect(edit.ListBox1->model()->index(400, 0));
    EXPECT_TRUE(edit.ListBox1->viewport()->rect().contains(item));
}

TEST_F(LexidoEditTest, UndoneToTheSavedListTheEditorClosesWithoutAskingAndKeepsTheSteps)
{
    load("apple\r\n");
    setUnsaved(false);
    showActive();
    ASSERT_TRUE(edit.dictionary().add("banana"));
    // Undoing the only step brings the list back to the saved one, so the close below asks
    // nothing.
    QTest::keyClick(edit.ListBox1, Qt::Key_Z, Qt::ControlModifier);
    edit.close();
    EXPECT_FALSE(edit.isVisible());
    EXPECT_TRUE(script.shown().empty()) << "nothing unsaved, nothing asked";

    showActive();
    edit.ListBox1->setFocus();
    // The redo step survived closing and showing the window again, and redoing it makes the state
    // unsaved again.
    QTest::keyClick(edit.ListBox1, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(lemmata(), (std::vector<std::string>{"apple", "banana"}));
    EXPECT_TRUE(edit.SaveButton->isEnabled());
}

TEST_F(LexidoEditTest, ListContextMenuOffersUndoAndRedoWhenThereIsAStep)
{
    const struct {
        const char* name;
        int adds;
        int undos;
        bool undo;
        bool redo;
    } cases[] = {
        {"no edit", 0, 0, false, false},
        {"an edit", 1, 0, true, false},
        {"an edit undone", 1, 1, false, true},
        {"two edits, one undone", 2, 1, true, true},
    };
    showActive();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load("apple\r\n");
        for (int i = 0; i < c.adds; ++i) {
            ASSERT_TRUE(edit.dictionary().add(i == 0 ? "banana" : "cherry"));
        }
        for (int i = 0; i < c.undos; ++i) {
            ASSERT_TRUE(edit.dictionary().undo());
        }

        // A right click on the list, as the view receives it.
        const QPoint at(5, 5);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, edit.ListBox1->viewport()->mapToGlobal(at));
        QApplication::sendEvent(edit.ListBox1->viewport(), &click);
        ASSERT_TRUE(edit.ListMenu->isVisible());
        // The menu holds exactly the two actions, enabled according to the steps left to undo and
        // redo.
        EXPECT_EQ(edit.ListMenu->actions(), (QList<QAction*>{edit.UndoItem, edit.RedoItem}));
        EXPECT_EQ(edit.UndoItem->text(), QStringLiteral("&Undo"));
        EXPECT_EQ(edit.RedoItem->text(), QStringLiteral("&Redo"));
        EXPECT_EQ(edit.UndoItem->isEnabled(), c.undo);
        EXPECT_EQ(edit.RedoItem->isEnabled(), c.redo);
        // The menu is hidden before the next case sends its right click.
        edit.ListMenu->hide();
    }

    // Chosen from the menu, each takes its step.
    load("apple\r\n");
    // Triggering the actions directly does what the menu would: undo takes out "banana", redo
    // brings it back and selects it.
    ASSERT_TRUE(edit.dictionary().add("banana"));
    edit.UndoItem->trigger();
    EXPECT_EQ(lemmata(), std::vector<std::string>{"apple"});
    edit.RedoItem->trigger();
    EXPECT_EQ(lemmata(), (std::vector<std::string>{"apple", "banana"}));
    EXPECT_EQ(selectedLemma(), "banana");
}

// Yes at the question about a changed file puts the edits onto the other
// program's content; Ctrl+Z then goes on taking them back there, and a step
// that content no longer allows is refused with the reason, changing nothing.
TEST_F(SaveUnderLockTest, UndoGoesOnAfterYesPutTheEditsOntoTheOtherProgramsContent)
{
    showActive();
    loadFile(kLoaded);
    editAsTheUserDoes();
    // The other program spells the added word "Date": the add is not made
    // again, and the lemma the step would take out is not there.
    ASSERT_TRUE(packTextFile(dictionary, "banana\r\ncherry\r\nDate\r\nfig\r\n"));
    script.answerBox(platform::IDYES);
    ASSERT_TRUE(edit.SaveButtonClick());
    // The other program's words are banana, cherry, Date, fig. The add of "date" is skipped since
    // "Date" is there ignoring case; "banana" becomes "blueberry" and "cherry" is deleted, leaving
    // blueberry, Date, fig.
    ASSERT_EQ(lemmata(), (std::vector<std::string>{"blueberry", "Date", "fig"}));
    EXPECT_EQ(edit.Label2->text(), QStringLiteral("3 lemmata")) << "the count of the list as saved";
    script.clear();
    edit.ListBox1->setFocus();

    // The first Ctrl+Z brings "cherry" back, and the list differs from the saved one again.
    QTest::keyClick(edit.ListBox1, kCtrlZ.key, kCtrlZ.modifiers);
    EXPECT_EQ(lemmata(), (std::vector<std::string>{"blueberry", "cherry", "Date", "fig"})) << "delete undone";
    EXPECT_TRUE(edit.SaveButton->isEnabled());
    // The second turns "blueberry" back into "banana".
    QTest::keyClick(edit.ListBox1, kCtrlZ.key, kCtrlZ.modifiers);
    EXPECT_EQ(lemmata(), (std::vector<std::string>{"banana", "cherry", "Date", "fig"})) << "modify undone";
    EXPECT_TRUE(script.shown().empty());

    // The third would take out the added "date", but the list holds "Date", so the step is refused
    // with a warning naming the lemma and changes nothing.
    QTest::keyClick(edit.ListBox1, kCtrlZ.key, kCtrlZ.modifiers);
    EXPECT_EQ(lemmata(), (std::vector<std::string>{"banana", "cherry", "Date", "fig"})) << "nothing changed";
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].text, QStringLiteral("The edit cannot be undone: \"date\" is no longer in the list."));
    EXPECT_EQ(script.shown()[0].icon, DialogIcon::Warning);

    // Redone to the list as saved: nothing unsaved any more.
    QTest::keyClick(edit.ListBox1, kCtrlShiftZ.key, kCtrlShiftZ.modifiers);
    // Two redos turn "banana" into "blueberry" and delete "cherry" again, which is the list as
    // saved, so Save is disabled.
    QTest::keyClick(edit.ListBox1, kCtrlShiftZ.key, kCtrlShiftZ.modifiers);
    EXPECT_EQ(lemmata(), (std::vector<std::string>{"blueberry", "Date", "fig"}));
    EXPECT_FALSE(edit.SaveButton->isEnabled());
}

} // namespace
