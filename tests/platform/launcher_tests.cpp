// Starting programs and opening documents, and the words for a refusal.

#include "helpers/launcher.h"
#include "helpers/launchrefusal.h"
#include "platform/dialogs.h"
#include "platform/launch.h"

#include "base/fileio.h"
#include "testsupport.h"

#include "qstringprinter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

namespace lexido {
namespace {

using platform::DialogScript;
using test::readFile;
using test::TempDir;
using test::writeFile;

std::string realPath(const std::string& path)
{
    char resolved[4096];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

void writeProgram(const std::string& path, const std::string& content, mode_t mode = 0755)
{
    writeFile(path, content);
    ::chmod(path.c_str(), mode);
}

// A started program writes its findings once it has run; it runs detached,
// so the test waits for the file to appear.
std::optional<std::string> awaitFile(const std::string& path)
{
    for (int i = 0; i < 3000; ++i) {
        if (test::fileExists(path))
            return readFile(path);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

// Writes its working folder, its process id and its session id to the file
// named by its first parameter.
const char* const reportingScript = "#!/bin/sh\n"
                                    "sid=$(awk '{print $6}' /proc/$$/stat)\n"
                                    "printf '%s\\n%s %s\\n' \"$(pwd)\" \"$$\" \"$sid\" > \"$1.part\"\n"
                                    "mv \"$1.part\" \"$1\"\n";

class Launcher : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(currentFolder(m_previousFolder));
        ASSERT_TRUE(setCurrentFolder(m_dir.path()));
        const char* path = std::getenv("PATH");
        m_previousPath = path ? path : "";
    }
    void TearDown() override
    {
        setCurrentFolder(m_previousFolder);
        ::setenv("PATH", m_previousPath.c_str(), 1);
    }

    // FileExecute refuses with exactly one box, captioned and styled as a
    // launcher failure; returns its text.
    QString refusal(const std::string& file, const std::string& parameters = {}, const std::string& directory = {})
    {
        DialogScript script;
        EXPECT_FALSE(FileExecute(file, parameters, directory, 1));
        EXPECT_EQ(script.shown().size(), 1u);
        if (script.shown().size() != 1)
            return {};
        const platform::ShownDialog& shown = script.shown().front();
        EXPECT_EQ(shown.caption, QStringLiteral("FileExecute failure"));
        EXPECT_EQ(shown.icon, platform::DialogIcon::Stop);
        EXPECT_EQ(shown.buttons, platform::DialogButtons::Ok);
        EXPECT_FALSE(shown.hadOwner);
        return shown.text;
    }

    // FileExecute accepts without a box.
    void expectStarted(const std::string& file, const std::string& parameters, const std::string& directory = {})
    {
        DialogScript script;
        EXPECT_TRUE(FileExecute(file, parameters, directory, 1));
        EXPECT_TRUE(script.shown().empty());
    }

    // PATH holding only a folder with an xdg-open of the test's making (or
    // none at all).
    void fakeOpener(const std::optional<std::string>& script)
    {
        const std::string bin = m_dir.file("bin");
        ::mkdir(bin.c_str(), 0755);
        if (script)
            writeProgram(bin + "/xdg-open", *script);
        ::setenv("PATH", bin.c_str(), 1);
    }

    TempDir m_dir;
    std::string m_previousFolder;
    std::string m_previousPath;
};

TEST(LaunchRefusalText, HasTheWordsOfEveryRefusal)
{
    using platform::LaunchResult;
    struct Case {
        LaunchResult result;
        unsigned number; // what the launcher's callers have always known it as
        const char* text;
    };
    const Case cases[] = {
        {LaunchResult::OutOfResources, 0, "System out of memory or resources"},
        {LaunchResult::PathNotFound, 3, "Path not found"},
        {LaunchResult::AccessDenied, 5, "The operating system denied access to /opt/Orvel32"},
        {LaunchResult::OutOfMemory, 8, "System out of memory or resources"},
        {LaunchResult::BadFormat, 11, "/opt/Orvel32 is an invalid or damaged EXE file"},
        {LaunchResult::SharingViolation, 26, "A sharing violation occurred."},
        {LaunchResult::AssociationIncomplete, 27, "The filename association is incomplete or invalid."},
        {LaunchResult::DdeTimeout, 28, "The DDE transaction could not be completed because the request timed out."},
        {LaunchResult::DdeFailed, 29, "The DDE transaction failed."},
        {LaunchResult::DdeBusy, 30,
         "The DDE transaction could not be completed because other DDE transactions were being processed."},
        {LaunchResult::NoAssociation, 31, "There is no application associated with the given filename extension."},
        {LaunchResult::DllNotFound, 32, ""},
        {LaunchResult::Ok, 33, ""},
        {static_cast<LaunchResult>(1), 1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<unsigned>(c.result), c.number);
        EXPECT_EQ(launched(c.result), c.number > 32) << c.number;
        EXPECT_EQ(launchRefusalText(c.result, QStringLiteral("/opt/Orvel32")), QString::fromUtf8(c.text)) << c.number;
    }
}

TEST_F(Launcher, NamesAMissingFileAndTheCurrentFolderAsTheUserReadsThem)
{
    EXPECT_EQ(refusal("Wörterbuch"), QStringLiteral("Wörterbuch not found here (") +
                                         QString::fromStdString(realPath(m_dir.path())) + QStringLiteral(")"));
}

TEST_F(Launcher, RefusesAPathThroughAFileOrIntoAMissingFolder)
{
    writeFile(m_dir.file("plain.txt"), "text");
    writeProgram(m_dir.file("tool"), reportingScript);
    EXPECT_EQ(refusal(m_dir.file("plain.txt/tool")), QStringLiteral("Path not found"));
    EXPECT_EQ(refusal(m_dir.file("tool"), "out", m_dir.file("missing")), QStringLiteral("Path not found"));
}

TEST_F(Launcher, RefusesAProgramWithoutExecuteRights)
{
    const std::string file = m_dir.file("Orvel32.exe");
    writeProgram(file, reportingScript, 0644);
    EXPECT_EQ(refusal(file), QStringLiteral("The operating system denied access to ") + QString::fromStdString(file));
}

TEST_F(Launcher, RefusesAProgramOfNoKnownFormat)
{
    const std::string file = m_dir.file("garbage");
    writeProgram(file, "\x01\x02 not a program\n");
    EXPECT_EQ(refusal(file), QString::fromStdString(file) + QStringLiteral(" is an invalid or damaged EXE file"));
}

TEST_F(Launcher, RefusesAProgramOpenForWriting)
{
    const std::string file = m_dir.file("busy");
    writeProgram(file, reportingScript);
    const int writer = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(refusal(file, "out"), QStringLiteral("A sharing violation occurred."));
    ::close(writer);
}

TEST_F(Launcher, RefusesADocumentWhenNoProgramOpensIt)
{
    writeFile(m_dir.file("notes.txt"), "text");
    const QString noProgram = QStringLiteral("There is no application associated with the given filename extension.");
    fakeOpener(std::nullopt);
    EXPECT_EQ(refusal(m_dir.file("notes.txt")), noProgram);
    fakeOpener("#!/bin/sh\nexit 3\n");
    EXPECT_EQ(refusal(m_dir.file("notes.txt")), noProgram);
}

TEST_F(Launcher, OpensADocumentWithTheDesktopsOpener)
{
    writeFile(m_dir.file("notes.txt"), "text");
    fakeOpener("#!/bin/sh\nprintf '%s' \"$1\" > \"${0%/*}/opened\"\n");
    expectStarted("notes.txt", "");
    EXPECT_EQ(readFile(m_dir.file("bin/opened")), realPath(m_dir.path()) + "/notes.txt");
}

TEST_F(Launcher, OpensADocumentThatMerelyHasAnExecuteBit)
{
    writeProgram(m_dir.file("notes.txt"), "plain text\n");
    fakeOpener("#!/bin/sh\nprintf '%s' \"$1\" > \"${0%/*}/opened\"\n");
    expectStarted(m_dir.file("notes.txt"), "");
    EXPECT_EQ(readFile(m_dir.file("bin/opened")), m_dir.file("notes.txt"));
}

TEST_F(Launcher, StartsAProgramDetachedInTheGivenFolder)
{
    writeProgram(m_dir.file("report"), reportingScript);
    ::mkdir(m_dir.file("work").c_str(), 0755);
    expectStarted(m_dir.file("report"), m_dir.file("out"), m_dir.file("work"));
    const std::optional<std::string> report = awaitFile(m_dir.file("out"));
    ASSERT_TRUE(report);
    const size_t lineEnd = report->find('\n');
    EXPECT_EQ(report->substr(0, lineEnd), realPath(m_dir.file("work")));
    // In a session of its own: its process id is its session id.
    int pid = 0;
    int sid = -1;
    ASSERT_EQ(std::sscanf(report->c_str() + lineEnd + 1, "%d %d", &pid, &sid), 2);
    EXPECT_EQ(pid, sid);
}

TEST_F(Launcher, StartsTheExeFileForANameWithoutExtension)
{
    writeProgram(m_dir.file("Orvel32.exe"), reportingScript);
    expectStarted(m_dir.file("Orvel32"), m_dir.file("out"));
    EXPECT_TRUE(awaitFile(m_dir.file("out")));
}

TEST_F(Launcher, StartsTheFileOfALongPathWhole)
{
    const std::string folder = m_dir.file(std::string(40, 'd'));
    ::mkdir(folder.c_str(), 0755);
    const std::string file = folder + "/a-program-with-a-rather-long-name-" + std::string(30, 'n');
    ASSERT_GT(file.size(), 80u);
    // A program at the first 79 characters of the path: the wrong one.
    const std::string cut = file.substr(0, 79);
    if (cut.size() <= folder.size() + 1)
        GTEST_SKIP() << "temporary folder name too long for this test";
    writeProgram(cut, "#!/bin/sh\necho wrong > \"$1.part\"; mv \"$1.part\" \"$1\"\n");
    writeProgram(file, "#!/bin/sh\necho right > \"$1.part\"; mv \"$1.part\" \"$1\"\n");
    expectStarted(file, m_dir.file("out"));
    const std::optional<std::string> report = awaitFile(m_dir.file("out"));
    ASSERT_TRUE(report);
    EXPECT_EQ(*report, "right\n");
}

} // namespace
} // namespace lexido
