// The dictionary folder of a run: the first start of an installed copy and
// its choice, the remembered folder, --folder, and "Choose dictionary
// folder..." in the file list's menu.

#include <QAction>
#include <QMenu>
#include <QPushButton>

#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/fileio.h"
#include "editor/lexidoedit.h"
#include "operations/dictionary.h"
#include "operations/dictionaryfolder.h"
#include "shell/folderchoice.h"
#include "shell/globals.h"
#include "shellfixture.h"
#include "support/windows_fake.h"
#include "testsupport.h"

namespace lexido::test {
namespace {

using platform::ShownDialog;

// A home folder of its own for each test: the Wine prefix, the settings and
// the user's own folder all live below it.
class DictionaryFolderTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Every test gets a fresh home, so the Wine prefix, the settings and the user's own folder
        // start empty.
        m_home = m_homeDir.path();
        // Sample.OVD is the sample dictionary that is copied into the user's own folder when that
        // folder is made.
        writeFile(m_homeDir.file("Sample.OVD"), "sample");
        useCopy(CopyKind::Installed);
    }

    void TearDown() override
    {
        // The folder setup and the chosen flag are global. They are reset so the next test does
        // not inherit them.
        setFolderSetup({});
        setDictionaryFolderChosen(false);
        ShellTest::TearDown();
    }

    void useCopy(CopyKind kind, const std::string& winePrefix = {})
    {
        FolderSetup setup;
        setup.kind = kind;
        // The home folder and the Wine prefix are the only fields these tests set.
        setup.environment = {m_home, "", "", winePrefix};
        setup.sampleDictionary = m_homeDir.file("Sample.OVD");
        setFolderSetup(setup);
    }

    // The host editor at `relative` below the home folder; its folder.
    std::string placeHostEditor(const std::string& relative)
    {
        // Makes each level of `relative` in turn, since each makeFolder call creates one folder.
        // ".wine/drive_c/Program Files/Orvel" makes four folders below the home. The host editor's
        // program is then written into the last one.
        std::string path = m_home;
        std::size_t start = 0;
        // `<=` lets the last part, which has no slash after it, be handled. Setting start to slash
        // + 1 then goes past the end and stops the loop.
        while (start <= relative.size()) {
            std::size_t slash = relative.find('/', start);
            if (slash == std::string::npos)
                slash = relative.size();
            path += '/';
            path.append(relative, start, slash - start);
            EXPECT_TRUE(makeFolder(path));
            start = slash + 1;
        }
        writeFile(path + "/Orvel32.exe", "MZ");
        return path + "/";
    }

    std::string ownFolder() const { return m_home + "/.local/share/lexido/"; }
    std::string settings() const { return m_home + "/.config/lexido/lexido.conf"; }

    QString shownFolder(const std::string& folder) const
    {
        // Folders are shown and answered without their trailing "/". The argument must end in one,
        // since its last character is cut off.
        return QString::fromStdString(folder.substr(0, folder.size() - 1));
    }

    // Runs the start with the given arguments and keeps what it wrote to the error stream in
    // m_errors. The returned folder is "" when no folder was set.
    std::string start(const std::vector<std::string>& arguments = {"lexido"})
    {
        std::ostringstream errors;
        const std::string folder = startDictionaryFolder(arguments, errors);
        m_errors = errors.str();
        return folder;
    }

    TempDir m_homeDir;
    std::string m_home;
    std::string m_errors;
};

using FirstStart = DictionaryFolderTest;

