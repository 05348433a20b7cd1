// A dictionary changed on disk by another program (the host editor writes
// without our lock) between our load and our save: the answer to the
// conflict decides what is written, and no word is lost that the answer
// keeps. A file only touched, or rewritten with the same bytes, is no
// conflict at all.

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/fileio.h"
#include "base/folderlock.h"
#include "codec/packedfile.h"
#include "operations/dictionary.h"
#include "operations/history.h"
#include "testsupport.h"

namespace lexido::test {
namespace {

using Lemmata = std::vector<std::string>;

const Lemmata kLoaded = {"apple", "berry", "cherry", "date", "elder"};
// Ours: "fig" added, "berry" modified into "blueberry", "date" deleted.
const Lemmata kOurs = {"apple", "blueberry", "cherry", "elder", "fig"};
// Theirs: "grape" added, "elder" deleted.
const Lemmata kTheirs = {"apple", "berry", "cherry", "date", "grape"};
// Their content with our edits on it.
const Lemmata kBoth = {"apple", "blueberry", "cherry", "fig", "grape"};

class ConflictTest : public ::testing::Test {
protected:
    void SetUp() override { start(); }

    // The file packed from kLoaded, loaded, and our edits made in memory.
    void start()
    {
        m_asked.clear();
        ASSERT_TRUE(packTextFile(m_path, wordList(kLoaded)));
        ASSERT_TRUE(m_dictionary.load(m_path, m_buffer.data(), m_buffer.size()));
        ASSERT_TRUE(m_dictionary.add("fig"));
        ASSERT_TRUE(m_dictionary.modify(1, "blueberry"));
        ASSERT_TRUE(m_dictionary.removeExact("date"));
        ASSERT_EQ(lemmataOf(m_dictionary.lemmata()), kOurs);
    }

    // Answers every question with `answer` and records the questions.
    void answerWith(ConflictAnswer answer, std::function<void()> meanwhile = {})
    {
        m_settings.resolveConflict = ([this, answer, meanwhile](DiskChange change) {
            m_asked.push_back(change);
            if (meanwhile)
                meanwhile();
            return answer;
        });
    }

    // Another program packs a word list over the file, taking no lock.
    void theyWrite(const Lemmata& lemmata) { ASSERT_TRUE(packTextFile(m_path, wordList(lemmata))); }

    Lemmata lemmataOnDisk()
    {
        std::vector<char> buffer(kDecodeBufferSize);
        if (!UnpackTextFile(m_path, buffer.data(), buffer.size()))
            return {"<unreadable>"};
        LemmaList list;
        list.setText(buffer.data());
        return lemmataOf(list);
    }

