// Create, delete, duplicate and rename.

#include <QApplication>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "../editor/lockholder.h"
#include "base/fileio.h"
#include "base/folderlock.h"
#include "codec/packedfile.h"
#include "editor/lexidoedit.h"
#include "operations/history.h"
#include "shell/controls.h"
#include "shellfixture.h"

namespace lexido::test {
namespace {

using platform::ShownDialog;

// Turns the system's text for an error number into a QString through the local 8-bit codec, so the
// expected texts below use the same wording as the system's own error messages.
QString systemText(int error)
{
    return QString::fromLocal8Bit(systemErrorText(error));
}

// System calls that fail on purpose, with the error they are given.
int g_refusal = 0;

// Goes into a FileOps table in place of unlink. It touches no file, sets errno to g_refusal and
// returns -1, so a test picks the error by setting g_refusal before the command runs.
int refusedUnlink(const char*)
{
    errno = g_refusal;
    return -1;
}

// Goes into a FileOps table in place of write in the same way. With g_refusal set to ENOSPC, every
// write fails as it would on a full disk.
ssize_t refusedWrite(int, const void*, std::size_t)
{
    errno = g_refusal;
    return -1;
}

// The folder's names, hidden ones included.
std::vector<std::string> everything(const std::string& folder)
{
    // The folder's lock file stays once a command has written there; every
    // other file counts.
    std::vector<std::string> names = listFolder(folder);
    // The lock file's name is removed from the listing. Without that, a folder a command had
    // written to would differ from one it never touched, and comparisons such as {"x.OVD"} would
    // fail.
    std::erase(names, std::string(kFolderLockName));
    return names;
}

// ---- Create ----

using CreateCommand = ShellTest;

// Clicking loaded.OVD first loads it, so the panel reads "2 lemmata." and the editor holds words.
// Create must then leave the panel as it is, clear the selection and leave the editor empty.
TEST_F(CreateCommand, AsksForTheNameAndCreatesAnEmptyUnselectedDictionary)
{
    writeDictionary("loaded.OVD", {"one", "two"});
    makeForm();
    clickEntry("loaded.OVD");
    // Answers are queued before the command runs. The scripted input box returns "abc" when
    // NewFileClick asks for the name.
    m_script->answerInput(QStringLiteral("abc"));
    m_form->NewFileClick();

    const auto inputs = shown(ShownDialog::Kind::Input);
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].caption, "New dictionary");
    EXPECT_EQ(inputs[0].text, "Please enter the name (no ext)");
    EXPECT_EQ(inputs[0].defaultText, "");
    EXPECT_EQ(listed(), QStringList({"abc.OVD", "loaded.OVD"}));
    EXPECT_EQ(m_form->FileListBox1->itemIndex(), -1);
    EXPECT_EQ(lemmataOfFile("abc.OVD"), std::vector<std::string>{});
    EXPECT_TRUE(m_edit->lemmata().empty());
    EXPECT_EQ(m_form->panelText(0), "2 lemmata.") << "the panel is not changed";
    EXPECT_TRUE(messages().isEmpty());
}

// The extension is added to whatever was typed, with no check for one already there, so "abc.OVD"
// becomes "abc.OVD.OVD".
TEST_F(CreateCommand, AddsTheExtensionEvenToANameThatHasIt)
{
    makeForm();
    m_script->answerInput(QStringLiteral("abc.OVD"));
    m_form->NewFileClick();
    EXPECT_EQ(listed(), QStringList({"abc.OVD.OVD"}));
}

TEST_F(CreateCommand, CancelOrAnEmptyNameDoesNothing)
{
    writeDictionary("a.OVD", {"kept"});
    makeForm();
    clickEntry("a.OVD");
    // The two answers are taken in order: the first NewFileClick gets a cancel (no value) and the
    // second gets an empty string. Neither writes or refreshes, so the selection stays at 0 and
    // the loaded word stays.
    m_script->answerInput(std::nullopt);
    m_script->answerInput(QString());
    m_form->NewFileClick();
    m_form->NewFileClick();
    // This uses everything() rather than listed(), so a hidden file left by either call would also
    // show up.
    EXPECT_EQ(everything(m_dir.path()), std::vector<std::string>{"a.OVD"});
    EXPECT_EQ(m_form->FileListBox1->itemIndex(), 0) << "no refresh";
    EXPECT_EQ(lemmata(), std::vector<std::string>{"kept"});
}