TEST_F(FirstStart, OffersTheHostEditorsFoldersAndTheUsersOwnAndRemembersTheChoice)
{
    enum class Answer { Enter, Cancel, Other };
    struct Case {
        const char* name;
        bool hostEditor;
        Answer answer;
        bool ownChosen; // else the host editor's, or the other folder
    };
    // Enter takes the preselected item: the host editor's folder if it was found, else the user's
    // own folder. Cancel falls back to the user's own folder even when the host editor's exists.
    const Case cases[] = {
        {"host found, Enter", true, Answer::Enter, false},
        {"no host, Enter", false, Answer::Enter, true},
        {"host found, Cancel", true, Answer::Cancel, true},
        {"host found, another folder", true, Answer::Other, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A home of its own for each case keeps the settings and folders of earlier cases from
        // changing what is offered.
        TempDir home;
        m_home = home.path();
        useCopy(CopyKind::Installed);
        const std::string other = m_home + "/elsewhere/";
        ASSERT_TRUE(makeFolder(other));
        const std::string host = c.hostEditor ? placeHostEditor(".wine/drive_c/Program Files/Orvel") : "";
        m_script->clear();
        switch (c.answer) {
        case Answer::Enter:
            m_script->answerFolderPreselected();
            break;
        case Answer::Cancel:
            m_script->answerFolder(std::nullopt);
            break;
        case Answer::Other:
            m_script->answerFolder(shownFolder(other));
            break;
        }

        const std::string folder = start();
        const std::vector<ShownDialog> asked = shown(ShownDialog::Kind::Folder);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_FALSE(asked[0].text.contains("no longer"));
        // The host editor's folder is listed before the user's own folder when it exists.
        const QStringList offered = c.hostEditor ? QStringList{shownFolder(host), shownFolder(ownFolder())}
                                                 : QStringList{shownFolder(ownFolder())};
        EXPECT_EQ(asked[0].items, offered);
        EXPECT_EQ(asked[0].preselected, 0) << "the host editor's folder when found, else the user's own";

        // The user's own folder when it is expected, else the other folder for Answer::Other, else
        // the host editor's.
        const std::string expected = c.ownChosen ? ownFolder() : c.answer == Answer::Other ? other : host;
        EXPECT_EQ(folder, expected);
        EXPECT_EQ(readFolderSettings(settings()).folder, expected);
        // The user's own folder is made, with the sample, only when taken.
        EXPECT_EQ(test::fileExists(ownFolder() + "Sample.OVD"), c.ownChosen);
        if (c.ownChosen) {
            EXPECT_EQ(readFile(ownFolder() + "Sample.OVD"), "sample");
        }
        EXPECT_TRUE(dictionaryFolderChosen());
    }
}

TEST_F(FirstStart, TheRememberedFolderIsUsedUntilItIsGone)
{
    const std::string kept = m_home + "/kept/";
    ASSERT_TRUE(makeFolder(kept));
    // A remembered folder that still exists is used without asking.
    ASSERT_TRUE(writeFolderSettings(settings(), kept));
    EXPECT_EQ(start(), kept);
    EXPECT_TRUE(m_script->shown().empty());

    // Gone: the user chooses again, and the new choice is remembered.
    ASSERT_TRUE(removeFolder(kept));
    m_script->answerFolderPreselected();
    // Enter with no host editor takes the user's own folder, which then replaces the gone folder
    // in the settings.
    EXPECT_EQ(start(), ownFolder());
    const std::vector<ShownDialog> asked = shown(ShownDialog::Kind::Folder);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].text.startsWith("The dictionary folder " + shownFolder(kept) + " is no longer there.\n"))
        << asked[0].text.toStdString();
    EXPECT_EQ(readFolderSettings(settings()).folder, ownFolder());
}

TEST_F(FirstStart, APortableCopyUsesItsOwnFolderAndWritesNoSettings)
{
    useCopy(CopyKind::Portable);
    EXPECT_EQ(start(), "");
    EXPECT_TRUE(m_script->shown().empty());
    EXPECT_FALSE(dictionaryFolderChosen());
    EXPECT_FALSE(test::fileExists(settings()));
    // The portable copy creates nothing in the home: only the sample that SetUp wrote is there.
    EXPECT_EQ(listFolder(m_home), std::vector<std::string>{"Sample.OVD"});
}

TEST_F(FirstStart, TheFolderOptionChoosesTheFolderForOneRunOnly)
{
    const std::string given = m_home + "/given/";
    ASSERT_TRUE(makeFolder(given));
    struct Case {
        const char* name;
        CopyKind kind;
        std::vector<std::string> arguments;
        bool used;
        const char* error; // part of what stderr says
    };
    // The option is taken as a separate argument or as "--folder=". A missing folder or a missing
    // value leaves the folder "" and writes error text. A trailing dictionary name does not stop
    // it.
    const Case cases[] = {
        {"installed", CopyKind::Installed, {"lexido", "--folder", given, "a.OVD"}, true, ""},
        {"portable", CopyKind::Portable, {"Lexido", "--folder=" + given}, true, ""},
        {"missing folder", CopyKind::Portable, {"Lexido", "--folder", m_home + "/none"}, false, "No such file"},
        {"no value", CopyKind::Portable, {"Lexido", "--folder"}, false, "needs a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useCopy(c.kind);
        setDictionaryFolderChosen(false);
        m_script->clear();
        const std::string folder = start(c.arguments);
        EXPECT_EQ(folder, c.used ? given : "");
        EXPECT_TRUE(m_script->shown().empty());
        // Finding "" always succeeds, so for the two good cases only the next check counts: errors
        // must be empty exactly when no error text is expected.
        EXPECT_NE(m_errors.find(c.error), std::string::npos) << m_errors;
        EXPECT_EQ(m_errors.empty(), *c.error == '\0') << m_errors;
        // Not remembered: the next start goes on as before.
        EXPECT_FALSE(test::fileExists(settings()));
    }
}

class ChooseFolderMenu : public DictionaryFolderTest {
protected:
    void SetUp() override
    {
        DictionaryFolderTest::SetUp();
        m_other = m_home + "/other/";
        ASSERT_TRUE(makeFolder(m_other));
        // An empty b.OVD is enough to tell which folder the list shows after a change.
        writeFile(m_other + "b.OVD", "");
        writeDictionary("a.OVD", {"apple"});
    }

    QAction* chooseAction() const
    {
        for (QAction* action : m_form->fileMenu()->actions())
            if (action->objectName() == QLatin1String("ChooseDictionaryFolder"))
                return action;
        return nullptr;
    }

    std::string m_other;
};

TEST_F(ChooseFolderMenu, IsOfferedWhateverIsSelected)
{
    makeForm();
    QAction* action = chooseAction();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), "Choose dictionary &folder...");
    m_form->showFileMenu(QPoint(0, 0));
    EXPECT_TRUE(action->isEnabled()) << "with nothing selected";
    m_form->fileMenu()->hide();
}

