// The kept versions of a dictionary: every write of the document keeps the
// file it replaces, the newest ten stay, and any of them (also of a deleted
// dictionary) can be put back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "base/fileio.h"
#include "base/localetext.h"
#include "codec/packedfile.h"
#include "operations/dictionary.h"
#include "operations/history.h"
#include "testsupport.h"

namespace lexido::test {
namespace {

// Fixture for the history tests: each test gets its own TempDir, and one decode buffer of
// kDecodeBufferSize bytes that every load in that test reuses.
class HistoryTest : public ::testing::Test {
protected:
    // Each test starts with the en_US collation locale set.
    void SetUp() override { setCollationLocale("en_US"); }

    std::string path(const std::string& name) const { return m_dir.file(name); }

    void writeDictionary(const std::string& name, const std::vector<std::string>& lemmata)
    {
        // ASSERT_TRUE in a void helper returns only from the helper: a failed pack is recorded as
        // a fatal failure, but the calling test keeps running.
        ASSERT_TRUE(packTextFile(path(name), wordList(lemmata)));
    }

    LoadResult load(Dictionary& dictionary, const std::string& name)
    {
        // Every load goes through the fixture's shared buffer.
        return dictionary.load(path(name), m_buffer.data(), m_buffer.size());
    }

    std::vector<DictionaryVersion> versions(const std::string& name)
    {
        std::vector<DictionaryVersion> out;
        // A failed listing is counted as a test failure but does not stop the test, so callers
        // then compare an empty or partial list.
        EXPECT_TRUE(listVersions(path(name), out));
        return out;
    }

    // The bytes of every kept version, newest first.
    std::vector<std::string> versionBytes(const std::string& name)
    {
        std::vector<std::string> out;
        for (const DictionaryVersion& version : versions(name))
            out.push_back(readFile(version.path));
        return out;
    }

    // Gives the inode number of a file, which tells a hard link (same inode as the replaced
    // dictionary) from a copy; a failed stat leaves the zeroed struct, giving 0.
    static ino_t inodeOf(const std::string& file)
    {
        struct stat info {};
        ::stat(file.c_str(), &info);
        return info.st_ino;
    }