// Answering No to the confirmation keeps the old file's bytes, the loaded lemmata and even the
// selection.
TEST_F(CreateCommand, AsksBeforeReplacingAnExistingDictionaryAndNoKeepsIt)
{
    writeDictionary("abc.OVD", {"precious"});
    makeForm();
    clickEntry("abc.OVD");
    m_script->answerInput(QStringLiteral("abc"));
    m_script->answerBox(platform::IDNO);
    m_form->NewFileClick();

    const auto boxes = shown(ShownDialog::Kind::Box);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Please confirm");
    EXPECT_EQ(boxes[0].buttons, platform::DialogButtons::YesNo);
    // The question quotes the name with the extension already added, not the bare "abc" that was
    // typed.
    EXPECT_TRUE(boxes[0].text.contains("\"abc.OVD\"")) << boxes[0].text.toStdString();
    EXPECT_EQ(lemmataOfFile("abc.OVD"), std::vector<std::string>{"precious"});
    EXPECT_EQ(lemmata(), std::vector<std::string>{"precious"});
    EXPECT_EQ(m_form->FileListBox1->itemIndex(), 0) << "nothing changes, not even the selection";
}

TEST_F(CreateCommand, YesReplacesTheExistingDictionaryWithAnEmptyOne)
{
    writeDictionary("abc.OVD", {"old"});
    makeForm();
    m_script->answerInput(QStringLiteral("abc"));
    m_script->answerBox(platform::IDYES);
    m_form->NewFileClick();
    EXPECT_EQ(lemmataOfFile("abc.OVD"), std::vector<std::string>{});
}

// The typed name has a folder part that does not exist, so the write fails with ENOENT. That
// system text must appear in the box, under the same caption the panel shows.
TEST_F(CreateCommand, ReportsADictionaryThatCouldNotBeWritten)
{
    makeForm();
    m_script->answerInput(QStringLiteral("no-such-folder/abc"));
    m_form->NewFileClick();
    EXPECT_EQ(m_form->panelText(0), "Unable to save");
    const auto boxes = shown(ShownDialog::Kind::Box);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Unable to save");
    EXPECT_TRUE(boxes[0].text.contains(systemText(ENOENT))) << boxes[0].text.toStdString();
    EXPECT_TRUE(listed().isEmpty());
}

// Each round rebuilds the folder and the form. It loads a.OVD and adds "unsaved" in memory only,
// so the words differ from the file. A failed Create must leave both the list and its unsaved flag
// as they were.
TEST_F(CreateCommand, AFailedWriteKeepsTheListsUnsavedWords)
{
    // A new name that cannot be written, and an existing one on a full disk:
    // neither may cost the words the user has not saved yet.
    struct Case {
        const char* name;
        const char* answer;
        bool existed;
        bool fullDisk;
    };
    const Case cases[] = {
        {"no such folder", "no-such-folder/abc", false, false},
        {"full disk, new file", "abc", false, true},
        {"full disk, existing file", "old", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeDictionary("a.OVD", {"x"});
        writeDictionary("old.OVD", {"kept"});
        makeForm();
        clickEntry("a.OVD");
        ASSERT_TRUE(m_edit->dictionary().add("unsaved"));
        // This comes before the answers are queued, so messages() and the boxes checked below hold
        // only this round's dialogs.
        m_script->clear();
        m_script->answerInput(QString::fromLatin1(c.answer));
        // An existing name first asks for confirmation. Yes lets the write go ahead onto the full
        // disk.
        if (c.existed)
            m_script->answerBox(platform::IDYES);
        {
            // The inner block bounds the scoped operations, so the full-disk writes cover only the
            // command and not the file reads made by the checks after it.
            std::optional<ScopedFileOps> fullDisk;
            if (c.fullDisk)
                fullDisk.emplace(fullDiskOps());
            m_form->NewFileClick();
        }
        EXPECT_EQ(lemmata(), (std::vector<std::string>{"unsaved", "x"}));
        EXPECT_TRUE(m_edit->unsavedChanges());
        EXPECT_EQ(m_form->panelText(0), "Unable to save");
        const auto boxes = shown(ShownDialog::Kind::Box);
        ASSERT_FALSE(boxes.empty());
        const QString text = boxes.back().text;
        EXPECT_EQ(boxes.back().caption, "Unable to save");
        // Exactly one of the two sentences appears. An existing file gets "left as it was", and a
        // new name gets "No file was written".
        EXPECT_EQ(text.contains("The file was left as it was"), c.existed) << text.toStdString();
        EXPECT_EQ(text.contains("No file was written"), !c.existed) << text.toStdString();
        EXPECT_EQ(lemmataOfFile("old.OVD"), std::vector<std::string>{"kept"});
        EXPECT_EQ(listed(), QStringList({"a.OVD", "old.OVD"}));
    }
}

// After Create, a.OVD is selected without loading it. Button7Click must then refuse, which shows
// Create stopped the editor's list from counting as a.OVD's contents.
TEST_F(CreateCommand, AfterCreateTheOldListIsNoLongerTakenForTheLoadedFile)
{
    writeDictionary("a.OVD", {"x"});
    makeForm();
    clickEntry("a.OVD");
    m_script->answerInput(QStringLiteral("new"));
    m_form->NewFileClick();
    selectWithoutLoading("a.OVD");
    m_script->clear();
    m_form->Button7Click();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].contains("has not been loaded whole"));
}

