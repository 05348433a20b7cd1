// Loading a dictionary from the file list, the dictionary named on the
// command line, and the Edit button.

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QTimer>
#include <QtTest/QTest>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "codec/packedfile.h"
#include "editor/lexidoedit.h"
#include "shell/controls.h"
#include "shell/globals.h"
#include "shell/splash.h"
#include "shellfixture.h"

namespace lexido::test {
namespace {

using platform::ShownDialog;
using Loading = ShellTest;

// Checks how the main form loads a dictionary into the editor: by a click or an arrow key on the
// file list, from the dictionary named on the command line when the form is shown, and through the
// Edit button that opens the editor over what was loaded. Each test writes dictionaries into the
// fixture's folder, builds the form with makeForm, acts on it, and then reads the first status
// panel, the editor's lemmata, path and whole-load flag, the override cursor and the dialogs the
// script recorded. A file must exist when the form lists the folder, or the list must be
// refreshed, before its entry can be clicked.
TEST_F(Loading, AClickLoadsTheDictionaryIntoTheEditorsList)
{
    // The lemmata are written out of order so that the check below shows the editor's list comes
    // back sorted.
    writeDictionary("words.OVD", {"cherry", "Apple", "banana"});
    makeForm();
    clickEntry("words.OVD");
    EXPECT_EQ(m_form->panelText(0), "3 lemmata.");
    EXPECT_EQ(lemmata(), (std::vector<std::string>{"Apple", "banana", "cherry"}));
    EXPECT_EQ(m_edit->filePath(), file("words.OVD"));
    EXPECT_EQ(m_edit->Label1->text(), QString::fromStdString(file("words.OVD")));
    EXPECT_TRUE(m_edit->loadedWhole());
    // The hourglass pushed for the load must be popped again once it ends.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // A load that succeeds shows no dialog at all.
    EXPECT_TRUE(m_script->shown().empty());
}

struct CountCase {
    std::vector<std::string> lemmata;
    const char* panel;
};

TEST_F(Loading, ReportsTheLemmaCountWithoutASingularForm)
{
    const CountCase cases[] = {
        {{}, "0 lemmata."},
        {{"one"}, "1 lemmata."},
        {{"one", "two"}, "2 lemmata."},
    };
    makeForm();
    for (const CountCase& c : cases) {
        // Each round rewrites the same file with a new number of lemmata.
        writeDictionary("d.OVD", c.lemmata);
        // d.OVD did not exist when the form listed the folder, so the list is read again before
        // its entry can be clicked.
        m_form->FileListBox1->refresh();
        clickEntry("d.OVD");
        EXPECT_EQ(m_form->panelText(0), c.panel);
        EXPECT_EQ(m_edit->lemmata().count(), c.lemmata.size());
    }
}

TEST_F(Loading, ShowsLoadingWithTheHourglassWhileMessagesPass)
{
    writeDictionary("a.OVD", {"x"});
    makeForm();
    QString panelDuringPass;
    bool hourglassDuringPass = false;
    // A zero-delay timer fires only when events are processed, so it samples the panel and cursor
    // from inside the load, while it lets messages pass.
    QTimer::singleShot(0, m_form.get(), [&] {
        panelDuringPass = m_form->panelText(0);
        hourglassDuringPass =
            QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    });
    clickEntry("a.OVD");
    EXPECT_EQ(panelDuringPass, "Loading. Please wait...");
    EXPECT_TRUE(hourglassDuringPass);
    // After the load the cursor override is gone again.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Loading, ABadFileShowsTheReadersMessageAndBadFile)
{
    writeDictionary("good.OVD", {"kept"});
    writeFile(file("bad.OVD"), "this is no dictionary at all");
    makeForm();
    clickEntry("good.OVD");
    // The bad file is loaded after a good one, so the checks below show what a failed load keeps
    // and what it changes.
    clickEntry("bad.OVD");
    EXPECT_EQ(m_form->panelText(0), "Bad file");
    EXPECT_EQ(messages(), QStringList({kNotValidMessage}));
    // The lemmata of the previous load stay in the list, but the path and the whole-load flag
    // follow the bad file.
    EXPECT_EQ(lemmata(), std::vector<std::string>{"kept"});
    EXPECT_EQ(m_edit->filePath(), file("bad.OVD"));
    EXPECT_FALSE(m_edit->loadedWhole());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Loading, AFileRemovedAfterTheListingIsABadFile)
{
    writeDictionary("gone.OVD", {"x"});
    makeForm();
    // The entry stays listed because the list is not read again, so the click meets a missing
    // file.
    std::filesystem::remove(file("gone.OVD"));
    clickEntry("gone.OVD");
    EXPECT_EQ(m_form->panelText(0), "Bad file");
    EXPECT_EQ(messages(), QStringList({QString::fromStdString(cannotOpenMessage(file("gone.OVD")))}));
}

TEST_F(Loading, AListThatRefusesLemmataKeepsThoseTakenAndSaysSo)
{
    writeDictionary("big.OVD", {"a1", "b2", "c3"});
    makeForm();
    // A capacity of two lets the list take a1 and b2 and refuse c3.
    m_edit->dictionary().setCapacity(2);
    clickEntry("big.OVD");
    EXPECT_EQ(messages(), QStringList({"Cannot read dictionary (too many words?)"}));
    EXPECT_EQ(m_form->panelText(0), "2 lemmata.");
    EXPECT_EQ(m_edit->lemmata().count(), 2u);
    EXPECT_FALSE(m_edit->loadedWhole()) << "a partial load must not be written over the file";
}

TEST_F(Loading, AClickOnTheSelectedEntryLoadsItAgain)
{
    writeDictionary("a.OVD", {"old"});
    makeForm();
    clickEntry("a.OVD");
    ASSERT_EQ(lemmata(), std::vector<std::string>{"old"});
    // The file is rewritten while its entry is still selected, so the second click can only pass
    // if a click on the selected entry loads it again.
    writeDictionary("a.OVD", {"new", "newer"});
    clickEntry("a.OVD");
    EXPECT_EQ(lemmata(), (std::vector<std::string>{"new", "newer"}));
    EXPECT_EQ(m_form->panelText(0), "2 lemmata.");
}

TEST_F(Loading, SettingTheSelectionFromCodeDoesNotLoad)
{
    writeDictionary("a.OVD", {"x"});
    makeForm();
    // The selection changes to index 0, yet the panel stays "Ready" and the list stays empty.
    selectWithoutLoading("a.OVD");
    EXPECT_EQ(m_form->FileListBox1->itemIndex(), 0);
    EXPECT_EQ(m_form->panelText(0), "Ready");
    EXPECT_TRUE(m_edit->lemmata().empty());
}

TEST_F(Loading, MovingTheSelectionWithTheKeyboardLoads)
{
    writeDictionary("a.OVD", {"x"});
    writeDictionary("b.OVD", {"y", "z"});
    makeForm();
    clickEntry("a.OVD");
    m_form->FileListBox1->setFocus();
    // The Down key moves from a.OVD at index 0 to b.OVD at index 1, and that move alone loads
    // b.OVD.
    QTest::keyClick(m_form->FileListBox1, Qt::Key_Down);
    EXPECT_EQ(m_form->FileListBox1->itemIndex(), 1);
    EXPECT_EQ(lemmata(), (std::vector<std::string>{"y", "z"}));
    EXPECT_EQ(m_edit->filePath(), file("b.OVD"));
}

TEST_F(Loading, WithNothingSelectedNothingChanges)
{
    makeForm();
    // With the item index at -1, the click handler leaves the panel and the editor's path
    // untouched.
    m_form->FileListBox1Click();
    EXPECT_EQ(m_form->panelText(0), "Ready");
    EXPECT_TRUE(m_edit->filePath().empty());
}

// A writer's file for these lemmata with one byte more at its end: it reads,
// but it is not what Lexido writes for its text.
void writeDamagedDictionary(const std::string& path, const std::string& text)
{
    // Builds the packed bytes for the text, appends one byte, and then proves both halves of the
    // claim: the bytes no longer match the text, yet they still unpack to exactly that text.
    std::vector<std::uint8_t> bytes;
    encodePackedText(text, bytes);
    bytes.push_back(0x5A);
    ASSERT_FALSE(packedBytesMatchText(bytes.data(), bytes.size(), text));
    writeFile(path, std::string(bytes.begin(), bytes.end()));
    std::vector<char> buffer(kDecodeBufferSize);
    ASSERT_TRUE(UnpackTextFile(path, buffer.data(), buffer.size())) << "the damaged file still reads";
    ASSERT_EQ(std::string(buffer.data()), text);
}

TEST_F(Loading, ADamagedDictionaryIsPointedOutOnceUntilItChanges)
{
    // The expected message is built for the name d.OVD before any file is written.
    const QString damaged = QString::fromStdString(damagedFileText("d.OVD"));
    writeDamagedDictionary(file("d.OVD"), "one\r\ntwo\r\n");
    writeDictionary("sound.OVD", {"x"});
    makeForm();

    clickEntry("d.OVD");
    EXPECT_EQ(messages(), QStringList({damaged}));
    const auto all = m_script->shown();
    // Exactly one dialog is recorded for the first load of the damaged file.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].kind, ShownDialog::Kind::Message) << "the plain message box";
    EXPECT_EQ(all[0].caption, "Lexido");
    EXPECT_EQ(lemmata(), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(m_form->panelText(0), "2 lemmata.");

    // A sound file says nothing; the same damaged file again says nothing more.
    clickEntry("sound.OVD");
    // The unchanged damaged file is loaded again after a sound one; the message count stays at
    // one.
    clickEntry("d.OVD");
    EXPECT_EQ(messages(), QStringList({damaged}));
    EXPECT_EQ(lemmata(), (std::vector<std::string>{"one", "two"}));

    // Changed, and still damaged: pointed out again.
    writeDamagedDictionary(file("d.OVD"), "one\r\nthree\r\ntwo\r\n");
    clickEntry("d.OVD");
    EXPECT_EQ(messages(), QStringList({damaged, damaged}));
    EXPECT_EQ(lemmata(), (std::vector<std::string>{"one", "three", "two"}));
}

// ---- the dictionary named on the command line ----

struct CommandLineCase {
    const char* what;
    std::vector<std::string> arguments;
    // When selected is null, no entry may be selected and nothing may load.
    const char* selected; // nullptr: nothing selected
};

TEST_F(Loading, FormShowSelectsAndLoadsTheDictionaryNamedOnTheCommandLine)
{
    // The arguments are joined with blanks and only the name after the last delimiter is kept. For
    // example, "/home/some" and "user/My" and "Words.OVD" become "/home/some user/My Words.OVD",
    // whose name part is "My Words.OVD". A trailing slash leaves an empty name, and an empty
    // argument ends the list before Sample.OVD.
    const CommandLineCase cases[] = {
        {"no parameter", {"Lexido"}, nullptr},
        {"same name", {"Lexido", "Sample.OVD"}, "Sample.OVD"},
        {"other letter case", {"Lexido", "sAMPLE.ovd"}, "Sample.OVD"},
        {"path split at a blank", {"Lexido", "/home/some", "user/My", "Words.OVD"}, "My Words.OVD"},
        {"path into another folder", {"Lexido", "/somewhere/else/Sample.OVD"}, "Sample.OVD"},
        {"backslash path", {"Lexido", "C:\\dicts\\Sample.OVD"}, "Sample.OVD"},
        {"drive colon", {"Lexido", "C:Sample.OVD"}, "Sample.OVD"},
        {"trailing delimiter", {"Lexido", "/x/Sample.OVD/"}, nullptr},
        {"name not listed", {"Lexido", "Missing.OVD"}, nullptr},
        {"empty parameter ends the list", {"Lexido", "", "Sample.OVD"}, nullptr},
    };
    writeDictionary("Sample.OVD", {"alpha", "beta"});
    writeDictionary("My Words.OVD", {"gamma"});
    for (const CommandLineCase& c : cases) {
        // Names the failing case in any failure reported inside this iteration.
        SCOPED_TRACE(c.what);
        // The command line is set before makeForm, because the dictionary is chosen when the form
        // is shown.
        setCommandLine(c.arguments);
        makeForm();
        if (c.selected) {
            ASSERT_EQ(m_form->FileListBox1->itemIndex(), indexOf(c.selected));
            EXPECT_EQ(m_edit->filePath(), file(c.selected));
            EXPECT_TRUE(m_edit->loadedWhole());
            EXPECT_EQ(m_form->panelText(0).endsWith(" lemmata."), true);
        } else {
            EXPECT_EQ(m_form->FileListBox1->itemIndex(), -1);
            EXPECT_EQ(m_form->panelText(0), "Ready");
            EXPECT_TRUE(m_edit->filePath().empty());
        }
        EXPECT_TRUE(messages().isEmpty());
        // Drops the form, so the next case builds a new one that reads its own command line.
        m_form.reset();
    }
}

TEST_F(Loading, OnlyTheNameOfAnotherFoldersFileIsUsed)
{
    TempDir other;
    // The other folder holds an invalid file under the same name, so any attempt to read it would
    // leave a message.
    writeFile(other.file("Sample.OVD"), "not a dictionary: never read");
    writeDictionary("Sample.OVD", {"ours"});
    setCommandLine({"Lexido", other.file("Sample.OVD")});
    makeForm();
    // Only the name is matched against the fixture's own folder, which loads that folder's
    // Sample.OVD.
    EXPECT_EQ(lemmata(), std::vector<std::string>{"ours"});
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(Loading, FormShowHidesTheSplashAfterLoading)
{
    writeDictionary("Sample.OVD", {"alpha"});
    setCommandLine({"Lexido", "Sample.OVD"});
    TSplash splash;
    splash.show();
    // The form is built by hand instead of through makeForm, so that the splash can be attached
    // before show runs.
    m_form = std::make_unique<TForm1>();
    m_edit = m_form->lexidoEdit();
    m_form->setSplash(&splash);
    ASSERT_TRUE(splash.isVisible());
    m_form->show();
    // Showing the form loads the named dictionary and then hides the splash.
    EXPECT_FALSE(splash.isVisible());
    EXPECT_EQ(m_form->panelText(0), "1 lemmata.");
}

struct NameCase {
    std::vector<std::string> arguments;
    const char* name;
};

TEST(CommandLineDictionaryName, JoinsTheParametersAndKeepsTheNamePart)
{
    // The first argument is the program's and is skipped. The rest are joined with single blanks,
    // and the text after the last '/', '\\' or ':' is kept. So "x\\y:z.OVD" gives "z.OVD", an
    // empty argument cuts "a", "", "b" down to "a", and "dir/" gives an empty name. "--folder"
    // with its value, or "--folder=" with its value, is dropped wherever it stands.
    const NameCase cases[] = {
        {{}, ""},
        {{"Lexido"}, ""},
        {{"Lexido", "a.OVD"}, "a.OVD"},
        {{"Lexido", "My", "Words.OVD"}, "My Words.OVD"},
        {{"Lexido", "/a/b", "c/d.OVD"}, "d.OVD"},
        {{"Lexido", "x\\y:z.OVD"}, "z.OVD"},
        {{"Lexido", "a", "", "b"}, "a"},
        {{"Lexido", "dir/"}, ""},
        // The folder option is no part of the name.
        {{"Lexido", "--folder", "/d", "My", "Words.OVD"}, "My Words.OVD"},
        {{"Lexido", "My", "--folder", "/d", "Words.OVD"}, "My Words.OVD"},
        {{"Lexido", "a.OVD", "--folder=/d/e"}, "a.OVD"},
        {{"Lexido", "--folder", "/d"}, ""},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(commandLineDictionaryName(c.arguments), c.name);
}

// ---- Edit ----

using EditButton = ShellTest;

TEST_F(EditButton, AsksForASelectionFirst)
{
    writeDictionary("a.OVD", {"x"});
    makeForm();
    // With nothing selected this is the first refusal.
    m_form->Button7Click();
    clickEntry("a.OVD");
    // Reading the list again clears the selection, so the dictionary is still loaded but no entry
    // is selected, and the second click is refused in the same way.
    m_form->FileListBox1->refresh();
    m_form->Button7Click();
    EXPECT_EQ(messages(), QStringList({"You must select a dictionary", "You must select a dictionary"}));
    EXPECT_FALSE(m_edit->isVisible());
}

TEST_F(EditButton, OpensTheEditorModallyOverTheLoadedDictionary)
{
    writeDictionary("a.OVD", {"x"});
    makeForm();
    clickEntry("a.OVD");
    bool shownModally = false;
    // The timer fires inside the editor's modal loop, records that the editor is visible and
    // modal, and rejects it; without the reject, Button7Click would not return.
    QTimer::singleShot(0, m_edit, [&] {
        shownModally = m_edit->isVisible() && m_edit->isModal();
        m_edit->reject();
    });
    m_form->Button7Click();
    EXPECT_TRUE(shownModally);
    EXPECT_FALSE(m_edit->isVisible());
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(EditButton, RefusesAFileThatDidNotLoadWhole)
{
    writeDictionary("good.OVD", {"kept"});
    writeFile(file("bad.OVD"), "garbage");
    makeForm();
    clickEntry("good.OVD");
    clickEntry("bad.OVD");
    // Drops the message from the failed load, so that only the Edit button's message is counted.
    m_script->clear();
    m_form->Button7Click();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].contains("\"bad.OVD\" has not been loaded whole")) << messages()[0].toStdString();
    EXPECT_FALSE(m_edit->isVisible());
}

TEST_F(EditButton, RefusesWhenTheSelectionIsNotTheLoadedFile)
{
    writeDictionary("a.OVD", {"x"});
    writeDictionary("b.OVD", {"y"});
    makeForm();
    clickEntry("a.OVD");
    // a.OVD is loaded but b.OVD is selected; the refusal names the selected file.
    selectWithoutLoading("b.OVD");
    m_form->Button7Click();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].contains("\"b.OVD\"")) << messages()[0].toStdString();
}

} // namespace
} // namespace lexido::test
