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
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

namespace lexido {
namespace {

using platform::DialogScript;
using test::readFile;
using test::TempDir;
using test::writeFile;

// Resolves symlinks so expected paths compare equal to resolved ones, such as the pwd a started
// script prints; when realpath fails, for instance on a missing file, the path comes back
// unchanged.
std::string realPath(const std::string& path)
{
    char resolved[4096];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// The default 0755 makes the file executable; tests pass 0644 to take the execute bits away.
void writeProgram(const std::string& path, const std::string& content, mode_t mode = 0755)
{
    writeFile(path, content);
    ::chmod(path.c_str(), mode);
}

// A started program writes its findings once it has run; it runs detached,
// so the test waits for the file to appear.
std::optional<std::string> awaitFile(const std::string& path)
{
    // Polls every 10 ms, up to 3000 times, about 30 seconds. The scripts write to a ".part" file
    // and rename it, so once the name exists its content is complete.
    for (int i = 0; i < 3000; ++i) {
        if (test::fileExists(path))
            return readFile(path);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

// A started program that ends at once is seen to end.
bool awaitEnd(const platform::StartedProgram& started)
{
    // Same 30-second bound as awaitFile; ended() is asked once more after the loop, so the result
    // is the state at the end, not the loop count.
    for (int i = 0; i < 3000 && !started.ended(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return started.ended();
}

// Writes its working folder, its process id and its session id to the file
// named by its first parameter.
const char* const reportingScript = "#!/bin/sh\n"
                                    "sid=$(awk '{print $6}' /proc/$$/stat)\n"
                                    "printf '%s\\n%s %s\\n' \"$(pwd)\" \"$$\" \"$sid\" > \"$1.part\"\n"
                                    "mv \"$1.part\" \"$1\"\n";

// Each test runs with a fresh temporary folder as the current folder and may replace PATH; SetUp
// records both and TearDown puts them back, so tests do not leak into one another.
class Launcher : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An assertion in SetUp aborts the test before anything has changed, so TearDown never
        // returns to an unrecorded folder.
        ASSERT_TRUE(currentFolder(m_previousFolder));
        ASSERT_TRUE(setCurrentFolder(m_dir.path()));
        const char* path = std::getenv("PATH");
        // An unset PATH is recorded as empty, so TearDown then sets PATH to an empty string rather
        // than unsetting it.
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
        // The script records the boxes shown during the call, so their count and look can be
        // checked here.
        DialogScript script;
        EXPECT_FALSE(FileExecute(file, parameters, directory, 1));
        EXPECT_EQ(script.shown().size(), 1u);
        // On a wrong count an empty text comes back, so the caller's comparison fails as well
        // instead of reading a box that is not there.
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
        // Shares the "bin" folder with WineLauncher; mkdir failing on a second call because the
        // folder exists is harmless. With nullopt, PATH still holds only bin, so no xdg-open can
        // be found at all.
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

// Each refusal keeps its number, and launched() is true only above 32, so Ok (33) counts as
// started while DllNotFound (32) and every lower number count as refusals.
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
        // Only AccessDenied and BadFormat put the file name into their text; DllNotFound, Ok and
        // the unnamed value 1 give an empty text.
        EXPECT_EQ(launchRefusalText(c.result, QStringLiteral("/opt/Orvel32")), QString::fromUtf8(c.text)) << c.number;
    }
}

TEST_F(Launcher, NamesAMissingFileAndTheCurrentFolderAsTheUserReadsThem)
{
    // The umlaut checks that the name reaches the text as characters, converted from UTF-8, and
    // the folder is the resolved temporary folder.
    EXPECT_EQ(refusal("Wörterbuch"), QStringLiteral("Wörterbuch not found here (") +
                                         QString::fromStdString(realPath(m_dir.path())) + QStringLiteral(")"));
}

TEST_F(Launcher, RefusesAPathThroughAFileOrIntoAMissingFolder)
{
    // plain.txt is a file, so nothing can exist beneath it; the second call names a real program
    // but a missing working folder. Both give the PathNotFound text.
    writeFile(m_dir.file("plain.txt"), "text");
    writeProgram(m_dir.file("tool"), reportingScript);
    EXPECT_EQ(refusal(m_dir.file("plain.txt/tool")), QStringLiteral("Path not found"));
    EXPECT_EQ(refusal(m_dir.file("tool"), "out", m_dir.file("missing")), QStringLiteral("Path not found"));
}

TEST_F(Launcher, RefusesAProgramWithoutExecuteRights)
{
    const std::string file = m_dir.file("Orvel32.exe");
    // Mode 0644: a readable script without execute bits gives the AccessDenied text, naming the
    // full path.
    writeProgram(file, reportingScript, 0644);
    EXPECT_EQ(refusal(file), QStringLiteral("The operating system denied access to ") + QString::fromStdString(file));
}

TEST_F(Launcher, RefusesAProgramOfNoKnownFormat)
{
    const std::string file = m_dir.file("garbage");
    // Executable, but its content is no script and no program the system can run.
    writeProgram(file, "\x01\x02 not a program\n");
    EXPECT_EQ(refusal(file), QString::fromStdString(file) + QStringLiteral(" is an invalid or damaged EXE file"));
}

TEST_F(Launcher, RefusesAProgramOpenForWriting)
{
    const std::string file = m_dir.file("busy");
    writeProgram(file, reportingScript);
    // Linux refuses to execute a file that is open for writing, and the launcher words that as a
    // sharing violation; O_CLOEXEC keeps the descriptor out of any child that is started.
    const int writer = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(refusal(file, "out"), QStringLiteral("A sharing violation occurred."));
    ::close(writer);
}

TEST_F(Launcher, RefusesADocumentWhenNoProgramOpensIt)
{
    writeFile(m_dir.file("notes.txt"), "text");
    const QString noProgram = QStringLiteral("There is no application associated with the given filename extension.");
    // First no xdg-open on PATH at all, then one that exits with a failure code; both count as no
    // program for the document.
    fakeOpener(std::nullopt);
    EXPECT_EQ(refusal(m_dir.file("notes.txt")), noProgram);
    fakeOpener("#!/bin/sh\nexit 3\n");
    EXPECT_EQ(refusal(m_dir.file("notes.txt")), noProgram);
}

TEST_F(Launcher, OpensADocumentWithTheDesktopsOpener)
{
    writeFile(m_dir.file("notes.txt"), "text");
    fakeOpener("#!/bin/sh\nprintf '%s' \"$1\" > \"${0%/*}/opened\"\n");
    // A relative name: the opener is expected to receive it made absolute against the resolved
    // current folder.
    expectStarted("notes.txt", "");
    EXPECT_EQ(readFile(m_dir.file("bin/opened")), realPath(m_dir.path()) + "/notes.txt");
}

TEST_F(Launcher, OpensADocumentThatMerelyHasAnExecuteBit)
{
    // Plain text with mode 0755: the execute bit alone does not make it a program, so it still
    // goes to the opener, and the path arrives as given.
    writeProgram(m_dir.file("notes.txt"), "plain text\n");
    fakeOpener("#!/bin/sh\nprintf '%s' \"$1\" > \"${0%/*}/opened\"\n");
    expectStarted(m_dir.file("notes.txt"), "");
    EXPECT_EQ(readFile(m_dir.file("bin/opened")), m_dir.file("notes.txt"));
}

TEST_F(Launcher, StartsAProgramDetachedInTheGivenFolder)
{
    writeProgram(m_dir.file("report"), reportingScript);
    ::mkdir(m_dir.file("work").c_str(), 0755);
    // The parameter names the output file and the third argument the working folder.
    expectStarted(m_dir.file("report"), m_dir.file("out"), m_dir.file("work"));
    const std::optional<std::string> report = awaitFile(m_dir.file("out"));
    ASSERT_TRUE(report);
    // The report holds the working folder on its first line and "pid sid" on its second.
    const size_t lineEnd = report->find('\n');
    EXPECT_EQ(report->substr(0, lineEnd), realPath(m_dir.file("work")));
    // In a session of its own: its process id is its session id.
    int pid = 0;
    int sid = -1;
    ASSERT_EQ(std::sscanf(report->c_str() + lineEnd + 1, "%d %d", &pid, &sid), 2);
    // Equal ids mean the program leads a session of its own, so it is detached from the test's
    // session.
    EXPECT_EQ(pid, sid);
}

TEST_F(Launcher, StartsTheExeFileForANameWithoutExtension)
{
    writeProgram(m_dir.file("Orvel32.exe"), reportingScript);
    // No file named Orvel32 exists; only Orvel32.exe, which the launcher must find and start.
    expectStarted(m_dir.file("Orvel32"), m_dir.file("out"));
    EXPECT_TRUE(awaitFile(m_dir.file("out")));
}

TEST_F(Launcher, StartsTheFileOfALongPathWhole)
{
    const std::string folder = m_dir.file(std::string(40, 'd'));
    ::mkdir(folder.c_str(), 0755);
    const std::string file = folder + "/a-program-with-a-rather-long-name-" + std::string(30, 'n');
    // Keeps the path over 80 characters, so a cut at 79 falls inside the file name.
    ASSERT_GT(file.size(), 80u);
    // A program at the first 79 characters of the path: the wrong one.
    const std::string cut = file.substr(0, 79);
    // A cut that ends at the folder or its slash cannot be a file inside the folder, so the decoy
    // could not be made.
    if (cut.size() <= folder.size() + 1)
        GTEST_SKIP() << "temporary folder name too long for this test";
    // The decoy at the truncated path writes "wrong", which shows up only if the launcher cut the
    // path short.
    writeProgram(cut, "#!/bin/sh\necho wrong > \"$1.part\"; mv \"$1.part\" \"$1\"\n");
    writeProgram(file, "#!/bin/sh\necho right > \"$1.part\"; mv \"$1.part\" \"$1\"\n");
    expectStarted(file, m_dir.file("out"));
    const std::optional<std::string> report = awaitFile(m_dir.file("out"));
    ASSERT_TRUE(report);
    // echo adds the line break.
    EXPECT_EQ(*report, "right\n");
}

// The smallest file that passes for a Windows program: "MZ", the offset of
// the PE header at 0x3C, and "PE\0\0" there.
std::string windowsProgram(std::uint32_t headerAt = 0x40, const std::string& header = std::string("PE\0\0", 4))
{
    // 0x40 bytes reach past the four-byte header offset stored at 0x3C.
    std::string bytes(0x40, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    for (int i = 0; i < 4; ++i)
        bytes[0x3C + i] = static_cast<char>(headerAt >> (8 * i) & 0xFF);
    // Pads with zeros up to an offset past 0x40, so the header lands exactly there; for the
    // default, 0x40 + 4 + 16 gives 84 bytes.
    if (headerAt >= bytes.size())
        bytes.resize(headerAt, '\0');
    return bytes.substr(0, headerAt) + header + std::string(16, '\0');
}

// Windows programs are started through the `wine` on PATH: a script that
// writes the program it was given and the WINEPREFIX it saw.
class WineLauncher : public Launcher {
protected:
    void SetUp() override
    {
        Launcher::SetUp();
        const char* prefix = std::getenv("WINEPREFIX");
        // Tells unset from empty, so TearDown restores WINEPREFIX exactly as it was.
        m_previousPrefix = prefix ? std::optional<std::string>(prefix) : std::nullopt;
        const std::string bin = m_dir.file("bin");
        ::mkdir(bin.c_str(), 0755);
        // Writes "arguments|WINEPREFIX or unset|folder" to "ran" beside itself; mv is named by its
        // full path because PATH holds only bin.
        writeProgram(bin + "/wine",
                     "#!/bin/sh\n"
                     "printf '%s|%s|%s\\n' \"$*\" \"${WINEPREFIX-unset}\" \"$(pwd)\" > \"${0%/*}/ran.part\"\n"
                     "/bin/mv \"${0%/*}/ran.part\" \"${0%/*}/ran\"\n");
        ::setenv("PATH", bin.c_str(), 1);
    }
    void TearDown() override
    {
        if (m_previousPrefix)
            ::setenv("WINEPREFIX", m_previousPrefix->c_str(), 1);
        else
            ::unsetenv("WINEPREFIX");
        // WINEPREFIX is put back first, then the base restores PATH and the current folder.
        Launcher::TearDown();
    }

    // What the fake Wine was started with: "arguments|WINEPREFIX|folder".
    std::optional<std::string> wineRan() { return awaitFile(m_dir.file("bin/ran")); }

    std::optional<std::string> m_previousPrefix;
};

TEST(WindowsProgram, IsKnownByItsHeaders)
{
    TempDir dir;
    struct Case {
        const char* what;
        std::string content;
        bool windows;
    };
    const Case cases[] = {
        {"MZ and PE", windowsProgram(), true},
        {"PE header further on", windowsProgram(0x80), true},
        {"PE header at the very end", windowsProgram(0x200).substr(0, 0x204), true},
        {"no PE header", windowsProgram(0x40, "NE\0\0"), false},
        {"PE header cut off", windowsProgram(0x40).substr(0, 0x42), false},
        {"PE header offset beyond the end", windowsProgram(0x40).substr(0, 0x40), false},
        {"huge PE header offset", std::string(windowsProgram()).replace(0x3C, 4, "\xF0\xFF\xFF\xFF"), false},
        {"no MZ", "ZM" + windowsProgram().substr(2), false},
        {"a script", "#!/bin/sh\n", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        writeFile(dir.file("program"), c.content);
        EXPECT_EQ(platform::isWindowsProgram(dir.file("program")), c.windows) << c.what;
    }
    // A missing file and a folder are not Windows programs either.
    EXPECT_FALSE(platform::isWindowsProgram(dir.file("missing")));
    EXPECT_FALSE(platform::isWindowsProgram(dir.path()));
}

TEST_F(WineLauncher, StartsAWindowsProgramThroughWineWithOrWithoutTheExecuteBit)
{
    const std::string program = m_dir.file("Orvel32.exe");
    ::unsetenv("WINEPREFIX");
    // A Windows program goes to wine whether or not it carries execute bits; mkdir failing in the
    // second round because work exists is harmless.
    for (const mode_t mode : {0755, 0644}) {
        SCOPED_TRACE(mode);
        writeProgram(program, windowsProgram(), mode);
        ::mkdir(m_dir.file("work").c_str(), 0755);
        platform::StartedProgram started;
        DialogScript script;
        // The name lacks ".exe"; the two spaces in "a  b" split into the words a and b, which the
        // fake wine's $* joins with one space.
        EXPECT_TRUE(FileExecute(m_dir.file("Orvel32"), "a  b", m_dir.file("work"), 1, &started));
        EXPECT_TRUE(script.shown().empty());
        EXPECT_EQ(wineRan(), program + " a b|unset|" + realPath(m_dir.file("work")) + "\n");
        EXPECT_TRUE(started.throughWine);
        // ended must be set before awaitEnd calls it.
        ASSERT_TRUE(started.ended);
        // ran is removed afterwards, so the next round waits for a fresh file.
        EXPECT_TRUE(awaitEnd(started)) << "the fake Wine ends at once";
        ::unlink(m_dir.file("bin/ran").c_str());
    }
}

// A prefix is a folder holding both a drive_c folder and a system.reg file; the nearest one above
// the program wins and goes to wine as its WINEPREFIX. Without one, wine gets our own WINEPREFIX,
// or none.
TEST_F(WineLauncher, NamesTheWinePrefixThatHoldsTheProgram)
{
    struct Case {
        const char* what;
        std::vector<std::string> made; // folders, and files where the name ends in ".reg"
        std::string programFolder;
        const char* environment; // our WINEPREFIX, nullptr for none
        const char* prefix;      // the prefix found, nullptr for none
    };
    const std::vector<std::string> prefix = {"wine", "wine/drive_c", "wine/system.reg", "wine/drive_c/Orvel"};
    const Case cases[] = {
        {"in a prefix", prefix, "wine/drive_c/Orvel", nullptr, "wine"},
        {"in a prefix, ours replaced", prefix, "wine/drive_c/Orvel", "/elsewhere", "wine"},
        {"the nearest prefix",
         {"outer", "outer/drive_c", "outer/system.reg", "outer/drive_c/inner", "outer/drive_c/inner/drive_c",
          "outer/drive_c/inner/system.reg"},
         "outer/drive_c/inner/drive_c",
         nullptr,
         "outer/drive_c/inner"},
        {"no system.reg", {"half", "half/drive_c", "half/drive_c/Orvel"}, "half/drive_c/Orvel", nullptr, nullptr},
        {"no drive_c folder", {"half", "half/system.reg"}, "half", "/elsewhere", nullptr},
        {"no prefix, ours kept", {"plain"}, "plain", "/elsewhere", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // Names ending in ".reg" become empty files and all others folders; parents come before
        // children in each list, so every mkdir finds its parent.
        for (const std::string& made : c.made) {
            if (made.ends_with(".reg"))
                writeFile(dir.file(made), "");
            else
                ::mkdir(dir.file(made).c_str(), 0755);
        }
        if (c.environment)
            ::setenv("WINEPREFIX", c.environment, 1);
        else
            ::unsetenv("WINEPREFIX");
        const std::string program = dir.file(c.programFolder + "/Orvel32.exe");
        writeProgram(program, windowsProgram());

        expectStarted(program, "");
        const std::optional<std::string> ran = wineRan();
        ASSERT_TRUE(ran);
        // For example "in a prefix" expects the resolved temporary folder plus "/wine", and "no
        // prefix, ours kept" expects "/elsewhere".
        const std::string expected =
            c.prefix ? realPath(dir.path()) + "/" + c.prefix : std::string(c.environment ? c.environment : "unset");
        // Compares up to the last '|', leaving out the working folder.
        EXPECT_EQ(ran->substr(0, ran->rfind('|')), program + "|" + expected);
        const char* own = std::getenv("WINEPREFIX");
        EXPECT_EQ(std::string(own ? own : "unset"), std::string(c.environment ? c.environment : "unset"))
            << "our own environment stays as it was";
        ::unlink(m_dir.file("bin/ran").c_str());
    }
}

TEST_F(WineLauncher, WithoutWineAWindowsProgramHasNoApplication)
{
    writeProgram(m_dir.file("Orvel32.exe"), windowsProgram());
    ::setenv("PATH", m_dir.file("nowhere").c_str(), 1);
    EXPECT_EQ(refusal(m_dir.file("Orvel32")),
              QStringLiteral("There is no application associated with the given filename extension."));
}

TEST_F(WineLauncher, AProgramStartedDirectlyIsNotOneOfWine)
{
    writeProgram(m_dir.file("tool"), "#!/bin/sh\n");
    platform::StartedProgram started;
    // A shell script is started directly, so the fake wine must not run.
    EXPECT_EQ(platform::launch(m_dir.file("tool"), "", "", 1, &started), platform::LaunchResult::Ok);
    EXPECT_FALSE(started.throughWine);
    ASSERT_TRUE(started.ended);
    EXPECT_TRUE(awaitEnd(started));
    // Checked only after the program has ended, since a run through wine would have written ran
    // before ending.
    EXPECT_FALSE(test::fileExists(m_dir.file("bin/ran")));
}

} // namespace
} // namespace lexido
