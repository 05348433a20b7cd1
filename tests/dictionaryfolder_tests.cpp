// Where the dictionaries live: installed or portable copy, the settings file
// of an installed copy, the search for the host editor's folders in the Wine
// prefixes, the user's own folder, and the --folder option.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/fileio.h"
#include "operations/dictionaryfolder.h"
#include "testsupport.h"

namespace lexido::test {
namespace {

// Makes each folder along the slash-separated path in turn below root: "usr/share/lexido" makes
// root/usr, then root/usr/share, then root/usr/share/lexido. A failing ASSERT_TRUE returns only
// from this helper, so the calling test goes on but is marked failed.
void makeFolders(const std::string& root, const std::string& relative)
{
    std::string path = root;
    std::size_t start = 0;
    while (start < relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        path += '/';
        path.append(relative, start, end - start);
        ASSERT_TRUE(makeFolder(path)) << path;
        // Stepping past the slash ends the loop once end reached the string's size, because start
        // then exceeds it.
        start = end + 1;
    }
}

// An executable counts as installed only when its own folder is the bin folder. That folder may be
// reached directly, through the /bin link or by a ".." step, and either spelling of the name
// counts. Every other placement is portable, including a folder named bin outside the install, an
// empty bin folder and a bare relative name.
TEST(CopyKind, OnlyAnExecutableInTheInstallBinFolderIsAnInstalledCopy)
{
    TempDir dir;
    makeFolders(dir.path(), "usr/bin");
    makeFolders(dir.path(), "usr/share/lexido");
    makeFolders(dir.path(), "home/Lexido/bin");
    // /bin as a link to /usr/bin, as on a merged /usr.
    ASSERT_EQ(::symlink((dir.path() + "/usr/bin").c_str(), (dir.path() + "/bin").c_str()), 0);
    const std::string usrBin = dir.path() + "/usr/bin";

    struct Case {
        std::string executable;
        std::string binDir;
        CopyKind kind;
    };
    const Case cases[] = {
        {usrBin + "/lexido", usrBin, CopyKind::Installed},
        {usrBin + "/Lexido", usrBin + "/", CopyKind::Installed},
        {dir.path() + "/bin/lexido", usrBin, CopyKind::Installed},
        {usrBin + "/../bin/lexido", usrBin, CopyKind::Installed},
        {dir.path() + "/usr/share/lexido/Lexido", usrBin, CopyKind::Portable},
        {dir.path() + "/usr/lexido", usrBin, CopyKind::Portable},
        {dir.path() + "/home/Lexido/Lexido", usrBin, CopyKind::Portable},
        {dir.path() + "/home/Lexido/bin/Lexido", usrBin, CopyKind::Portable},
        {usrBin + "/lexido", "", CopyKind::Portable},
        {"lexido", usrBin, CopyKind::Portable},
    };
    for (const Case& c : cases)
        EXPECT_EQ(copyKindOf(c.executable, c.binDir), c.kind) << c.executable << " with bin folder " << c.binDir;
}

// The fields are used in order as home, the settings base, the data base and the Wine prefix. The
// settings file and the own folder sit in a lexido folder below their bases, or below home's
// .config and .local/share when a base is empty or relative. The own folder always ends in a
// slash.
TEST(FolderEnvironmentPaths, SettingsAndOwnFolderFollowTheXdgFoldersOrTheirDefaults)
{
    struct Case {
        FolderEnvironment environment;
        std::string settings;
        std::string ownFolder;
    };
    const Case cases[] = {
        {{"/home/u", "", "", ""}, "/home/u/.config/lexido/lexido.conf", "/home/u/.local/share/lexido/"},
        {{"/home/u/", "/cfg/", "/data", ""}, "/cfg/lexido/lexido.conf", "/data/lexido/"},
        // A relative value is not a base folder: the default applies.
        {{"/home/u", "cfg", "data", ""}, "/home/u/.config/lexido/lexido.conf", "/home/u/.local/share/lexido/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(settingsFilePath(c.environment), c.settings);
        EXPECT_EQ(userDictionaryFolder(c.environment), c.ownFolder);
    }
}

// Each folder is written and read back. The read result's error member testing true is taken as a
// clean read, and damaged must stay false. A folder without a trailing slash reads back with one
// added.
TEST(FolderSettings, AFolderWrittenIsReadBackByteForByte)
{
    TempDir dir;
    // The settings' folders do not exist yet.
    const std::string settings = dir.path() + "/config/lexido/lexido.conf";
    const std::string folders[] = {
        "/home/u/.wine/drive_c/Orvel/",
        "/home/u/W\xf6rter/",          // Latin-1 bytes, not UTF-8
        "/home/u/a\\b\nc\rd/",         // escapes
        "/home/u/no slash at the end", // given a trailing slash
        "/home/u/=#key=value",
    };
    for (const std::string& folder : folders) {
        ASSERT_TRUE(writeFolderSettings(settings, folder)) << folder;
        const FolderSettings read = readFolderSettings(settings);
        EXPECT_TRUE(read.error);
        EXPECT_FALSE(read.damaged);
        const std::string expected = folder.back() == '/' ? folder : folder + "/";
        EXPECT_EQ(read.folder, expected);
    }
    // Replaced whole: no temporary file is left beside it.
    EXPECT_EQ(listFolder(dir.path() + "/config/lexido"), std::vector<std::string>{"lexido.conf"});
}

// A missing file gives no folder without being damaged, while any content that yields no absolute
// folder is damaged. CRLF line ends, comment lines and other keys are accepted, and of repeated
// folder keys the last one counts. rememberedFolder gives "" in every case because no folder named
// here exists.
TEST(FolderSettings, MissingOrDamagedSettingsGiveNoFolder)
{
    TempDir dir;
    const std::string settings = dir.file("lexido.conf");
    struct Case {
        const char* name;
        std::optional<std::string> content; // nullopt: no file
        std::string folder;
        bool damaged;
    };
    const Case cases[] = {
        {"missing", std::nullopt, "", false},
        {"empty", std::string(), "", true},
        {"no folder key", std::string("colour=blue\n"), "", true},
        {"relative folder", std::string("folder=dicts\n"), "", true},
        {"empty folder", std::string("folder=\n"), "", true},
        {"unknown escape", std::string("folder=/a\\q/\n"), "", true},
        {"lone backslash", std::string("folder=/a\\"), "", true},
        {"NUL byte", std::string("folder=/a\0b/\n", 12), "", true},
        {"binary junk", std::string("\x89PNG\r\n\x1a\n\0\0", 10), "", true},
        {"too large", std::string(128 * 1024, 'x'), "", true},
        {"written by hand", std::string("# mine\r\nother=1\r\nfolder=/d\r\n"), "/d/", false},
        {"last one counts", std::string("folder=/a/\nfolder=/b/\n"), "/b/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(settings.c_str());
        if (c.content)
            writeFile(settings, *c.content);
        const FolderSettings read = readFolderSettings(settings);
        EXPECT_EQ(read.folder, c.folder);
        EXPECT_EQ(read.damaged, c.damaged);
        EXPECT_EQ(rememberedFolder(settings), "") << "none of these folders exists";
    }
    const FolderSettings missing = readFolderSettings(dir.file("none.conf"));
    // The error of a missing file carries ENOENT.
    EXPECT_EQ(missing.error.error, ENOENT);
}

// rememberedFolder gives the stored folder only while it exists as a folder, so a removed folder
// or a plain file in its place gives "".
TEST(FolderSettings, AFolderThatIsGoneIsNotRemembered)
{
    TempDir dir;
    const std::string settings = dir.file("lexido.conf");
    const std::string folder = dir.path() + "/dicts/";
    ASSERT_TRUE(makeFolder(folder));
    ASSERT_TRUE(writeFolderSettings(settings, folder));
    EXPECT_EQ(rememberedFolder(settings), folder);

    ASSERT_TRUE(removeFolder(folder));
    EXPECT_EQ(rememberedFolder(settings), "");
    // A file where the folder was is no folder either.
    writeFile(dir.path() + "/dicts", "x");
    EXPECT_EQ(rememberedFolder(settings), "");
}

// Only rename is swapped for one that fails with ENOSPC. The write must report that error and
// leave the earlier file and no other file in the folder.
TEST(FolderSettings, AFailedWriteLeavesTheOldSettings)
{
    TempDir dir;
    const std::string settings = dir.file("lexido.conf");
    ASSERT_TRUE(writeFolderSettings(settings, "/old/"));
    {
        FileOps failingRename = systemFileOps();
        // errno is set before returning -1, because the write's reported error is checked against
        // ENOSPC.
        failingRename.rename = [](const char*, const char*) {
            errno = ENOSPC;
            return -1;
        };
        // The failing operations apply only until the end of this block, so the reads below use
        // the real ones.
        const ScopedFileOps scoped(failingRename);
        EXPECT_EQ(writeFolderSettings(settings, "/new/").error, ENOSPC);
    }
    EXPECT_EQ(readFolderSettings(settings).folder, "/old/");
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"lexido.conf"});
}

// Builds a tree of files below one temporary folder, which is removed with the fixture.
class HostEditorSearch : public ::testing::Test {
protected:
    // A file at `relative` below the temporary folder, its folders made.
    void place(const std::string& relative)
    {
        // A path with no slash places the file straight in the temporary folder, with no folders
        // to make.
        const std::size_t slash = relative.find_last_of('/');
        if (slash != std::string::npos)
            makeFolders(m_dir.path(), relative.substr(0, slash));
        // Every placed file gets the same short content, so only its name and place can decide
        // whether it is found.
        writeFile(m_dir.path() + "/" + relative, "MZ");
    }
    std::string at(const std::string& relative) const { return m_dir.path() + "/" + relative; }