    TempDir m_dir;
    std::string m_path = m_dir.file("d.OVD");
    std::vector<char> m_buffer = std::vector<char>(kDecodeBufferSize);
    Dictionary m_dictionary;
    // How the writes wait for the lock and answer a change on disk.
    WriteSettings m_settings;
    std::vector<DiskChange> m_asked;
    MessageRecorder m_messages;
};

TEST_F(ConflictTest, TheAnswerToAChangedFileDecidesWhatIsWritten)
{
    const struct {
        ConflictAnswer answer;
        SaveStatus status;
        Lemmata onDisk;
        Lemmata list;
        bool unsaved;
    } cases[] = {
        {ConflictAnswer::ApplyToCurrent, SaveStatus::Saved, kBoth, kBoth, false},
        {ConflictAnswer::Replace, SaveStatus::Saved, kOurs, kOurs, false},
        {ConflictAnswer::Cancel, SaveStatus::Cancelled, kTheirs, kOurs, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        start();
        theyWrite(kTheirs);
        const std::string theirBytes = readFile(m_path);
        answerWith(c.answer);

        EXPECT_EQ(m_dictionary.save(m_settings).status, c.status);
        EXPECT_EQ(m_asked, std::vector<DiskChange>{DiskChange::Changed});
        EXPECT_EQ(lemmataOnDisk(), c.onDisk);
        EXPECT_EQ(lemmataOf(m_dictionary.lemmata()), c.list);
        EXPECT_EQ(m_dictionary.modified(), c.unsaved);
        if (c.status == SaveStatus::Cancelled)
            EXPECT_EQ(readFile(m_path), theirBytes) << "untouched";
        else
            EXPECT_EQ(m_dictionary.diskChange(), DiskChange::None) << "the written file is the document's own";
    }
}

// A deleted file and one that no longer reads as a dictionary: there is no
// content to apply the edits to, so that answer writes nothing; Replace
// writes the list; Cancel leaves the file as the other program left it.
TEST_F(ConflictTest, ADeletedOrUnreadableFileIsWrittenOnlyWhenReplaced)
{
    const std::string garbage = "not a dictionary at all";
    const struct {
        DiskChange change;
        ConflictAnswer answer;
        bool written;
    } cases[] = {
        {DiskChange::Deleted, ConflictAnswer::ApplyToCurrent, false},
        {DiskChange::Deleted, ConflictAnswer::Replace, true},
        {DiskChange::Deleted, ConflictAnswer::Cancel, false},
        {DiskChange::Undecodable, ConflictAnswer::ApplyToCurrent, false},
        {DiskChange::Undecodable, ConflictAnswer::Replace, true},
        {DiskChange::Undecodable, ConflictAnswer::Cancel, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.change)) + " answered " +
                     std::to_string(static_cast<int>(c.answer)));
        start();
        if (c.change == DiskChange::Deleted)
            ASSERT_EQ(::unlink(m_path.c_str()), 0);
        else
            writeFile(m_path, garbage);
        answerWith(c.answer);

        const SaveResult saved = m_dictionary.save(m_settings);
        EXPECT_EQ(m_asked, std::vector<DiskChange>{c.change});
        EXPECT_EQ(lemmataOf(m_dictionary.lemmata()), kOurs);
        if (c.written) {
            EXPECT_EQ(saved.status, SaveStatus::Saved);
            EXPECT_EQ(lemmataOnDisk(), kOurs);
            EXPECT_FALSE(m_dictionary.modified());
        } else {
            EXPECT_EQ(saved.status, SaveStatus::Cancelled);
            EXPECT_EQ(fileExists(m_path), c.change != DiskChange::Deleted);
            if (c.change == DiskChange::Undecodable) {
                EXPECT_EQ(readFile(m_path), garbage);
            }
            EXPECT_TRUE(m_dictionary.modified());
        }
        // A replaced file stays among the kept versions, in the hidden data folder.
        std::vector<std::string> names = listFolder(m_dir.path());
        std::erase(names, std::string(kDataFolderName));
        EXPECT_EQ(names.size(), fileExists(m_path) ? 2u : 1u) << "the file and the lock file only";
    }
}

TEST_F(ConflictTest, AFileFarLargerThanAnyDictionaryIsUnreadableWithoutBeingReadWhole)
{
    // Sparse: 64 MiB of zeros after a word, costing no disk space.
    writeFile(m_path, "word");
    ASSERT_EQ(::truncate(m_path.c_str(), 64 << 20), 0);
    answerWith(ConflictAnswer::Cancel);
    EXPECT_EQ(m_dictionary.save(m_settings).status, SaveStatus::Cancelled);
    EXPECT_EQ(m_asked, std::vector<DiskChange>{DiskChange::Undecodable});
    EXPECT_TRUE(m_dictionary.modified());
}

// The question is asked without the lock: the file may change again before
// the answer is carried out, and the edits go onto the content found then.
TEST_F(ConflictTest, AChangeWhileTheQuestionIsAskedIsSeenBeforeWriting)
{
    // Changed again meanwhile: the edits go onto the newest content.
    theyWrite(kTheirs);
    answerWith(ConflictAnswer::ApplyToCurrent, [this] { theyWrite({"apple", "berry", "date", "grape", "kiwi"}); });
    EXPECT_TRUE(m_dictionary.save(m_settings));
    EXPECT_EQ(m_asked, std::vector<DiskChange>{DiskChange::Changed});
    EXPECT_EQ(lemmataOnDisk(), (Lemmata{"apple", "blueberry", "fig", "grape", "kiwi"}));

    // Deleted meanwhile: asked again about that.
    start();
    theyWrite(kTheirs);
    m_settings.resolveConflict = ([this](DiskChange change) {
        m_asked.push_back(change);
        if (change == DiskChange::Changed) {
            ::unlink(m_path.c_str());
            return ConflictAnswer::ApplyToCurrent;
        }
        return ConflictAnswer::Replace;
    });
    EXPECT_TRUE(m_dictionary.save(m_settings));
    EXPECT_EQ(m_asked, (std::vector<DiskChange>{DiskChange::Changed, DiskChange::Deleted}));
    EXPECT_EQ(lemmataOnDisk(), kOurs);
}

TEST_F(ConflictTest, AFileTouchedOrRewrittenWithTheSameBytesIsNoConflict)
{
    const auto touch = [this] {
        const timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, m_path.c_str(), later, 0), 0);
    };
    const auto rewrite = [this] {
        const std::string same = readFile(m_path);
        ASSERT_TRUE(writeFileAtomically(m_path, same.data(), same.size()));
    };
    for (const auto& change : {std::function<void()>(touch), std::function<void()>(rewrite)}) {
        start();
        const std::optional<FileIdentity> loaded = m_dictionary.diskIdentity();
        change();
        FileIdentity now;
        ASSERT_TRUE(identifyFile(m_path, now));
        ASSERT_NE(std::optional<FileIdentity>(now), loaded) << "the file looks different";
        answerWith(ConflictAnswer::Cancel);

        EXPECT_EQ(m_dictionary.diskChange(), DiskChange::None);
        EXPECT_TRUE(m_dictionary.save(m_settings));
        EXPECT_TRUE(m_asked.empty()) << "nobody was asked";
        EXPECT_EQ(lemmataOnDisk(), kOurs);
    }
}