// ---- Delete ----

using DeleteCommand = ShellTest;

TEST_F(DeleteCommand, NeedsASelection)
{
    makeForm();
    // With nothing selected, the command gives only the message and shows no confirmation box.
    m_form->DeleteFileClick();
    EXPECT_EQ(messages(), QStringList({"You must select a file .OVD"}));
    EXPECT_TRUE(shown(ShownDialog::Kind::Box).empty());
}

// Even when the answer is No, the command clears the selection, sets the panel to "Done" and
// leaves the form enabled. The box is shown with an owner window.
TEST_F(DeleteCommand, AsksWithTheThreeLineQuestionAndNoKeepsTheFile)
{
    writeDictionary("x.OVD", {"a"});
    makeForm();
    selectWithoutLoading("x.OVD");
    m_script->answerBox(platform::IDNO);
    m_form->DeleteFileClick();

    const auto boxes = shown(ShownDialog::Kind::Box);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Delete dictionary file\n\"x.OVD\"\n(no undo!)");
    EXPECT_EQ(boxes[0].icon, platform::DialogIcon::Question);
    EXPECT_TRUE(boxes[0].hadOwner);
    EXPECT_TRUE(fileExists(file("x.OVD")));
    EXPECT_EQ(m_form->FileListBox1->itemIndex(), -1);
    EXPECT_EQ(m_form->panelText(0), "Done");
    EXPECT_TRUE(m_form->isEnabled());
}

TEST_F(DeleteCommand, YesDeletesTheFile)
{
    writeDictionary("x.OVD", {"a"});
    writeDictionary("y.OVD", {"b"});
    makeForm();
    selectWithoutLoading("x.OVD");
    m_script->answerBox(platform::IDYES);
    m_form->DeleteFileClick();
    EXPECT_FALSE(fileExists(file("x.OVD")));
    EXPECT_EQ(listed(), QStringList({"y.OVD"}));
    EXPECT_EQ(m_form->panelText(0), "Done");
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_TRUE(m_form->isEnabled());
}

// The file disappears between the listing and the deletion. The system's ENOENT text is reported,
// the refreshed list is empty and the panel still reads "Done".
TEST_F(DeleteCommand, AFileRemovedMeanwhileGivesNoSuchFile)
{
    writeDictionary("x.OVD", {"a"});
    makeForm();
    selectWithoutLoading("x.OVD");
    std::filesystem::remove(file("x.OVD"));
    m_script->answerBox(platform::IDYES);
    m_form->DeleteFileClick();
    EXPECT_EQ(messages(), QStringList({"No such file or directory"}));
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(m_form->panelText(0), "Done");
}

TEST_F(DeleteCommand, ARefusedDeletionGivesPermissionDenied)
{
    // The superuser is not bound by folder permissions, so the chmod below would not make the
    // deletion fail.
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    writeDictionary("x.OVD", {"a"});
    makeForm();
    selectWithoutLoading("x.OVD");
    // A folder without write permission refuses unlink for files inside it. The mode is restored
    // right after the command, so the folder is writable again for the checks and whatever
    // follows.
    chmod(m_dir.path().c_str(), 0555);
    m_script->answerBox(platform::IDYES);
    m_form->DeleteFileClick();
    chmod(m_dir.path().c_str(), 0755);
    EXPECT_EQ(messages(), QStringList({"Permission denied"}));
    EXPECT_EQ(listed(), QStringList({"x.OVD"}));
}

