/*
 * Tests the per-dictionary list of ignored words, kept in a file named ignored inside the
 * dictionary's hidden folder beside it. Words are added or taken out with case ignored but accents
 * counted, and files written by hand are read whatever their line breaks. Writes go through the
 * lexido file ops: swapping them for fullDiskOps makes any write fail with ENOSPC, which lets a
 * test prove that an update wrote nothing. Writes are refused when another holder has the folder
 * lock or when a file stands where the folder belongs.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/fileio.h"
#include "base/localetext.h"
#include "base/textcodec.h"
#include "operations/ignoredwords.h"
#include "testsupport.h"

namespace lexido {
namespace {

using namespace test;

class IgnoredWordsTest : public ::testing::Test {
protected:
    // The root collation locale is set before each test and set again after it, so no locale leaks
    // between tests.
    void SetUp() override { ASSERT_TRUE(setCollationLocale("")); }
    void TearDown() override { setCollationLocale(""); }
    TempDir m_dir;
};

// A bare file name gets the "./" prefix in front of its hidden folder.
TEST(IgnoredWordsPath, LiesInTheDictionarysOwnFolderBesideIt)
{
    struct Case {
        std::string dictionary;
        std::string ignored;
    };
    const Case cases[] = {
        {"/d/EN.OVD", "/d/.lexido/EN.OVD/ignored"},
        {"rel/sub/It.ovd", "rel/sub/.lexido/It.ovd/ignored"},
        {"Bare.OVD", "./.lexido/Bare.OVD/ignored"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ignoredWordsPath(c.dictionary), c.ignored) << c.dictionary;
}

TEST_F(IgnoredWordsTest, WordsAreAddedToTheFileAndReadBackWithCaseIgnored)
{
    const std::string dict = m_dir.file("EN.OVD");
    IgnoredWords none;
    // A missing file reads as an empty list and still counts as success.
    ASSERT_TRUE(readIgnoredWords(dict, none)); // no file yet
    EXPECT_TRUE(none.empty());

    // Ignored words are handled as Windows-1252 bytes, so the UTF-8 literal is converted first.
    const std::string accented = utf8ToCp1252("\u00E9t\u00E9").text;
    ASSERT_TRUE(addIgnoredWords(dict, {"zsfoo", accented, "zshrc"}));
    // Already there, case ignored, or twice in one call: kept once.
    ASSERT_TRUE(addIgnoredWords(dict, {"ZSFOO", "ab", "ab"}));

    // The file keeps the order in which words were first added, not a sorted order: "ab" comes
    // last.
    EXPECT_EQ(readFile(m_dir.file(".lexido/EN.OVD/ignored")), wordList({"zsfoo", accented, "zshrc", "ab"}));
    IgnoredWords read;
    ASSERT_TRUE(readIgnoredWords(dict, read));
    EXPECT_EQ(read.words(), (std::vector<std::string>{"zsfoo", accented, "zshrc", "ab"}));
    EXPECT_TRUE(read.contains("ZsHrc"));
    EXPECT_TRUE(read.contains(utf8ToCp1252("\u00C9T\u00C9").text));
    // Case folding covers accented capitals (É matches é), but é never matches a plain e.
    EXPECT_FALSE(read.contains("ete")); // accents count
    // Only the ignored file was made; the dictionary's folder holds nothing else new.
    EXPECT_EQ(listFolder(m_dir.file(".lexido/EN.OVD")), (std::vector<std::string>{"ignored"}));
}

TEST_F(IgnoredWordsTest, AFileWrittenByHandIsReadWithAnyLineBreaksAndBlankLines)
{
    const std::string dict = m_dir.file("EN.OVD");
    ASSERT_TRUE(makeFolder(m_dir.file(".lexido")));
    ASSERT_TRUE(makeFolder(m_dir.file(".lexido/EN.OVD")));
    // Mixes LF, CRLF, an empty line and a lone CR; "ONE" repeats "one" apart from case and is read
    // only once.
    writeFile(ignoredWordsPath(dict), "one\ntwo\r\n\r\nthree\rONE");
    IgnoredWords read;
    ASSERT_TRUE(readIgnoredWords(dict, read));
    EXPECT_EQ(read.words(), (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(IgnoredWordsTest, AnUpdateTakesWordsOutWithCaseIgnoredAndAddsOthersInOneWrite)
{
    struct Case {
        const char* name;
        std::vector<std::string> before; // empty: no file
        std::vector<std::string> added;
        std::vector<std::string> removed;
        std::vector<std::string> after;
        bool written; // false: nothing changes, so nothing may be written
    };
    const Case cases[] = {
        {"one out", {"ape", "dog", "cat"}, {}, {"DOG"}, {"ape", "cat"}, true},
        {"out and in", {"ape", "dog"}, {"emu"}, {"ape"}, {"dog", "emu"}, true},
        {"out and back in", {"ape", "dog"}, {"Ape"}, {"ape"}, {"dog", "Ape"}, true},
        {"the last one out", {"ape"}, {}, {"ape"}, {}, true},
        {"not there", {"ape"}, {}, {"dog"}, {"ape"}, false},
        {"no file", {}, {}, {"dog"}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dict = m_dir.file(std::string(c.name) + ".OVD");
        if (!c.before.empty()) {
            ASSERT_TRUE(addIgnoredWords(dict, c.before));
        }
        {
            // Where nothing changes, a write would fail: the update must not try one.
            std::optional<ScopedFileOps> full;
            // With fullDiskOps any write fails, so the ASSERT below fails if an update that
            // changes nothing tries to write.
            if (!c.written)
                full.emplace(fullDiskOps());
            ASSERT_TRUE(updateIgnoredWords(dict, c.added, c.removed));
        }
        IgnoredWords read;
        ASSERT_TRUE(readIgnoredWords(dict, read));
        EXPECT_EQ(read.words(), c.after);
        // The file stays, with no words, once its last word is taken out, and an update that
        // changes nothing never creates one.
        EXPECT_EQ(test::fileExists(ignoredWordsPath(dict)), !c.before.empty());
    }
}

TEST_F(IgnoredWordsTest, NothingIsWrittenWhenTheLockIsHeldElsewhereOrTheWriteFails)
{
    const std::string dict = m_dir.file("EN.OVD");
    ASSERT_TRUE(addIgnoredWords(dict, {"kept"}));
    {
        // The lock is held by another holder; with a zero wait limit the add gives up at once with
        // EWOULDBLOCK.
        OtherLockHolder other(m_dir.path());
        FolderLockWait wait;
        wait.limit = std::chrono::milliseconds(0);
        EXPECT_EQ(addIgnoredWords(dict, {"more"}, wait).error, EWOULDBLOCK);
    }
    {
        const ScopedFileOps full(fullDiskOps());
        EXPECT_EQ(addIgnoredWords(dict, {"more"}).error, ENOSPC);
    }
    // Neither failed add changed the file.
    EXPECT_EQ(readFile(ignoredWordsPath(dict)), wordList({"kept"}));
    // A file where the folder should be is no folder.
    const std::string other = m_dir.file("IT.OVD");
    // A regular file is created where the dictionary's data folder belongs.
    writeFile(dictionaryDataFolder(other), "");
    EXPECT_EQ(addIgnoredWords(other, {"word"}).error, ENOTDIR);
}

} // namespace
} // namespace lexido