TEST_F(ChooseFolderMenu, UnsavedEditsAreSavedGivenUpOrKeptAsTheUserAnswers)
{
    struct Case {
        int answer;
        bool changed;
        std::vector<std::string> savedFile;
        bool modifiedAfter;
    };
    const Case cases[] = {
        {platform::IDYES, true, {"apple", "banana"}, false},
        {platform::IDNO, true, {"apple"}, false},
        {platform::IDCANCEL, false, {"apple"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        writeDictionary("a.OVD", {"apple"});
        // A previous case may have switched to m_other, and Yes may have saved "banana". So each
        // case rewrites a.OVD and resets the folder and the flag.
        setDictionaryFolderForTesting(folder());
        setDictionaryFolderChosen(false);
        makeForm();
        clickEntry(QStringLiteral("a.OVD"));
        ASSERT_TRUE(m_form->dictionary().add("banana"));
        m_script->clear();
        m_script->answerBox(c.answer);
        m_script->answerFolder(shownFolder(m_other));

        chooseAction()->trigger();
        const std::vector<ShownDialog> boxes = shown(ShownDialog::Kind::Box);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "File not saved. Save Changes?");
        EXPECT_EQ(boxes[0].buttons, platform::DialogButtons::YesNoCancel);
        // Cancel ends the change before the folder dialog opens. Yes and No both go on to it.
        EXPECT_EQ(shown(ShownDialog::Kind::Folder).size(), c.changed ? 1u : 0u) << "Cancel stays";
        EXPECT_EQ(lemmataOfFile("a.OVD"), c.savedFile);
        EXPECT_EQ(m_form->dictionary().modified(), c.modifiedAfter);
        EXPECT_EQ(DictionaryFolder, c.changed ? m_other : folder());
        EXPECT_EQ(listed(), c.changed ? QStringList{"b.OVD"} : QStringList{"a.OVD"});
        // A fresh form is built for each case.
        m_form.reset();
    }
}

TEST_F(ChooseFolderMenu, TheTitleTheListAndHelpFollowTheFolderAndAnInstalledCopyRemembersIt)
{
    struct Case {
        CopyKind kind;
        bool remembered;
    };
    for (const Case& c : {Case{CopyKind::Installed, true}, Case{CopyKind::Portable, false}}) {
        SCOPED_TRACE(c.remembered);
        useCopy(c.kind);
        setDictionaryFolderChosen(false);
        ::unlink(settings().c_str());
        makeForm();
        // Before a folder is chosen, the title has no folder suffix. After, it gets " - " and the
        // folder without its trailing slash.
        EXPECT_EQ(m_form->windowTitle(), "Orvel Dictionary Manager 1.9 r1");
        m_script->clear();
        m_script->answerFolder(shownFolder(m_other));
        chooseAction()->trigger();

        // The current folder is offered first and preselected.
        const std::vector<ShownDialog> asked = shown(ShownDialog::Kind::Folder);
        ASSERT_EQ(asked.size(), 1u);
        // value(0) gives an empty string when no items were offered, so the check fails instead of
        // indexing past the end.
        EXPECT_EQ(asked[0].items.value(0), shownFolder(folder()));
        EXPECT_EQ(asked[0].preselected, 0);

        EXPECT_EQ(m_form->windowTitle(), "Orvel Dictionary Manager 1.9 r1 - " + shownFolder(m_other));
        EXPECT_EQ(listed(), QStringList{"b.OVD"});
        EXPECT_EQ(readFolderSettings(settings()).folder, c.remembered ? m_other : "");

        // Help starts the host editor from the new folder.
        writeFile(m_other + "Orvel32.exe", "MZ");
        platform::ScopedFakeWindows windows;
        std::vector<std::string> launched;
        HelpSeams seams;
        // Sleeping and message handling do nothing. execute records the file and returns false, so
        // no program is started.
        seams.sleep = [](int) {};
        seams.handleMessagesFor = [](int) {};
        seams.execute = [&](const std::string& file, const std::string&, const std::string&, int,
                            platform::StartedProgram&) {
            launched.push_back(file);
            return false;
        };
        setHelpSeamsForTesting(seams);
        m_form->HelpBtn->click();
        // The seams are restored at once so later tests get the ordinary behaviour.
        setHelpSeamsForTesting({});
        ::unlink((m_other + "Orvel32.exe").c_str());
        // Help names the host editor in the new folder without ".exe".
        EXPECT_EQ(launched, std::vector<std::string>{m_other + "Orvel32"});
        m_form.reset();
    }
}

} // namespace
} // namespace lexido::test