// Refused by the folder's permissions or by the file's attributes, also for
// the superuser.
TEST_F(DeleteCommand, ARefusalOfTheSystemGivesPermissionDeniedAndKeepsTheFile)
{
    // Replacing unlink lets the refusal happen even for the superuser. EACCES and EPERM must both
    // be reported as "Permission denied", even though EPERM's own system text differs.
    writeDictionary("x.OVD", {"a"});
    makeForm();
    FileOps ops = systemFileOps();
    ops.unlink = refusedUnlink;
    for (const int refusal : {EACCES, EPERM}) {
        SCOPED_TRACE(refusal);
        selectWithoutLoading("x.OVD");
        m_script->answerBox(platform::IDYES);
        g_refusal = refusal;
        {
            ScopedFileOps scoped(ops);
            m_form->DeleteFileClick();
        }
        EXPECT_EQ(messages(), QStringList({"Permission denied"}));
        EXPECT_EQ(listed(), QStringList({"x.OVD"}));
        EXPECT_EQ(m_form->panelText(0), "Done");
        // Clearing here keeps the next round's messages() to its own single message.
        m_script->clear();
    }
}

TEST_F(DeleteCommand, AnyOtherFailureShowsTheSystemsText)
{
    writeDictionary("x.OVD", {"a"});
    makeForm();
    selectWithoutLoading("x.OVD");
    // The entry becomes a folder that is not empty: it cannot be deleted as a file.
    std::filesystem::remove(file("x.OVD"));
    std::filesystem::create_directory(file("x.OVD"));
    writeFile(file("x.OVD/inside"), "x");
    m_script->answerBox(platform::IDYES);
    m_form->DeleteFileClick();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0] == systemText(EISDIR) || messages()[0] == systemText(ENOTEMPTY) ||
                messages()[0] == systemText(EPERM))
        << messages()[0].toStdString();
    EXPECT_EQ(m_form->panelText(0), "Done");
}

// ---- Duplicate ----

using DuplicateCommand = ShellTest;

TEST_F(DuplicateCommand, WithoutASelectionDoesNothingSilently)
{
    writeDictionary("x.OVD", {"a"});
    makeForm();
    // Button5Click is the Duplicate command. With no selection it shows no dialog at all and
    // creates no file.
    m_form->Button5Click();
    EXPECT_TRUE(m_script->shown().empty());
    EXPECT_EQ(everything(m_dir.path()), std::vector<std::string>{"x.OVD"});
}

TEST_F(DuplicateCommand, NumbersTheCopiesFromTwoOn)
{
    writeDictionary("x.OVD", {"alpha", "beta"});
    makeForm();
    // Each round selects again, because Duplicate leaves the list unselected. The three copies are
    // named "copy of", then "copy 2 of", then "copy 3 of", and each copy is byte for byte the same
    // as x.OVD.
    for (int i = 0; i < 3; ++i) {
        selectWithoutLoading("x.OVD");
        m_form->Button5Click();
        EXPECT_EQ(m_form->FileListBox1->itemIndex(), -1);
    }
    EXPECT_EQ(everything(m_dir.path()),
              (std::vector<std::string>{"copy 2 of x.OVD", "copy 3 of x.OVD", "copy of x.OVD", "x.OVD"}));
    EXPECT_EQ(readFile(file("copy 3 of x.OVD")), readFile(file("x.OVD")));
    EXPECT_TRUE(m_script->shown().empty());
}

TEST_F(DuplicateCommand, ACopyOfACopyAndTheFirstFreeNameAgain)
{
    writeDictionary("x.OVD", {"a"});
    writeDictionary("copy of x.OVD", {"a"});
    writeDictionary("copy 2 of x.OVD", {"a"});
    makeForm();
    // Duplicating a copy adds another "copy of" in front of its name rather than numbering it.
    selectWithoutLoading("copy of x.OVD");
    m_form->Button5Click();
    EXPECT_TRUE(fileExists(file("copy of copy of x.OVD")));

    std::filesystem::remove(file("copy of x.OVD"));
    // The refresh drops the removed entry from the list before selecting. Duplicate then takes the
    // first free name, "copy of x.OVD", and does not go on to 3.
    m_form->FileListBox1->refresh();
    selectWithoutLoading("x.OVD");
    m_form->Button5Click();
    EXPECT_TRUE(fileExists(file("copy of x.OVD")));
    EXPECT_FALSE(fileExists(file("copy 3 of x.OVD")));
}