    TempDir m_dir;
};

// Only the exact name Orvel32.exe counts, at drive_c itself or up to three folders below it. Only
// ~/.wine and the prefix given by the fourth field are searched, and links are not followed. Each
// hit is the folder holding the editor, ending in a slash, and the results come in sorted order. A
// WINEPREFIX naming ~/.wine is searched once, a relative one is ignored, and a home without
// prefixes gives an empty list.
TEST_F(HostEditorSearch, FindsTheEditorAtMostThreeLevelsBelowDriveCOfBothPrefixes)
{
    place("home/.wine/drive_c/Orvel32.exe");                     // level 0
    place("home/.wine/drive_c/Program Files/Orvel/Orvel32.exe"); // level 2
    place("home/.wine/drive_c/a/b/c/Orvel32.exe");               // level 3
    place("home/.wine/drive_c/a/b/c/d/Orvel32.exe");             // level 4: too deep
    place("home/.wine/drive_c/other/orvel32.exe");               // another name
    place("home/.wine/Orvel32.exe");                             // not below drive_c
    place("home/Orvel/Orvel32.exe");                             // not in a prefix
    place("home/.wine-other/drive_c/Orvel/Orvel32.exe");         // a prefix not named
    place("prefix/drive_c/Games/Orvel/Orvel32.exe");             // $WINEPREFIX
    // The users/u folders must exist so the link can be made inside them.
    makeFolders(m_dir.path(), "prefix/drive_c/users/u");
    // A prefix links the user's own folders into drive_c: not followed.
    ASSERT_EQ(::symlink(at("home/Orvel").c_str(), at("prefix/drive_c/users/u/Desktop").c_str()), 0);

    struct Case {
        const char* name;
        std::string winePrefix;
        std::vector<std::string> found;
    };
    const std::vector<std::string> inHome = {at("home/.wine/drive_c/"), at("home/.wine/drive_c/Program Files/Orvel/"),
                                             at("home/.wine/drive_c/a/b/c/")};
    std::vector<std::string> inBoth = inHome;
    inBoth.push_back(at("prefix/drive_c/Games/Orvel/"));
    // The expected list is sorted because the search returns its folders sorted.
    std::sort(inBoth.begin(), inBoth.end());
    const Case cases[] = {
        {"~/.wine alone", "", inHome},
        {"both prefixes", at("prefix"), inBoth},
        {"WINEPREFIX naming ~/.wine", at("home/.wine/"), inHome},
        {"WINEPREFIX relative", "prefix", inHome},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(findHostEditorFolders({at("home"), "", "", c.winePrefix}), c.found);
    }
    EXPECT_EQ(findHostEditorFolders({at("nobody"), "", "", ""}), std::vector<std::string>{});
}

// The own folder is made with its missing parents, and the sample is copied into it only when no
// file of that name is there yet. A missing sample is no error. A plain file on the path fails
// with ENOTDIR.
TEST(UserDictionaryFolder, IsMadeWithTheSampleCopiedAndAKeptSampleStays)
{
    TempDir dir;
    const std::string sample = dir.file("Sample.OVD");
    writeFile(sample, "sample bytes");
    const std::string own = dir.path() + "/data/lexido/";

    ASSERT_TRUE(prepareUserDictionaryFolder(own, sample));
    EXPECT_EQ(readFile(own + "Sample.OVD"), "sample bytes");

    // The user's own sample, changed since, is not replaced.
    writeFile(own + "Sample.OVD", "edited");
    ASSERT_TRUE(prepareUserDictionaryFolder(own, sample));
    EXPECT_EQ(readFile(own + "Sample.OVD"), "edited");

    // Without a sample to copy, the folder is still made.
    const std::string other = dir.path() + "/other/";
    ASSERT_TRUE(prepareUserDictionaryFolder(other, dir.file("none.OVD")));
    EXPECT_EQ(listFolder(other), std::vector<std::string>{});

    // A file where the folder should be.
    writeFile(dir.file("plain"), "x");
    EXPECT_EQ(prepareUserDictionaryFolder(dir.file("plain") + "/lexido/", sample).error, ENOTDIR);
}

// The option is removed wherever it stands, in both the separate and the "=" form, and the last
// one wins. Its value is kept as given, relative or not. A flag with no value, or with an empty
// one, sets missingValue and is removed without a folder. Other arguments keep their order, and an
// option with a longer name is left alone.
TEST(FolderOption, IsTakenOutOfTheCommandLine)
{
    using Args = std::vector<std::string>;
    struct Case {
        Args given;
        std::optional<std::string> folder;
        Args rest;
        bool missingValue;
    };
    const Case cases[] = {
        {{"Lexido"}, std::nullopt, {"Lexido"}, false},
        {{"Lexido", "--folder", "/d", "English.OVD"}, "/d", {"Lexido", "English.OVD"}, false},
        {{"Lexido", "My", "Words.OVD", "--folder", "dicts"}, "dicts", {"Lexido", "My", "Words.OVD"}, false},
        {{"Lexido", "--folder=/a b", "x.OVD"}, "/a b", {"Lexido", "x.OVD"}, false},
        {{"Lexido", "--folder", "/a", "--folder", "/b"}, "/b", {"Lexido"}, false},
        {{"Lexido", "x.OVD", "--folder"}, std::nullopt, {"Lexido", "x.OVD"}, true},
        {{"Lexido", "--folder="}, std::nullopt, {"Lexido"}, true},
        {{"Lexido", "--folders", "x"}, std::nullopt, {"Lexido", "--folders", "x"}, false},
    };
    for (const Case& c : cases) {
        const FolderOption option = takeFolderOption(c.given);
        EXPECT_EQ(option.folder, c.folder);
        EXPECT_EQ(option.arguments, c.rest);
        EXPECT_EQ(option.missingValue, c.missingValue);
    }
}

// An absolute folder is kept and a relative one is joined to the current folder. Either way the
// result ends in exactly one slash, and an empty folder gives the current one.
TEST(FolderOption, ARelativeFolderIsTakenFromTheCurrentOne)
{
    EXPECT_EQ(absoluteFolder("/d", "/cwd"), "/d/");
    EXPECT_EQ(absoluteFolder("/d/", "/cwd"), "/d/");
    EXPECT_EQ(absoluteFolder("d/e", "/cwd/"), "/cwd/d/e/");
    EXPECT_EQ(absoluteFolder("", "/cwd"), "/cwd/");
}

} // namespace
} // namespace lexido::test