TEST_F(ConflictTest, AMergeAppliedToTheCurrentContentKeepsTheirWordsAndOurs)
{
    theyWrite(kTheirs);
    answerWith(ConflictAnswer::ApplyToCurrent);
    const MergeResult merged = m_dictionary.merge("Kiwi lime", {}, {}, m_settings);
    ASSERT_EQ(merged.status, MergeStatus::Merged);
    EXPECT_EQ(m_asked, std::vector<DiskChange>{DiskChange::Changed});
    const Lemmata expected = {"apple", "blueberry", "cherry", "fig", "grape", "kiwi", "lime"};
    EXPECT_EQ(lemmataOnDisk(), expected);
    EXPECT_EQ(lemmataOf(m_dictionary.lemmata()), expected);
    EXPECT_EQ(merged.count, expected.size());
}

// The process shares its lock: a merge of the dictionary into itself, while
// the caller holds the folder's lock for its whole span as lexido-cli does,
// never waits on itself.
TEST_F(ConflictTest, MergingADictionaryIntoItselfTakesTheLockItAlreadyHolds)
{
    ASSERT_TRUE(m_dictionary.save(m_settings));
    FolderLock span;
    ASSERT_EQ(span.acquire(m_path), FolderLockStatus::Locked);
    m_settings.lockWait = FolderLockWait{std::chrono::milliseconds(0), {}, std::chrono::milliseconds(10)};

    std::vector<char> sourceBuffer(kDecodeBufferSize);
    MergeSource itself = loadMergeSource(m_path, sourceBuffer.data(), sourceBuffer.size());
    ASSERT_TRUE(itself);
    const MergeResult merged = m_dictionary.merge(itself, {}, {}, m_settings);
    EXPECT_EQ(merged.status, MergeStatus::Merged);
    EXPECT_EQ(merged.count, kOurs.size());
    EXPECT_EQ(lemmataOnDisk(), kOurs);
}

} // namespace
} // namespace lexido::test