TEST_F(DuplicateCommand, SkipsANameThatAFolderTakes)
{
    writeDictionary("x.OVD", {"a"});
    // A folder counts as a taken name too, so the copy skips to "copy 2 of x.OVD" without asking
    // anything.
    std::filesystem::create_directory(file("copy of x.OVD"));
    makeForm();
    selectWithoutLoading("x.OVD");
    m_form->Button5Click();
    EXPECT_TRUE(std::filesystem::is_regular_file(file("copy 2 of x.OVD")));
    EXPECT_TRUE(m_script->shown().empty());
}

TEST_F(DuplicateCommand, AFailedCopyLeavesNoFileBehindAndIsReported)
{
    writeDictionary("x.OVD", {"a"});
    makeForm();
    selectWithoutLoading("x.OVD");
    // The source disappears after selection, so the copy fails with ENOENT. everything() counts
    // hidden files too, so this shows no temporary file was left behind either.
    std::filesystem::remove(file("x.OVD"));
    m_form->Button5Click();
    EXPECT_EQ(everything(m_dir.path()), std::vector<std::string>{}) << "neither a copy nor a temporary file";
    const auto boxes = shown(ShownDialog::Kind::Box);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Cannot duplicate \"x.OVD\" as \"copy of x.OVD\".\n" + systemText(ENOENT));
    EXPECT_EQ(boxes[0].icon, platform::DialogIcon::Warning);
    EXPECT_TRUE(listed().isEmpty());
}

TEST_F(DuplicateCommand, AFullDiskLeavesNoFileBehindAndIsReported)
{
    writeDictionary("x.OVD", {"a"});
    makeForm();
    selectWithoutLoading("x.OVD");
    // Only write is replaced. Opening and creating the copy still work, and the failure comes
    // partway through the copy.
    FileOps ops = systemFileOps();
    ops.write = refusedWrite;
    g_refusal = ENOSPC;
    {
        ScopedFileOps scoped(ops);
        m_form->Button5Click();
    }
    EXPECT_EQ(everything(m_dir.path()), (std::vector<std::string>{"x.OVD"})) << "neither a copy nor a temporary file";
    const auto boxes = shown(ShownDialog::Kind::Box);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Cannot duplicate \"x.OVD\" as \"copy of x.OVD\".\n" + systemText(ENOSPC));
    EXPECT_EQ(listed(), QStringList({"x.OVD"}));
}

// ---- Rename ----

using RenameCommand = ShellTest;

TEST_F(RenameCommand, NeedsASelection)
{
    makeForm();
    m_form->RenameFileClick();
    EXPECT_EQ(messages(), QStringList({"You must select a file .OVD"}));
    EXPECT_TRUE(shown(ShownDialog::Kind::Input).empty());
}