    TempDir m_dir;
    std::vector<char> m_buffer = std::vector<char>(kDecodeBufferSize);
    MessageRecorder m_messages;
};

// Each of the three writes that replace the dictionary file (a save after an add, a merge, and a
// create with ReplaceExisting) must keep exactly the bytes it replaced as the only version.
TEST_F(HistoryTest, EveryWriteOfTheDocumentKeepsTheFileItReplaces)
{
    struct Case {
        const char* name;
        // Writes, giving how keeping the replaced version went; nullopt when
        // the write failed.
        std::function<std::optional<IoResult>(Dictionary&, const std::string&)> write;
    };
    // Turns a write's result into its keptVersion when the write succeeded, and into nullopt when
    // it failed, so a failed write trips the ASSERT below instead of passing for a failed keep.
    auto kept = [](const auto& result) { return result ? std::optional<IoResult>(result.keptVersion) : std::nullopt; };
    const Case cases[] = {
        {"save", [&](Dictionary& d, const std::string&) { return d.add("beta") ? kept(d.save()) : std::nullopt; }},
        {"merge", [&](Dictionary& d, const std::string&) { return kept(d.merge("beta", MergeOptions{})); }},
        {"create over it",
         [&](Dictionary& d, const std::string& file) { return kept(d.create(file, CreateMode::ReplaceExisting)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeDictionary("W.OVD", {"alpha"});
        // Clears whatever history an earlier case left, because the last check expects exactly one
        // version.
        ASSERT_TRUE(clearHistory(path("W.OVD")));
        const std::string before = readFile(path("W.OVD"));
        Dictionary dictionary;
        ASSERT_TRUE(load(dictionary, "W.OVD"));
        const std::optional<IoResult> keptVersion = c.write(dictionary, path("W.OVD"));
        ASSERT_TRUE(keptVersion);
        EXPECT_TRUE(*keptVersion);
        // The file must really change; only then does a version equal to `before` prove that it is
        // the old file and not the new one.
        EXPECT_NE(readFile(path("W.OVD")), before);
        EXPECT_EQ(versionBytes("W.OVD"), std::vector<std::string>{before});
    }
}

TEST_F(HistoryTest, VersionsAreNamedByTheirUtcTimeAndHiddenBesideTheDictionary)
{
    writeDictionary("W.OVD", {"alpha"});
    ASSERT_TRUE(keepVersion(path("W.OVD")));
    const std::vector<DictionaryVersion> kept = versions("W.OVD");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0].path.starts_with(m_dir.path() + "/.lexido/W.OVD/history/")) << kept[0].path;
    const std::string name = kept[0].path.substr(kept[0].path.rfind('/') + 1);
    // The name is compared by its shape, since the time inside it differs from run to run; only
    // the trailing number is fixed.
    EXPECT_EQ(digitShape(name), "99999999-999999-9.OVD") << name;
    EXPECT_TRUE(name.ends_with("-1.OVD")) << name;
    const std::int64_t now = std::time(nullptr);
    // The time must fall within the last hour, so a local-time offset of an hour or more fails the
    // check.
    EXPECT_LE(kept[0].replacedAt, now);
    EXPECT_GT(kept[0].replacedAt, now - 3600);
    // Nothing to keep when nothing is there, nor twice the same file.
    EXPECT_TRUE(keepVersion(path("W.OVD")));
    EXPECT_TRUE(keepVersion(path("none.OVD")));
    EXPECT_EQ(versions("W.OVD").size(), 1u);
    EXPECT_FALSE(fileExists(path(".lexido/none.OVD")));
}

// Twelve saves against a limit of kKeptVersions: the two oldest versions must be dropped.
TEST_F(HistoryTest, TheNewestTenVersionsStay)
{
    writeDictionary("W.OVD", {"a00"});
    Dictionary dictionary;
    ASSERT_TRUE(load(dictionary, "W.OVD"));
    for (int i = 1; i <= 12; ++i) {
        // Adds a101 up to a112 (the 'a' is inserted before 100 + i), each sorting after the first
        // lemma a00.
        ASSERT_TRUE(dictionary.add(std::to_string(100 + i).insert(0, 1, 'a')));
        ASSERT_TRUE(dictionary.save());
    }
    // The file before the i-th save held i lemmata: the saves 12 down to 3.
    std::vector<std::size_t> counts;
    for (const DictionaryVersion& version : versions("W.OVD"))
        counts.push_back(versionLemmaCount(version.path).value_or(0));
    EXPECT_EQ(counts, (std::vector<std::size_t>{12, 11, 10, 9, 8, 7, 6, 5, 4, 3}));
    // Counts the files on disk, so the dropped versions must really be deleted and not just left
    // out of the list.
    EXPECT_EQ(listFolder(historyFolder(path("W.OVD"))).size(), kKeptVersions);
}

TEST_F(HistoryTest, AVersionIsAHardLinkWhereTheFilesystemAllowsElseACopy)
{
    struct Case {
        const char* name;
        bool linksRefused;
    };
    for (const Case c : {Case{"links", false}, Case{"no links", true}}) {
        SCOPED_TRACE(c.name);
        writeDictionary("W.OVD", {"alpha"});
        ASSERT_TRUE(clearHistory(path("W.OVD")));
        const std::string before = readFile(path("W.OVD"));
        const ino_t replaced = inodeOf(path("W.OVD"));
        FileOps ops = systemFileOps();
        if (c.linksRefused)
            ops.link = [](const char*, const char*) {
                errno = EPERM;
                return -1;
            };
        // The replaced ops stay in place while `scoped` lives, so both the load and the save below
        // use them.
        ScopedFileOps scoped(ops);
        Dictionary dictionary;
        ASSERT_TRUE(load(dictionary, "W.OVD"));
        ASSERT_TRUE(dictionary.add("beta"));
        const SaveResult saved = dictionary.save();
        ASSERT_TRUE(saved);
        EXPECT_TRUE(saved.keptVersion);
        const std::vector<DictionaryVersion> kept = versions("W.OVD");
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(readFile(kept[0].path), before);
        // With a link the version shares the replaced file's inode; the save must therefore put a
        // new file in the dictionary's place rather than rewrite the old one.
        EXPECT_EQ(inodeOf(kept[0].path) == replaced, !c.linksRefused);
        // A copy leaves no temporary file behind.
        EXPECT_EQ(listFolder(historyFolder(path("W.OVD"))).size(), 1u);
    }
}

// Both cases break the keeping of the version in a different way; the save must still succeed and
// report the errno in keptVersion.
TEST_F(HistoryTest, AVersionThatCannotBeKeptIsReportedAndTheWriteStillHappens)
{
    struct Case {
        const char* name;
        std::function<void()> breakHistory;
        FileOps ops;
        int error;
    };
    FileOps failingLinks = systemFileOps();
    failingLinks.link = [](const char*, const char*) {
        errno = EIO;
        return -1;
    };
    const Case cases[] = {
        {"a file where the folder belongs", [&] { writeFile(path(".lexido"), "x"); }, systemFileOps(), ENOTDIR},
        {"the link fails", [] {}, failingLinks, EIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeDictionary("W.OVD", {"alpha"});
        c.breakHistory();
        Dictionary dictionary;
        ASSERT_TRUE(load(dictionary, "W.OVD"));
        ASSERT_TRUE(dictionary.add("beta"));
        SaveResult saved;
        {
            // The broken ops apply only to the save; the reload after the block uses the real
            // system calls.
            ScopedFileOps scoped(c.ops);
            saved = dictionary.save();
        }
        EXPECT_TRUE(saved);
        EXPECT_EQ(saved.keptVersion.error, c.error);
        // Reloading proves that the new lemma reached the file even though no version was kept.
        ASSERT_TRUE(load(dictionary, "W.OVD"));
        EXPECT_EQ(lemmataOf(dictionary.lemmata()), (std::vector<std::string>{"alpha", "beta"}));
        EXPECT_EQ(versionNotKeptText("W.OVD", c.error),
                  "The previous version of W.OVD could not be kept: " + systemErrorText(c.error));
        ::unlink(path(".lexido").c_str());
    }
}

TEST_F(HistoryTest, RestorePutsAVersionBackAndKeepsTheFileItReplaces)
{
    writeDictionary("W.OVD", {"alpha"});
    const std::string first = readFile(path("W.OVD"));
    Dictionary dictionary;
    ASSERT_TRUE(load(dictionary, "W.OVD"));
    ASSERT_TRUE(dictionary.add("beta"));
    ASSERT_TRUE(dictionary.save());
    const std::string second = readFile(path("W.OVD"));
    ASSERT_TRUE(dictionary.add("gamma"));
    ASSERT_TRUE(dictionary.save());
    const std::string third = readFile(path("W.OVD"));

    // Versions are numbered from 1, and only two exist here, so both 0 and 3 are refused and the
    // file stays untouched.
    for (const std::size_t missing : {std::size_t{0}, std::size_t{3}}) {
        const RestoreResult refused = restoreVersion(path("W.OVD"), missing);
        EXPECT_EQ(refused.status, RestoreStatus::NoSuchVersion);
        EXPECT_EQ(readFile(path("W.OVD")), third);
    }
    // Index 2 is the older of the two versions, i.e. `first`.
    const RestoreResult restored = restoreVersion(path("W.OVD"), 2);
    ASSERT_TRUE(restored);
    EXPECT_TRUE(restored.kept);
    EXPECT_EQ(readFile(path("W.OVD")), first);
    // Restoring kept the file it replaced, `third`, as the newest version, ahead of the two that
    // were already there.
    EXPECT_EQ(versionBytes("W.OVD"), (std::vector<std::string>{third, second, first}));
}

// With the history full, keeping the current file while restoring would make an eleventh version.
// The restored bytes must still be those of the oldest version, and the history stays at
// kKeptVersions.
TEST_F(HistoryTest, RestoringTheOldestOfAFullHistoryStillGivesItsBytes)
{
    writeDictionary("W.OVD", {"a00"});
    Dictionary dictionary;
    ASSERT_TRUE(load(dictionary, "W.OVD"));
    for (std::size_t i = 1; i <= kKeptVersions; ++i) {
        ASSERT_TRUE(dictionary.add(std::to_string(100 + i).insert(0, 1, 'a')));
        ASSERT_TRUE(dictionary.save());
    }
    const std::string oldest = versionBytes("W.OVD").back();
    ASSERT_TRUE(restoreVersion(path("W.OVD"), kKeptVersions));
    EXPECT_EQ(readFile(path("W.OVD")), oldest);
    EXPECT_EQ(versions("W.OVD").size(), kKeptVersions);
}

TEST_F(HistoryTest, ADeletedDictionaryIsListedAndRestoredByItsPath)
{
    writeDictionary("W.OVD", {"alpha"});
    writeDictionary("kept.OVD", {"beta"});
    const std::string before = readFile(path("W.OVD"));
    ASSERT_TRUE(keepVersion(path("W.OVD")));
    ASSERT_TRUE(keepVersion(path("kept.OVD")));
    ASSERT_TRUE(deleteFile(path("W.OVD")));
    EXPECT_EQ(deletedDictionaries(m_dir.path()), std::vector<std::string>{"W.OVD"});
    // A trailing slash on the folder gives the same answer.
    EXPECT_EQ(deletedDictionaries(m_dir.path() + "/"), std::vector<std::string>{"W.OVD"});

    const RestoreResult restored = restoreVersion(path("W.OVD"), 1);
    ASSERT_TRUE(restored);
    EXPECT_TRUE(restored.kept);
    EXPECT_EQ(readFile(path("W.OVD")), before);
    // Once restored, the dictionary exists again, so it is no longer listed as deleted.
    EXPECT_TRUE(deletedDictionaries(m_dir.path()).empty());
}

TEST_F(HistoryTest, ClearRemovesTheVersionsAndTheFoldersLeftEmpty)
{
    writeDictionary("W.OVD", {"alpha"});
    ASSERT_TRUE(keepVersion(path("W.OVD")));
    ASSERT_TRUE(clearHistory(path("W.OVD")));
    EXPECT_TRUE(versions("W.OVD").empty());
    // The hidden .lexido folder itself is removed once it is empty.
    EXPECT_FALSE(fileExists(path(".lexido")));
    // Clearing a history that does not exist still succeeds.
    EXPECT_TRUE(clearHistory(path("W.OVD")));
}

TEST_F(HistoryTest, RenamedDataMovesAlongAndJoinsWhatTheNewNameHad)
{
    writeDictionary("old.OVD", {"alpha"});
    const std::string alpha = readFile(path("old.OVD"));
    ASSERT_TRUE(keepVersion(path("old.OVD")));
    // A dictionary deleted under the new name left a version.
    writeDictionary("new.OVD", {"beta"});
    const std::string beta = readFile(path("new.OVD"));
    ASSERT_TRUE(keepVersion(path("new.OVD")));
    ASSERT_TRUE(deleteFile(path("new.OVD")));

    // The dictionary file is renamed first, and only then is its hidden data moved to the new
    // name.
    ASSERT_TRUE(renameNoReplace(path("old.OVD"), path("new.OVD")));
    ASSERT_TRUE(moveDictionaryData(path("old.OVD"), path("new.OVD")));
    EXPECT_FALSE(fileExists(path(".lexido/old.OVD")));
    std::vector<std::string> kept = versionBytes("new.OVD");
    // Both lists are sorted because only the set of joined versions is checked, not their order.
    std::sort(kept.begin(), kept.end());
    std::vector<std::string> expected{alpha, beta};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kept, expected);

    // Into another folder: its own hidden folder is made.
    ASSERT_TRUE(makeFolder(path("sub")));
    ASSERT_TRUE(renameNoReplace(path("new.OVD"), path("sub/moved.OVD")));
    ASSERT_TRUE(moveDictionaryData(path("new.OVD"), path("sub/moved.OVD")));
    EXPECT_EQ(versions("sub/moved.OVD").size(), 2u);
    // Moving the last dictionary data out of the top folder leaves its .lexido empty, and it is
    // removed.
    EXPECT_FALSE(fileExists(path(".lexido")));
}

} // namespace
} // namespace lexido::test