// The input box offers the current name as its default. The typed name is used as it stands, with
// no extension added, unlike Create.
TEST_F(RenameCommand, RenamesToTheNameTyped)
{
    writeDictionary("old.OVD", {"a"});
    makeForm();
    selectWithoutLoading("old.OVD");
    m_script->answerInput(QStringLiteral("new.OVD"));
    m_form->RenameFileClick();
    const auto inputs = shown(ShownDialog::Kind::Input);
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].caption, "Rename dictionary");
    EXPECT_EQ(inputs[0].text, "Please enter new name");
    EXPECT_EQ(inputs[0].defaultText, "old.OVD");
    EXPECT_EQ(listed(), QStringList({"new.OVD"}));
    EXPECT_EQ(m_form->FileListBox1->itemIndex(), -1);
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(RenameCommand, CancelOrTheSameNameIsAPlainRefresh)
{
    writeDictionary("x.OVD", {"a"});
    makeForm();
    // A cancel (no value) and the unchanged name are both handled as a refresh alone: the list
    // stays the same, the selection is cleared, and no box or message appears.
    for (const std::optional<QString>& answer : {std::optional<QString>(), std::optional<QString>("x.OVD")}) {
        selectWithoutLoading("x.OVD");
        m_script->answerInput(answer);
        m_form->RenameFileClick();
        EXPECT_EQ(listed(), QStringList({"x.OVD"}));
        EXPECT_EQ(m_form->FileListBox1->itemIndex(), -1);
    }
    EXPECT_TRUE(shown(ShownDialog::Kind::Box).empty());
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(RenameCommand, AnEmptyAnswerDoesNothing)
{
    writeDictionary("x.OVD", {"a"});
    makeForm();
    selectWithoutLoading("x.OVD");
    // An empty answer is not handled like a cancel. Nothing happens, not even the refresh, so the
    // selection stays at 0.
    m_script->answerInput(QString());
    m_form->RenameFileClick();
    EXPECT_EQ(m_form->FileListBox1->itemIndex(), 0) << "no refresh";
}

TEST_F(RenameCommand, ANameWithoutTheExtensionLeavesTheList)
{
    writeDictionary("x.OVD", {"a"});
    makeForm();
    selectWithoutLoading("x.OVD");
    // The rename happens, but the list shows only names ending in .OVD, so the renamed file drops
    // out of it.
    m_script->answerInput(QStringLiteral("plain"));
    m_form->RenameFileClick();
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_TRUE(fileExists(file("plain")));
}

TEST_F(RenameCommand, AFolderPartMovesTheFile)
{
    writeDictionary("x.OVD", {"a"});
    std::filesystem::create_directory(file("sub"));
    makeForm();
    selectWithoutLoading("x.OVD");
    // A name with a folder part moves the file into that folder, and the list shows only the
    // current folder.
    m_script->answerInput(QStringLiteral("sub/x.OVD"));
    m_form->RenameFileClick();
    EXPECT_TRUE(fileExists(file("sub/x.OVD")));
    EXPECT_TRUE(listed().isEmpty());
}

// When the target exists, both files keep their contents. The box carries the EEXIST text, and the
// refresh still clears the selection.
TEST_F(RenameCommand, NeverReplacesAnExistingFileAndSaysWhy)
{
    writeDictionary("x.OVD", {"from x"});
    writeDictionary("y.OVD", {"from y"});
    makeForm();
    selectWithoutLoading("x.OVD");
    m_script->answerInput(QStringLiteral("y.OVD"));
    m_form->RenameFileClick();
    EXPECT_EQ(lemmataOfFile("x.OVD"), std::vector<std::string>{"from x"});
    EXPECT_EQ(lemmataOfFile("y.OVD"), std::vector<std::string>{"from y"});
    const auto boxes = shown(ShownDialog::Kind::Box);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Cannot rename \"x.OVD\" to \"y.OVD\".\n" + systemText(EEXIST));
    EXPECT_EQ(listed(), QStringList({"x.OVD", "y.OVD"}));
    EXPECT_EQ(m_form->FileListBox1->itemIndex(), -1);
}

// ---- Every command while another program holds the folder's lock ----

using FileCommandUnderLock = ShellTest;

TEST_F(FileCommandUnderLock, WaitsThenSaysSoAndChangesNothing)
{
    struct Case {
        const char* name;
        const char* busyFile; // the file the box names
        std::function<void()> run;
    };
    // Each command runs while the lock is held. Create names the file it would make, and the other
    // commands name x.OVD.
    const Case cases[] = {
        {"create", "abc.OVD",
         [this] {
             m_script->answerInput(QStringLiteral("abc"));
             m_form->NewFileClick();
         }},
        {"delete", "x.OVD",
         [this] {
             selectWithoutLoading("x.OVD");
             m_script->answerBox(platform::IDYES);
             m_form->DeleteFileClick();
         }},
        {"duplicate", "x.OVD",
         [this] {
             selectWithoutLoading("x.OVD");
             m_form->Button5Click();
         }},
        {"rename", "x.OVD",
         [this] {
             selectWithoutLoading("x.OVD");
             m_script->answerInput(QStringLiteral("y.OVD"));
             m_form->RenameFileClick();
         }},
    };
    writeDictionary("x.OVD", {"a"});
    const std::string bytes = readFile(file("x.OVD"));
    makeForm();
    // This object and the lock holder both stay alive for the whole loop, so all four commands
    // meet the lock held by another program.
    const ShortLockWait shortWait;
    OtherLockHolder holder(m_dir.path());
    // The baseline is taken once the other holder is in place, so whatever it puts in the folder
    // does not count as a change made by a command.
    const std::vector<std::string> before = everything(m_dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_script->clear();
        c.run();

        EXPECT_EQ(everything(m_dir.path()), before);
        EXPECT_EQ(readFile(file("x.OVD")), bytes);
        EXPECT_EQ(listed(), QStringList({"x.OVD"}));
        const auto boxes = shown(ShownDialog::Kind::Box);
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back().text, QString::fromStdString(file(c.busyFile)) +
                                         " is being written by another program; nothing was written");
        EXPECT_EQ(boxes.back().caption, "Lexido");
        EXPECT_EQ(boxes.back().icon, platform::DialogIcon::Warning);
        EXPECT_TRUE(m_form->isEnabled());
        // No override cursor may be left after the wait, and the form must be enabled again.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// ---- Kept versions ----

using KeptVersions = ShellTest;

// Delete keeps the deleted dictionary as a version. The list does not show it,
// deletedDictionaries() names it, and restoring version 1 brings back the exact bytes.
TEST_F(KeptVersions, DeleteKeepsTheDictionaryForARestoreAndTheListShowsNothingOfIt)
{
    writeDictionary("x.OVD", {"a"});
    const std::string bytes = readFile(file("x.OVD"));
    makeForm();
    selectWithoutLoading("x.OVD");
    m_script->answerBox(platform::IDYES);
    m_form->DeleteFileClick();
    EXPECT_FALSE(fileExists(file("x.OVD")));
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(deletedDictionaries(m_dir.path()), std::vector<std::string>{"x.OVD"});
    ASSERT_TRUE(restoreVersion(file("x.OVD"), 1));
    EXPECT_EQ(readFile(file("x.OVD")), bytes);
}

TEST_F(KeptVersions, RenameTakesTheVersionsAlong)
{
    writeDictionary("old.OVD", {"a"});
    const std::string bytes = readFile(file("old.OVD"));
    // A version is kept before the form exists. Renaming must move it under the new name: nothing
    // is left at the old hidden path, and the one version found for new.OVD holds the original
    // bytes.
    ASSERT_TRUE(keepVersion(file("old.OVD")));
    makeForm();
    selectWithoutLoading("old.OVD");
    m_script->answerInput(QStringLiteral("new.OVD"));
    m_form->RenameFileClick();
    EXPECT_EQ(listed(), QStringList({"new.OVD"}));
    EXPECT_FALSE(fileExists(file(".lexido/old.OVD")));
    std::vector<DictionaryVersion> versions;
    ASSERT_TRUE(listVersions(file("new.OVD"), versions));
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(readFile(versions[0].path), bytes);
    EXPECT_TRUE(shown(ShownDialog::Kind::Box).empty());
}

TEST_F(KeptVersions, AVersionThatCannotBeKeptIsToldOncePerDictionaryAndTheWritesHappen)
{
    writeDictionary("x.OVD", {"a"});
    writeDictionary("y.OVD", {"b"});
    // A plain file named ".lexido" blocks keeping versions, so each attempt fails with ENOTDIR
    // while the writes themselves still go through.
    writeFile(file(".lexido"), "not a folder");
    makeForm();
    clickEntry("y.OVD");
    // y.OVD is written three times here: two saves and Create's replacement. Deleting x.OVD adds
    // one more write. The message comes once for each dictionary, so only two messages are
    // expected.
    for (const char* lemma : {"c", "d"}) {
        ASSERT_TRUE(m_edit->dictionary().add(lemma));
        ASSERT_TRUE(m_edit->SaveButtonClick());
    }
    EXPECT_EQ(lemmataOfFile("y.OVD"), (std::vector<std::string>{"b", "c", "d"}));
    m_script->answerInput(QStringLiteral("y"));
    m_script->answerBox(platform::IDYES);
    m_form->NewFileClick();
    EXPECT_EQ(lemmataOfFile("y.OVD"), std::vector<std::string>{});

    selectWithoutLoading("x.OVD");
    m_script->answerBox(platform::IDYES);
    m_form->DeleteFileClick();
    EXPECT_FALSE(fileExists(file("x.OVD")));
    const QString reason = systemText(ENOTDIR);
    EXPECT_EQ(messages(), QStringList({"The previous version of y.OVD could not be kept: " + reason,
                                       "The previous version of x.OVD could not be kept: " + reason}));
}

} // namespace
} // namespace lexido::test
