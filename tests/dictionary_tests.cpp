// The dictionary document: its unsaved state, the rules of its edits, and
// the failure roads of loading, saving, creating and merging that must keep
// the user's words.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <pthread.h>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "base/fileio.h"
#include "base/localetext.h"
#include "base/messages.h"
#include "base/textcodec.h"
#include "codec/packedfile.h"
#include "operations/dictionary.h"
#include "testsupport.h"

namespace lexido::test {
namespace {

// Writes that put their edits onto the current content of a file changed on
// disk.
WriteSettings applyToCurrent()
{
    // The resolver ignores which DiskChange it is shown and answers ApplyToCurrent every time, so
    // a save or merge using these settings puts the document's edits onto whatever the file holds
    // now.
    WriteSettings settings;
    settings.resolveConflict = [](DiskChange) { return ConflictAnswer::ApplyToCurrent; };
    return settings;
}

// Each test gets a fresh TempDir, its own decode buffer of kDecodeBufferSize bytes and a
// MessageRecorder that a test can ask how many messages were given.
class DictionaryTest : public ::testing::Test {
protected:
    // Runs before each test, so that case-ignoring comparisons such as "roma" against "Roma", and
    // the sorted order the expected lists are written in, come from one fixed locale.
    void SetUp() override { setCollationLocale("en_US"); }

    // Every file a test names lives in the test's temporary directory, so tests cannot see each
    // other's files.
    std::string path(const std::string& name) const { return m_dir.file(name); }

    // A fatal assertion inside a void helper ends only the helper, not the calling test; the test
    // then goes on and fails on its own checks of the file.
    void writeDictionary(const std::string& name, const std::vector<std::string>& lemmata)
    {
        ASSERT_TRUE(packTextFile(path(name), wordList(lemmata)));
    }

    // Reads a file back without a Dictionary, into its own buffer so the fixture's m_buffer is
    // left as it was; a file that cannot be unpacked gives the single entry "<unreadable>", which
    // makes any comparison with an expected list fail visibly instead of matching an empty one.
    std::vector<std::string> lemmataOfFile(const std::string& name)
    {
        std::vector<char> buffer(kDecodeBufferSize);
        if (!UnpackTextFile(path(name), buffer.data(), buffer.size()))
            return {"<unreadable>"};
        LemmaList list;
        list.setText(buffer.data());
        return lemmataOf(list);
    }

    // Every load in a test unpacks into the same fixture buffer, so later loads reuse the memory
    // an earlier one filled.
    LoadResult load(Dictionary& dictionary, const std::string& name)
    {
        return dictionary.load(path(name), m_buffer.data(), m_buffer.size());
    }

    TempDir m_dir;
    std::vector<char> m_buffer = std::vector<char>(kDecodeBufferSize);
    // Checked after a refused load, where exactly one message is expected.
    MessageRecorder m_messages;
};

TEST_F(DictionaryTest, OnlyEditsSetTheUnsavedStateAndOnlySaveClearsIt)
{
    writeDictionary("W.OVD", {"apple", "pear"});
    writeDictionary("other.OVD", {"fig"});
    writeFile(path("source.txt"), "quince\n");
    struct Step {
        const char* name;
        std::function<bool(Dictionary&)> run; // true when the step itself succeeded
        bool unsavedAfter;                    // starting from a clean document
        bool keepsASetState;                  // starting from an unsaved one
    };
    // The expectations say that from a clean document only add, modify and delete set the unsaved
    // state, a refused add leaves it alone, and from an unsaved document every step but save keeps
    // it set; load, create and merge do not clear it.
    const Step steps[] = {
        {"load", [&](Dictionary& d) { return static_cast<bool>(load(d, "W.OVD")); }, false, true},
        {"create", [&](Dictionary& d) { return static_cast<bool>(d.create(path("new.OVD"))); }, false, true},
        {"merge", [&](Dictionary& d) { return static_cast<bool>(d.merge("quince", MergeOptions{})); }, false, true},
        {"add", [](Dictionary& d) { return static_cast<bool>(d.add("zebra")); }, true, true},
        {"modify", [](Dictionary& d) { return static_cast<bool>(d.modify(0, "apricot")); }, true, true},
        {"delete", [](Dictionary& d) { return static_cast<bool>(d.remove(0)); }, true, true},
        {"refused add", [](Dictionary& d) { return !d.add("APPLE"); }, false, true},
        {"save", [](Dictionary& d) { return static_cast<bool>(d.save()); }, false, false},
    };
    // Each step is tried twice, once on a clean document and once on an unsaved one, with
    // SCOPED_TRACE naming the step in any failure.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        for (const bool unsavedBefore : {false, true}) {
            // The file is written again before each run because save and merge write W.OVD, and a
            // run must not start from what the previous one left.
            writeDictionary("W.OVD", {"apple", "pear"});
            // A fresh document each run, so no state or undo step carries over from the last step.
            Dictionary dictionary;
            ASSERT_TRUE(load(dictionary, "W.OVD"));
            // Removing "pear" and adding it back leaves the list as loaded, "apple" then "pear",
            // yet marks it unsaved: the unsaved state does not come from comparing the list with
            // the file, and index 0 is "apple" in both rounds.
            if (unsavedBefore) {
                ASSERT_TRUE(dictionary.remove(1));
                ASSERT_TRUE(dictionary.add("pear"));
            }
            // The precondition of every run: the starting state is exactly the one this round is
            // meant to test.
            ASSERT_EQ(dictionary.modified(), unsavedBefore);
            EXPECT_TRUE(step.run(dictionary));
            // From unsaved the step must leave keepsASetState; from clean it must leave
            // unsavedAfter.
            EXPECT_EQ(dictionary.modified(), unsavedBefore ? step.keepsASetState : step.unsavedAfter);
        }
    }
}

TEST_F(DictionaryTest, EditsFollowTheListsRules)
{
    writeDictionary("W.OVD", {"apple", "house", "Roma"});
    Dictionary dictionary;
    ASSERT_TRUE(load(dictionary, "W.OVD"));
    struct Case {
        const char* name;
        std::function<EditResult(Dictionary&)> edit;
        EditStatus status;
    };
    // Every case here is refused: adding a lemma equal but for case, changing only the case of a
    // lemma, modifying into another lemma, removing index 3 of a three-lemma list, and removing by
    // a spelling that differs from the stored one.
    const Case cases[] = {
        {"add equal to a lemma but for case", [](Dictionary& d) { return d.add("roma"); }, EditStatus::Duplicate},
        {"modify to a change of case alone", [](Dictionary& d) { return d.modify(1, "House"); }, EditStatus::Duplicate},
        {"modify to another lemma", [](Dictionary& d) { return d.modify(1, "APPLE"); }, EditStatus::Duplicate},
        {"delete past the end", [](Dictionary& d) { return d.remove(3); }, EditStatus::NoSuchLemma},
        {"delete spelled otherwise", [](Dictionary& d) { return d.removeExact("roma"); }, EditStatus::NoSuchLemma},
    };
    // All cases share one dictionary, which works only because each is refused; a case that
    // succeeded would change the list the following cases and checks see.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.edit(dictionary).status, c.status);
        // A refused edit must leave the list as loaded, in its order, and must not set the unsaved
        // state.
        EXPECT_EQ(lemmataOf(dictionary.lemmata()), (std::vector<std::string>{"apple", "house", "Roma"}));
        EXPECT_FALSE(dictionary.modified());
    }
    // describeEditFailure turns the Duplicate result of an add into the text shown to the user; it
    // is compared verbatim, so any change of that text must be made here too.
    EXPECT_EQ(describeEditFailure(dictionary.add("ROMA")), "Lemma already persent");

    // "house" becomes "mouse", which sorts between "apple" and "Roma" with case ignored, so the
    // lemma stays at index 1 and the result's index reports that position.
    const EditResult modified = dictionary.modify(1, "mouse");
    ASSERT_TRUE(modified);
    EXPECT_EQ(modified.index, 1u);
    EXPECT_EQ(lemmataOf(dictionary.lemmata()), (std::vector<std::string>{"apple", "mouse", "Roma"}));
    // removeExact succeeds when the spelling matches the stored lemma exactly, case included,
    // unlike the "roma" case above.
    ASSERT_TRUE(dictionary.removeExact("Roma"));
    EXPECT_EQ(lemmataOf(dictionary.lemmata()), (std::vector<std::string>{"apple", "mouse"}));
}

// A lemma stored with invisible characters can be modified into the text it
// shows, which compares equal to it; not when another lemma is that text.
TEST_F(DictionaryTest, ModifyTakesInvisibleCharactersOutOfALemma)
{
    struct Case {
        const char* name;
        std::string text;
        std::size_t index;
        std::string to;
        EditStatus status;
        std::vector<std::string> after;
    };
    // Each case loads text of CRLF-ended lines, modifies the lemma at index to the given text, and
    // expects a status and a resulting list; a modify is Done only when no other lemma already
    // equals the new text.
    const Case cases[] = {
        {"soft hyphen", "apple\r\nna\xADive\r\n", 1, "naive", EditStatus::Done, {"apple", "naive"}},
        {"soft hyphen and case", "na\xADive\r\n", 0, "Naive", EditStatus::Done, {"Naive"}},
        {"undefined byte", "x\x81y\r\n", 0, "xy", EditStatus::Done, {"xy"}},
        {"another lemma is that text",
         "na\xADive\r\nnaive\r\n",
         0,
         "naive",
         EditStatus::Duplicate,
         {"na\xADive", "naive"}},
        {"that text before it", "naive\r\nna\xADive\r\n", 1, "NAIVE", EditStatus::Duplicate, {"naive", "na\xADive"}},
        {"a change of case alone", "house\r\n", 0, "House", EditStatus::Duplicate, {"house"}},
    };
    // Each case gets a fresh dictionary through loadText, which takes the path and the text
    // directly, so no W.OVD is written in this test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dictionary dictionary;
        ASSERT_TRUE(dictionary.loadText(path("W.OVD"), c.text));
        EXPECT_EQ(dictionary.modify(c.index, c.to).status, c.status);
        EXPECT_EQ(lemmataOf(dictionary.lemmata()), c.after);
        // A refused modify puts no step on the undo list, so there is nothing to undo and redo.
        if (c.status != EditStatus::Done)
            continue;
        // Undone, the lemma holds its invisible characters again, though it
        // compares equal to the one it replaces; redone, they go again.
        LemmaList loaded;
        // A LemmaList built from the same text gives the expected list after undo, that is, the
        // lemma with its invisible characters, in the loaded order.
        loaded.setText(c.text);
        // Undo of a modify reports Replaced, the same kind of change a redo then reports.
        EXPECT_EQ(dictionary.undo().change, UndoChange::Replaced);
        EXPECT_EQ(lemmataOf(dictionary.lemmata()), lemmataOf(loaded));
        EXPECT_EQ(dictionary.redo().change, UndoChange::Replaced);
        EXPECT_EQ(lemmataOf(dictionary.lemmata()), c.after);
    }
}

TEST_F(DictionaryTest, EditsThatTheFileCouldNotStoreAreRefused)
{
    // 254 distinct byte values already: a lemma with a new one would make
    // the list unsavable.
    std::string everyByte;
    // Collects every byte value from 1 to 255 except CR, LF and 'q': 252 values, which with the CR
    // and LF of the line ending appended below make the 254 distinct values of the loaded text,
    // and 'q' is the one new value the added lemma brings.
    for (int b = 1; b < 256; ++b)
        if (b != '\r' && b != '\n' && b != 'q')
            everyByte += static_cast<char>(b);
    std::string nearlyFull;
    // Lines are 98 'a', the decimal length of the text so far and CRLF, so each line is a distinct
    // lemma; lines are added while another 100 bytes still fit under kMaxTextLength, so the text
    // ends less than 100 bytes short of the limit and a lemma of 120 bytes passes it.
    while (nearlyFull.size() + 100 <= kMaxTextLength)
        nearlyFull += std::string(98, 'a') + std::to_string(nearlyFull.size()) + "\r\n";
    struct Case {
        const char* name;
        std::string text;
        std::string added;
        PackStatus fit;
    };
    // One case per limit of the file format: the number of distinct byte values and the length of
    // the text.
    const Case cases[] = {
        {"a 255th byte value", everyByte + "\r\n", "q", PackStatus::TooManySymbols},
        {"past the length limit", nearlyFull, std::string(120, 'z'), PackStatus::TooLong},
    };
    // Each case loads its text into a fresh dictionary, so the second case does not inherit the
    // first case's bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dictionary dictionary;
        ASSERT_TRUE(dictionary.loadText(path("W.OVD"), c.text));
        // The text before the add is kept so that the refusal can be checked byte for byte, not
        // only lemma by lemma.
        const std::string before = dictionary.lemmata().text();
        const EditResult added = dictionary.add(c.added);
        EXPECT_EQ(added.status, EditStatus::WouldNotFit);
        // fit names which limit of the format the add would have broken.
        EXPECT_EQ(added.fit, c.fit);
        EXPECT_EQ(dictionary.lemmata().text(), before);
        EXPECT_FALSE(dictionary.modified());
        // Replacing a lemma by one of the same bytes fits.
        EXPECT_TRUE(dictionary.modify(0, std::string(dictionary.lemmata().get(0)) + "").status == EditStatus::Done);
    }
    // The constructor argument is the number of lemmata the list takes; with two loaded and a
    // capacity of 2, a third add is refused as Full rather than WouldNotFit.
    Dictionary full(2);
    ASSERT_TRUE(full.loadText(path("W.OVD"), "a\r\nb\r\n"));
    EXPECT_EQ(full.add("c").status, EditStatus::Full);
}

TEST_F(DictionaryTest, AListThatDoesNotHoldItsFileWholeIsNeverWrittenOverIt)
{
    writeDictionary("big.OVD", {"a1", "b2", "c3"});
    writeFile(path("bad.OVD"), "not a dictionary");
    const std::string badBefore = readFile(path("bad.OVD"));

    // With a capacity of 2 the three-lemma file loads as Partial: the document names big.OVD but
    // does not hold it, so save and merge both refuse with NotLoadedWhole and the file keeps its
    // three lemmata.
    Dictionary dictionary(2);
    EXPECT_EQ(load(dictionary, "big.OVD").status, LoadStatus::Partial);
    EXPECT_EQ(dictionary.path(), path("big.OVD"));
    EXPECT_FALSE(dictionary.holds(path("big.OVD")));
    EXPECT_EQ(dictionary.save().status, SaveStatus::NotLoadedWhole);
    EXPECT_EQ(dictionary.merge("word", MergeOptions{}).status, MergeStatus::NotLoadedWhole);
    EXPECT_EQ(lemmataOfFile("big.OVD"), (std::vector<std::string>{"a1", "b2", "c3"}));

    // A file the reader refuses: the path is taken, the old list stays, and
    // it is not written there.
    dictionary.setCapacity(LemmaList::kUnlimited);
    ASSERT_TRUE(load(dictionary, "big.OVD"));
    // A file the reader refuses gives BadFile; the checks after it show the path moves to bad.OVD
    // while the list stays big.OVD's.
    EXPECT_EQ(load(dictionary, "bad.OVD").status, LoadStatus::BadFile);
    // Exactly one message, given by the reader to say why the file was refused.
    EXPECT_EQ(m_messages.messages().size(), 1u) << "the reader says why";
    EXPECT_EQ(dictionary.path(), path("bad.OVD"));
    EXPECT_EQ(lemmataOf(dictionary.lemmata()), (std::vector<std::string>{"a1", "b2", "c3"}));
    // The list in memory is big.OVD's while the path names bad.OVD, so save refuses and the
    // refused file keeps its bytes.
    EXPECT_EQ(dictionary.save().status, SaveStatus::NotLoadedWhole);
    EXPECT_EQ(readFile(path("bad.OVD")), badBefore);

    // A document that never loaded a file has no path, and save answers NoFile.
    Dictionary nothingLoaded;
    EXPECT_EQ(nothingLoaded.save().status, SaveStatus::NoFile);
}

TEST_F(DictionaryTest, AFailedMergeWriteKeepsTheMergedWordsInTheListUnsaved)
{
    writeDictionary("W.OVD", {"alpha"});
    const std::string before = readFile(path("W.OVD"));
    Dictionary dictionary;
    ASSERT_TRUE(load(dictionary, "W.OVD"));
    MergeResult merged;
    {
        // The full-disk file operations are in force only inside these braces; the save later in
        // the test runs with the system's operations again.
        ScopedFileOps fullDisk(fullDiskOps());
        merged = dictionary.merge("beta gamma", MergeOptions{});
    }
    EXPECT_EQ(merged.status, MergeStatus::SaveFailed);
    // The system error of the failed write is carried in the merge result's save part.
    EXPECT_EQ(merged.save.error, ENOSPC);
    EXPECT_EQ(readFile(path("W.OVD")), before);
    // The merged words stay in the list, sorted, and the document counts as unsaved, so a later
    // plain save can still write them.
    EXPECT_EQ(lemmataOf(dictionary.lemmata()), (std::vector<std::string>{"alpha", "beta", "gamma"}));
    EXPECT_TRUE(dictionary.modified());
    ASSERT_TRUE(dictionary.save());
    EXPECT_EQ(lemmataOfFile("W.OVD"), (std::vector<std::string>{"alpha", "beta", "gamma"}));
}

TEST_F(DictionaryTest, AMergeResultTheFormatCannotHoldChangesNothing)
{
    writeDictionary("W.OVD", {"alpha"});
    const std::string before = readFile(path("W.OVD"));
    // A capacity of 3 against "alpha" plus three new words: four lemmata would not fit, so the
    // merge refuses with TooManyLemmata.
    Dictionary dictionary(3);
    ASSERT_TRUE(load(dictionary, "W.OVD"));
    EXPECT_EQ(dictionary.merge("one two three", MergeOptions{}).status, MergeStatus::TooManyLemmata);
    // Distinct words of letters only, more of them than a dictionary holds.
    std::string huge;
    // Each word is the six base-26 digits of i, least significant first: i = 0 gives "aaaaaa", i =
    // 1 "baaaaa", i = 27 "bbaaaa"; words are distinct while i stays below 26^6, and the loop ends
    // once the text, seven bytes a word, passes kMaxTextLength.
    for (int i = 0; huge.size() <= kMaxTextLength; ++i) {
        for (int n = i, k = 0; k < 6; ++k, n /= 26)
            huge += static_cast<char>('a' + n % 26);
        huge += ' ';
    }
    // With no limit on the count, the length of the text is the limit that refuses the merge.
    dictionary.setCapacity(LemmaList::kUnlimited);
    const MergeResult tooLong = dictionary.merge(huge, MergeOptions{});
    EXPECT_EQ(tooLong.status, MergeStatus::WouldNotFit);
    EXPECT_EQ(tooLong.fit, PackStatus::TooLong);
    // A merge refused for its size leaves the list, the file and the unsaved state as they were.
    EXPECT_EQ(lemmataOf(dictionary.lemmata()), std::vector<std::string>{"alpha"});
    EXPECT_EQ(readFile(path("W.OVD")), before);
    EXPECT_FALSE(dictionary.modified());
}

TEST_F(DictionaryTest, CreateWritesTheFileBeforeItEmptiesTheList)
{
    writeDictionary("W.OVD", {"alpha"});
    Dictionary dictionary;
    ASSERT_TRUE(load(dictionary, "W.OVD"));
    ASSERT_TRUE(dictionary.add("unsaved"));

    // The folder does not exist, so the file cannot be written; the failure carries ENOENT and the
    // list, with its unsaved lemma, is kept and still holds W.OVD.
    const CreateResult failed = dictionary.create(path("no-such-folder/new.OVD"));
    EXPECT_EQ(failed.pack.error, ENOENT);
    EXPECT_EQ(lemmataOf(dictionary.lemmata()), (std::vector<std::string>{"alpha", "unsaved"}));
    EXPECT_TRUE(dictionary.holds(path("W.OVD")));
    // The user's message names the file, gives the system's text for the error and says no file
    // was written.
    EXPECT_EQ(describeCreateFailure(failed.pack, "new.OVD", false),
              "Cannot create \"new.OVD\": " + systemErrorText(ENOENT) + ". No file was written.");

    // A successful create writes an empty dictionary file and then empties the list.
    ASSERT_TRUE(dictionary.create(path("new.OVD")));
    EXPECT_TRUE(dictionary.lemmata().empty());
    EXPECT_EQ(lemmataOfFile("new.OVD"), std::vector<std::string>{});
    // After the create the list no longer holds W.OVD, while the path still names it.
    EXPECT_FALSE(dictionary.holds(path("W.OVD"))) << "the empty list is not W.OVD's lemmata";
    EXPECT_EQ(dictionary.path(), path("W.OVD")) << "Save still names the loaded file";
}

TEST_F(DictionaryTest, CreatingWithoutReplacingLeavesAnExistingFile)
{
    writeDictionary("W.OVD", {"alpha"});
    // In KeepExisting mode an existing file is refused with EEXIST and keeps its content.
    const PackResult refused = createEmptyDictionary(path("W.OVD"), CreateMode::KeepExisting);
    EXPECT_EQ(refused.error, EEXIST);
    EXPECT_EQ(lemmataOfFile("W.OVD"), std::vector<std::string>{"alpha"});
    ASSERT_TRUE(createEmptyDictionary(path("new.OVD"), CreateMode::KeepExisting));
    EXPECT_EQ(lemmataOfFile("new.OVD"), std::vector<std::string>{});
    {
        ScopedFileOps fullDisk(fullDiskOps());
        // On a full disk the create fails with ENOSPC, and the check after the braces shows no
        // file of that name is left.
        EXPECT_EQ(createEmptyDictionary(path("full.OVD"), CreateMode::KeepExisting).error, ENOSPC);
    }
    EXPECT_FALSE(fileExists(path("full.OVD"))) << "no empty placeholder is left behind";
}

TEST_F(DictionaryTest, TheIdentityOnDiskFollowsOurWritesAndShowsOthers)
{
    writeDictionary("W.OVD", {"alpha"});
    Dictionary dictionary;
    // No identity before anything is loaded.
    EXPECT_FALSE(dictionary.diskIdentity());
    ASSERT_TRUE(load(dictionary, "W.OVD"));
    ASSERT_TRUE(dictionary.diskIdentity());
    FileIdentity now;
    ASSERT_TRUE(identifyFile(path("W.OVD"), now));
    // After a load the identity is the one identifyFile reports for the file now.
    EXPECT_EQ(*dictionary.diskIdentity(), now);

    ASSERT_TRUE(dictionary.add("beta"));
    ASSERT_TRUE(dictionary.save());
    ASSERT_TRUE(identifyFile(path("W.OVD"), now));
    // A save through the document moves the identity to the file it just wrote.
    EXPECT_EQ(*dictionary.diskIdentity(), now) << "our own save is the new reference";

    writeDictionary("W.OVD", {"written", "by", "another", "program"});
    ASSERT_TRUE(identifyFile(path("W.OVD"), now));
    // A file written outside the document no longer matches the kept identity.
    EXPECT_NE(*dictionary.diskIdentity(), now);
}

// The pages of the decode buffer that the text filled, and that are in memory.
std::pair<std::size_t, std::size_t> residentPages(const char* buffer, std::size_t length)
{
    // Page size from the system, as mincore works in whole pages.
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Only whole pages filled by the text are counted, as the division rounds down: with 4096-byte
    // pages a 10000-byte text gives 2 pages.
    const std::size_t pages = length / page;
    std::vector<unsigned char> resident(pages);
    // mincore needs a page-aligned start address, which the test's buffer from aligned_alloc has;
    // when the call fails, no page is counted as resident.
    if (::mincore(const_cast<char*>(buffer), pages * page, resident.data()) != 0)
        return {pages, 0};
    std::size_t in = 0;
    // mincore sets the lowest bit of a page's byte when that page is resident.
    for (const unsigned char r : resident)
        in += r & 1;
    return {pages, in};
}

// Once the list holds the text, the buffer it was unpacked into gives its
// pages back; it serves the next load all the same.
TEST_F(DictionaryTest, TheUnpackedTextGivesItsPagesBackOnceTheListHoldsIt)
{
    std::vector<std::string> words;
    // Every word has the same six-digit number width, so their text order is their numeric order
    // and the expected list can be compared with the loaded one as it is.
    for (int i = 0; i < 20000; ++i)
        words.push_back("word" + std::to_string(100000 + i));
    writeDictionary("big.OVD", words);
    // The words are 10 characters each, so the text is over 200000 bytes, more than 30 pages even
    // with pages of 4 KiB.
    const std::size_t length = wordList(words).size();
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // aligned_alloc needs a size that is a multiple of the alignment, so the size is rounded up to
    // whole pages: with 4096-byte pages a size of 10000 becomes 12288; the memory comes from
    // aligned_alloc, so std::free releases it.
    const std::unique_ptr<char, decltype(&std::free)> buffer(
        static_cast<char*>(std::aligned_alloc(page, (kDecodeBufferSize + page - 1) / page * page)), &std::free);
    ASSERT_TRUE(buffer);

    // Unpacking once by hand shows the filled pages are resident, so a count of zero after a load
    // comes from the load and not from pages that were never touched.
    ASSERT_TRUE(UnpackTextFile(path("big.OVD"), buffer.get(), kDecodeBufferSize));
    const auto [pages, filled] = residentPages(buffer.get(), length);
    ASSERT_GT(pages, 30u);
    ASSERT_EQ(filled, pages) << "the unpacked text is in memory";

    // Two loads into the same buffer: after the first gave the pages back, the second still
    // unpacks the whole list there.
    for (int load = 0; load < 2; ++load) {
        Dictionary dictionary;
        ASSERT_TRUE(dictionary.load(path("big.OVD"), buffer.get(), kDecodeBufferSize));
        EXPECT_EQ(lemmataOf(dictionary.lemmata()), words);
        EXPECT_EQ(residentPages(buffer.get(), length).second, 0u);
    }
}

TEST(TypedLemma, RefusesWhatALemmaCannotBe)
{
    struct Case {
        std::string typed;
        TypedLemma::Status status;
        std::string textOrProblem;
    };
    // Typed text arrives as UTF-8 and the lemma is its Windows-1252 form; the cases cover empty
    // text, control characters, 255 against 256 characters, and a character the conversion
    // refuses, whose message is the one describeCp1252Failure gives for that conversion.
    const Case cases[] = {
        {"", TypedLemma::Status::Empty, ""},
        {"caf\xC3\xA9", TypedLemma::Status::Ok, "caf\xE9"},
        {"two\nlines", TypedLemma::Status::Invalid, "A lemma cannot contain control characters"},
        {"cr\rhere", TypedLemma::Status::Invalid, "A lemma cannot contain control characters"},
        {std::string("nul\0x", 5), TypedLemma::Status::Invalid, "A lemma cannot contain control characters"},
        {std::string(255, 'x'), TypedLemma::Status::Ok, std::string(255, 'x')},
        {std::string(256, 'x'), TypedLemma::Status::Invalid, "A lemma has at most 255 characters."},
        {"\xE6\x97\xA5", TypedLemma::Status::Invalid, describeCp1252Failure(utf8ToCp1252("\xE6\x97\xA5"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const TypedLemma lemma = typedLemma(c.typed);
        EXPECT_EQ(lemma.status, c.status);
        // The text is compared when the lemma is taken and the problem otherwise; for the Empty
        // case the expected string is empty either way.
        EXPECT_EQ(lemma.ok() ? lemma.text : lemma.problem, c.textOrProblem);
    }
}

TEST_F(DictionaryTest, MergeSourcesLoadOrSayWhyNot)
{
    writeDictionary("src.OVD", {"fig", "kiwi"});
    writeFile(path("words.TxT"), "caf\xC3\xA9 bar\n");
    writeFile(path("notes.text"), "plain text under another name");
    std::vector<char> buffer(kDecodeBufferSize);
    struct Case {
        const char* name;
        MergeSource::Status status;
        int error;
        std::string text;
    };
    // The type of source follows the name: a .TxT name, whatever its case, is read as UTF-8 text
    // and converted, an .OVD name is unpacked to its CRLF lines, a missing file gives CannotLoad
    // with ENOENT, and plain text under a .text name gives BadSource.
    const Case cases[] = {
        {"words.TxT", MergeSource::Status::Loaded, 0, "caf\xE9 bar\n"},
        {"src.OVD", MergeSource::Status::Loaded, 0, "fig\r\nkiwi\r\n"},
        {"missing.txt", MergeSource::Status::CannotLoad, ENOENT, ""},
        {"notes.text", MergeSource::Status::BadSource, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All sources unpack into one buffer, one after the other.
        MergeSource source = loadMergeSource(path(c.name), buffer.data(), buffer.size());
        EXPECT_EQ(source.status, c.status);
        EXPECT_EQ(source.error, c.error);
        std::string text;
        // readMergeText is expected to succeed even for a source that failed, giving empty text.
        EXPECT_TRUE(readMergeText(source.text, text));
        EXPECT_EQ(text, c.text);
    }
    // The word count goes into the message as digits, as it is.
    EXPECT_EQ(newSizeText(1234), "New size is 1234 words");
}

TEST(TypedLemma, RefusesEveryControlCharacterAndOnlyThose)
{
    const std::string kRefusal = "A lemma cannot contain control characters";
    // Every ASCII byte but NUL, put between "a" and "b": 0x01 to 0x1F and 0x7F are refused with
    // the control-character message, every other byte is kept unchanged.
    for (int byte = 0x01; byte <= 0x7F; ++byte) {
        const std::string typed = std::string("a") + static_cast<char>(byte) + "b";
        SCOPED_TRACE(byte);
        const TypedLemma lemma = typedLemma(typed);
        if (byte <= 0x1F || byte == 0x7F) {
            EXPECT_EQ(lemma.status, TypedLemma::Status::Invalid);
            EXPECT_EQ(lemma.problem, kRefusal);
        } else {
            EXPECT_TRUE(lemma.ok());
            EXPECT_EQ(lemma.text, typed);
        }
    }

    // Whatever else is wrong with the text, the control character is named.
    const std::string cases[] = {
        "\xE6\x97\xA5\t",                      // not Windows-1252
        "\xC3\x1B",                            // not UTF-8
        std::string(300, 'x') + "\x1B[2J\r\n", // too long
    };
    // Each of these texts has a second problem as well, yet the problem reported is the control
    // character.
    for (const std::string& typed : cases) {
        SCOPED_TRACE(typed);
        const TypedLemma lemma = typedLemma(typed);
        EXPECT_EQ(lemma.status, TypedLemma::Status::Invalid);
        EXPECT_EQ(lemma.problem, kRefusal);
    }
}

TEST(TypedLemma, RefusesInvisibleCharactersWhichANamedLemmaMayHold)
{
    // namedLemma is held to a wider rule than typedLemma: it keeps bytes a stored lemma may hold
    // that typedLemma refuses.
    const std::string kInvisible = "A lemma cannot contain invisible characters";
    struct Case {
        const char* name;
        std::string typed;
        // Empty means typedLemma takes the text; a no-break space between two words is taken, one
        // at either end is not.
        std::string typedProblem; // empty: taken
        std::string named;        // the text namedLemma gives, empty when it refuses too
    };
    const Case cases[] = {
        {"soft hyphen", "na\xC2\xADive", kInvisible, "na\xADive"},
        {"no-break space last", "word\xC2\xA0", kInvisible, "word\xA0"},
        {"no-break space first", "\xC2\xA0word", kInvisible, "\xA0word"},
        {"no-break space inside", "a\xC2\xA0priori", "", "a\xA0priori"},
        {"undefined byte 0x81", "x\xC2\x81y", kInvisible, "x\x81y"},
        {"undefined byte 0x8D", "x\xC2\x8Dy", kInvisible, "x\x8Dy"},
        {"undefined byte 0x8F", "x\xC2\x8Fy", kInvisible, "x\x8Fy"},
        {"undefined byte 0x90", "x\xC2\x90y", kInvisible, "x\x90y"},
        {"undefined byte 0x9D", "x\xC2\x9Dy", kInvisible, "x\x9Dy"},
        {"tab", "tab\there", "A lemma cannot contain control characters", "tab\there"},
        // Not Windows-1252 either: the invisible character is what is named.
        {"C1 control without a byte", "x\xC2\x85y", kInvisible, ""},
        {"zero-width space", "zero\xE2\x80\x8Bwidth", kInvisible, ""},
        {"byte order mark", "\xEF\xBB\xBFword", kInvisible, ""},
        {"too long", std::string(300, 'x') + "\xC2\xAD", kInvisible, ""},
    };
    // Each case runs both functions on the same UTF-8 text; the last four have no Windows-1252
    // byte, so namedLemma refuses them too while typedLemma still names the invisible character.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TypedLemma typed = typedLemma(c.typed);
        EXPECT_EQ(typed.ok() ? "" : typed.problem, c.typedProblem);
        const TypedLemma named = namedLemma(c.typed);
        // The problem is streamed so that an unexpected refusal by namedLemma shows its reason.
        EXPECT_EQ(named.ok() ? named.text : "", c.named) << named.problem;
    }
    // Empty text is Empty for namedLemma too.
    EXPECT_EQ(namedLemma("").status, TypedLemma::Status::Empty);
}

// ---- sources read in blocks ----

// Feeds a FIFO from a thread, piece after piece from `more`, until nobody
// reads it any more (or `limit` bytes are written).
class FifoFeeder {
public:
    // The writer thread starts at once and waits in open until a reader opens the FIFO; more fills
    // each piece, and limit counts bytes written.
    FifoFeeder(std::string path, std::function<void(std::string&)> more, std::uint64_t limit = UINT64_MAX)
        : m_path(std::move(path))
    {
        // When the FIFO cannot be made, the failure is recorded and the feeder counts as done, so
        // finish returns at once with no thread to join.
        if (::mkfifo(m_path.c_str(), 0600) != 0) {
            ADD_FAILURE() << "mkfifo " << m_path;
            m_done = true;
            return;
        }
        // more and limit are moved into the thread; it uses this for m_path and the two flags, so
        // the feeder must outlive the thread, which the destructor ensures.
        m_thread = std::thread([this, more = std::move(more), limit] {
            // A write to a pipe nobody reads fails with EPIPE instead of ending the program.
            sigset_t pipeSignal;
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            // Blocked for this thread only: a SIGPIPE raised by a write goes to the thread that
            // wrote, so the rest of the test process keeps its handling.
            pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
            // Opening a FIFO for writing blocks until a reader opens it; if open fails, the loop
            // below never runs and the thread ends.
            const int fd = ::open(m_path.c_str(), O_WRONLY);
            std::string piece;
            std::uint64_t written = 0;
            // The limit is checked between pieces, so a piece that straddles it is still written
            // whole.
            while (fd >= 0 && written < limit) {
                piece.clear();
                more(piece);
                std::size_t done = 0;
                while (done < piece.size()) {
                    // write may take only part of a piece; the rest is written from where it
                    // stopped.
                    const ssize_t n = ::write(fd, piece.data() + done, piece.size() - done);
                    if (n < 0) {
                        // Only EPIPE, the reader having gone, counts as cut off; any other error
                        // also ends the writer but finish then reports false.
                        m_cutOff = errno == EPIPE;
                        break;
                    }
                    done += static_cast<std::size_t>(n);
                }
                // A piece left unfinished ends the writer.
                if (done < piece.size())
                    break;
                written += done;
            }
            if (fd >= 0)
                ::close(fd);
            // Set last, after the FIFO is closed, so finish sees done only once nothing more will
            // be written.
            m_done = true;
        });
    }

    // Joins the thread before std::thread is destroyed, which would end the program if the thread
    // were still joinable.
    ~FifoFeeder() { finish(); }

    // Waits for the writer to end (the reading end must be closed by then);
    // true when it ended because nobody read any more.
    bool finish()
    {
        // The caller must have closed its reading end first: while a reader keeps it open, a
        // writer blocked on a full pipe never ends and this loop never returns.
        if (m_thread.joinable()) {
            // A writer still waiting for a reader to open the FIFO meets one
            // that closes at once.
            while (!m_done) {
                // A writer still blocked in open gets a reader here; closing it at once makes the
                // writer's first write fail with EPIPE, ending it as cut off.
                const int fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            m_thread.join();
        }
        return m_cutOff;
    }

private:
    std::string m_path;
    std::thread m_thread;
    // Both flags are written by the writer thread and read by finish on the test's thread, hence
    // atomic.
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_cutOff{false};
};

// The largest resident size so far, in KiB.
long peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is the peak resident size of the process so far, in kilobytes on Linux; it never
    // goes down, so a difference of two readings is the growth of the peak between them.
    return usage.ru_maxrss;
}

TEST_F(DictionaryTest, AFifoFedEverNewWordsWithoutEndEndsWithTheResultThatWouldNotFit)
{
    writeDictionary("W.OVD", {"alpha"});
    const std::string before = readFile(path("W.OVD"));
    Dictionary dictionary;
    ASSERT_TRUE(load(dictionary, "W.OVD"));
    const long peakBefore = peakResidentKiB();

    // Each call appends 1000 words, ten to a line: 'w' then the base-26 digits of a counter that
    // only goes up, least significant first, so n = 1 gives "wb" and n = 26 gives "wab", and no
    // word comes twice.
    FifoFeeder feeder(path("endless.txt"), [n = std::uint64_t{0}](std::string& out) mutable {
        for (int i = 0; i < 1000; ++i) {
            out += 'w';
            for (std::uint64_t k = ++n; k > 0; k /= 26)
                out += static_cast<char>('a' + k % 26);
            out += i % 10 == 9 ? '\n' : ' ';
        }
    });
    // Held in an optional so that the source, and with it the FIFO's reading end, can be destroyed
    // before finish is called.
    std::optional<MergeSource> source = loadMergeSource(path("endless.txt"), m_buffer.data(), m_buffer.size());
    ASSERT_TRUE(*source);
    // A FIFO's line count is not known until its end, so it is not known here at all.
    EXPECT_EQ(source->text.lineCount(), std::nullopt) << "not known before the end";
    // Starts at 1 so that the expected 0 can only come from a call of the progress callback.
    std::size_t lastLineCount = 1;
    const MergeResult merged =
        dictionary.merge(*source, MergeOptions{}, [&](std::size_t, std::size_t count) { lastLineCount = count; });
    source.reset(); // closes the FIFO
    // The writer ended with EPIPE because the reader went away, not because it ran out of words.
    EXPECT_TRUE(feeder.finish()) << "the writer was cut off, not done";

    // The merge ends because its result would pass the length limit, not because the source ended.
    EXPECT_EQ(merged.status, MergeStatus::WouldNotFit);
    EXPECT_EQ(merged.fit, PackStatus::TooLong);
    EXPECT_EQ(lastLineCount, 0u);
    // The refused merge leaves list, unsaved state and file as before.
    EXPECT_EQ(lemmataOf(dictionary.lemmata()), std::vector<std::string>{"alpha"});
    EXPECT_FALSE(dictionary.modified());
    EXPECT_EQ(readFile(path("W.OVD")), before);
    // Bounded memory: far below what holding the source would take.
    EXPECT_LT(peakResidentKiB() - peakBefore, 256 * 1024);
}

TEST_F(DictionaryTest, ALineLongerThan2GiBFromAFifoIsCutIntoItsWords)
{
    writeDictionary("W.OVD", {"alpha"});
    Dictionary dictionary;
    ASSERT_TRUE(load(dictionary, "W.OVD"));
    // Words without a line break beyond 2 GiB, then one more word; long
    // words, so that the test stays quick.
    std::string words;
    // Each repeat of the two words is 39 bytes, so the block takes 1681 repeats, 65559 bytes, with
    // no line break anywhere.
    while (words.size() < 64 * 1024)
        words += "betagammadeltaepsilon zetaetathetaiota ";
    // One piece more than 2 GiB divided by the block: 2^31 / 65559 rounds down to 32756, plus one
    // gives 32757 pieces, 2147516163 bytes, past 2^31.
    const std::uint64_t pieces = (std::uint64_t{1} << 31) / words.size() + 1;
    std::uint64_t written = 0;
    FifoFeeder feeder(
        path("line.txt"),
        [&](std::string& out) {
            // written counts calls: the block until all pieces are out, then "omega" with no
            // separator after it, then nothing.
            out = written < pieces ? words : written == pieces ? "omega" : "";
            ++written;
        },
        pieces * words.size() + 5);
    std::optional<MergeSource> source = loadMergeSource(path("line.txt"), m_buffer.data(), m_buffer.size());
    ASSERT_TRUE(*source);
    // "omega" is ended only by the end of the stream and is still a word.
    const MergeResult merged = dictionary.merge(*source, MergeOptions{});
    source.reset();
    // The writer ended by its limit, so its answer is not checked.
    feeder.finish();
    EXPECT_EQ(merged.status, MergeStatus::Merged);
    EXPECT_EQ(lemmataOfFile("W.OVD"),
              (std::vector<std::string>{"alpha", "betagammadeltaepsilon", "omega", "zetaetathetaiota"}));
}

TEST_F(DictionaryTest, ATextSourceEndsAtItsFirstNulWhateverFollows)
{
    // Ends after its first line: the rest is a hole of zeros far beyond 2 GiB.
    writeFile(path("sparse.txt"), "beta gamma\n");
    // Extends the file to 3 GiB, the bytes past the first line reading as zeros.
    ASSERT_EQ(::truncate(path("sparse.txt").c_str(), std::int64_t{3} << 30), 0);
    // Zeros for ever.
    ASSERT_EQ(::symlink("/dev/zero", path("zero.TXT").c_str()), 0);
    struct Case {
        const char* source;
        std::vector<std::string> lemmata;
    };
    const Case cases[] = {
        {"sparse.txt", {"alpha", "beta", "gamma"}},
        {"zero.TXT", {"alpha"}},
    };
    // Each case writes and loads W.OVD again, because the merge of the first case saved its words
    // there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        writeDictionary("W.OVD", {"alpha"});
        Dictionary dictionary;
        ASSERT_TRUE(load(dictionary, "W.OVD"));
        MergeSource source = loadMergeSource(path(c.source), m_buffer.data(), m_buffer.size());
        ASSERT_TRUE(source);
        // With the text ending at its first NUL the line count is known: one line for the sparse
        // file, none for /dev/zero.
        EXPECT_EQ(source.text.lineCount(), std::optional<std::size_t>(c.lemmata.size() > 1 ? 1 : 0));
        const MergeResult merged = dictionary.merge(source, MergeOptions{});
        // A merge that adds nothing new still ends as Merged.
        EXPECT_EQ(merged.status, MergeStatus::Merged);
        EXPECT_EQ(lemmataOfFile("W.OVD"), c.lemmata);
    }
}

// Reads that fail from the second call on.
int g_readsBeforeFailure = 0;

ssize_t readFailingPartWay(int fd, void* buffer, std::size_t size)
{
    // The counter goes down on every call, failing ones too, so once it reaches zero it stays at
    // or below it and every later call fails with EIO until a test sets it again.
    if (g_readsBeforeFailure-- <= 0) {
        errno = EIO;
        return -1;
    }
    return ::read(fd, buffer, size);
}

TEST_F(DictionaryTest, ASourceThatFailsPartWayChangesNothing)
{
    writeDictionary("W.OVD", {"alpha"});
    const std::string before = readFile(path("W.OVD"));
    std::string text;
    // More than three merge blocks of text, so the merge must read more than once and the failure
    // falls after some words were already read.
    while (text.size() <= 3 * kMergeBlockSize)
        text += "beta gamma delta\r\n";
    writeFile(path("long.txt"), text);

    Dictionary dictionary;
    ASSERT_TRUE(load(dictionary, "W.OVD"));
    MergeSource source = loadMergeSource(path("long.txt"), m_buffer.data(), m_buffer.size());
    ASSERT_TRUE(source);
    MergeResult merged;
    {
        // The system's operations with read alone replaced; the counter is set before they come
        // into force, so the first read of the merge succeeds and the second fails.
        FileOps ops = systemFileOps();
        ops.read = readFailingPartWay;
        g_readsBeforeFailure = 1;
        ScopedFileOps failing(ops);
        merged = dictionary.merge(source, MergeOptions{});
    }
    // The failure is recorded in the source too, with its system error, and the list, the unsaved
    // state and the file stay as they were.
    EXPECT_EQ(merged.status, MergeStatus::CannotLoad);
    EXPECT_EQ(source.status, MergeSource::Status::CannotLoad);
    EXPECT_EQ(source.error, EIO);
    EXPECT_EQ(lemmataOf(dictionary.lemmata()), std::vector<std::string>{"alpha"});
    EXPECT_FALSE(dictionary.modified());
    EXPECT_EQ(readFile(path("W.OVD")), before);
}

// ---- Undo and redo ----

using Lemmata = std::vector<std::string>;
// One action on the document; true when it was done.
using Action = std::function<bool(Dictionary&)>;

Action addLemma(std::string lemma)
{
    return [lemma](Dictionary& d) { return static_cast<bool>(d.add(lemma)); };
}

// The lemma is looked up ignoring case when the action runs, so it works wherever the lemma stands
// by then; when none is found the action reports false without modifying.
Action modifyLemma(std::string from, std::string to)
{
    return [from, to](Dictionary& d) {
        const std::ptrdiff_t index = d.lemmata().findIgnoringCase(from);
        return index >= 0 && static_cast<bool>(d.modify(static_cast<std::size_t>(index), to));
    };
}

Action deleteLemma(std::string lemma)
{
    return [lemma](Dictionary& d) { return static_cast<bool>(d.removeExact(lemma)); };
}

const Action kUndo = [](Dictionary& d) { return static_cast<bool>(d.undo()); };
const Action kRedo = [](Dictionary& d) { return static_cast<bool>(d.redo()); };
const Action kSave = [](Dictionary& d) { return static_cast<bool>(d.save()); };

// An action expected to do nothing.
Action refused(Action action)
{
    // Inverts the outcome, so a step expected to be refused still passes the check that every
    // action succeeds.
    return [action](Dictionary& d) { return !action(d); };
}

TEST_F(DictionaryTest, UndoAndRedoStepThroughTheEditsAndKnowWhenTheListIsTheSavedOne)
{
    // Each case runs its actions on a fresh load of "apple" and "pear" and states the list,
    // unsaved state and the availability of undo and redo it must end with; the unsaved state
    // follows whether the list is at the step that was saved, not whether its content equals the
    // file.
    const struct {
        const char* name;
        std::vector<Action> actions;
        Lemmata list;
        bool unsaved;
        bool canUndo;
        bool canRedo;
    } cases[] = {
        {"nothing to undo or redo", {refused(kUndo), refused(kRedo)}, {"apple", "pear"}, false, false, false},
        {"add undone", {addLemma("fig"), kUndo}, {"apple", "pear"}, false, false, true},
        {"add undone and redone", {addLemma("fig"), kUndo, kRedo}, {"apple", "fig", "pear"}, true, true, false},
        {"modify undone", {modifyLemma("apple", "zebra"), kUndo}, {"apple", "pear"}, false, false, true},
        {"modify redone", {modifyLemma("apple", "zebra"), kUndo, kRedo}, {"pear", "zebra"}, true, true, false},
        {"delete undone", {deleteLemma("pear"), kUndo}, {"apple", "pear"}, false, false, true},
        {"delete redone", {deleteLemma("pear"), kUndo, kRedo}, {"apple"}, true, true, false},
        {"three edits undone one by one",
         {addLemma("fig"), modifyLemma("apple", "apricot"), deleteLemma("pear"), kUndo, kUndo},
         {"apple", "fig", "pear"},
         true,
         true,
         true},
        {"three edits undone and redone to the end",
         {addLemma("fig"), modifyLemma("apple", "apricot"), deleteLemma("pear"), kUndo, kUndo, kUndo, refused(kUndo),
          kRedo, kRedo, kRedo, refused(kRedo)},
         {"apricot", "fig"},
         true,
         true,
         false},
        {"an edit undone by hand is no way back",
         {addLemma("fig"), deleteLemma("fig")},
         {"apple", "pear"},
         true,
         true,
         false},
        {"saved, then undone", {addLemma("fig"), kSave, kUndo}, {"apple", "pear"}, true, false, true},
        {"saved, undone and redone to the saved list",
         {addLemma("fig"), kSave, kUndo, kRedo},
         {"apple", "fig", "pear"},
         false,
         true,
         false},
        {"saved twice, undone to the first save",
         {addLemma("fig"), kSave, deleteLemma("pear"), kSave, kUndo},
         {"apple", "fig", "pear"},
         true,
         true,
         true},
        {"a new edit drops what could be redone",
         {addLemma("fig"), kUndo, addLemma("kiwi"), refused(kRedo)},
         {"apple", "kiwi", "pear"},
         true,
         true,
         false},
        {"a new edit after undoing past the save leaves no way back to it",
         {addLemma("fig"), kSave, kUndo, addLemma("kiwi"), kUndo},
         {"apple", "pear"},
         true,
         false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeDictionary("W.OVD", {"apple", "pear"});
        Dictionary dictionary;
        ASSERT_TRUE(load(dictionary, "W.OVD"));
        for (std::size_t i = 0; i < c.actions.size(); ++i) {
            // Stops the case at the first action that does not go as described and names its
            // position in the list.
            ASSERT_TRUE(c.actions[i](dictionary)) << "action " << i;
        }
        EXPECT_EQ(lemmataOf(dictionary.lemmata()), c.list);
        EXPECT_EQ(dictionary.modified(), c.unsaved);
        EXPECT_EQ(dictionary.canUndo(), c.canUndo);
        EXPECT_EQ(dictionary.canRedo(), c.canRedo);
    }
}

TEST_F(DictionaryTest, UndoAndRedoTellTheObserversRowByRowAndWhereTheLemmaStands)
{
    // Records each notification as text, so the expected order and indices can be compared
    // directly.
    struct Recorder : DictionaryObserver {
        std::vector<std::string> events;
        void lemmaAboutToBeInserted(std::size_t i) override { events.push_back("insert " + std::to_string(i)); }
        void lemmaAboutToBeRemoved(std::size_t i) override { events.push_back("remove " + std::to_string(i)); }
        void lemmataAboutToBeReplaced() override { events.emplace_back("reset"); }
    };
    const struct {
        const char* name;
        Action edit;
        bool redo; // undone, then redone
        UndoChange change;
        std::size_t index;
        std::vector<std::string> events;
    } cases[] = {
        {"add undone", addLemma("fig"), false, UndoChange::Removed, 1, {"remove 1"}},
        {"add redone", addLemma("fig"), true, UndoChange::Inserted, 1, {"insert 1"}},
        {"delete undone", deleteLemma("apple"), false, UndoChange::Inserted, 0, {"insert 0"}},
        {"delete redone", deleteLemma("apple"), true, UndoChange::Removed, 0, {"remove 0"}},
        {"modify undone", modifyLemma("apple", "zebra"), false, UndoChange::Replaced, 0, {"remove 2", "insert 0"}},
        {"modify redone", modifyLemma("apple", "zebra"), true, UndoChange::Replaced, 2, {"remove 0", "insert 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dictionary dictionary;
        ASSERT_TRUE(dictionary.loadText(path("W.OVD"), wordList({"apple", "pear", "quince"})));
        ASSERT_TRUE(c.edit(dictionary));
        if (c.redo) {
            ASSERT_TRUE(dictionary.undo());
        }
        // Attached only after the edit, and after the undo that comes before a redo, so only the
        // step under test is recorded.
        Recorder recorder;
        dictionary.addObserver(&recorder);
        const UndoResult result = c.redo ? dictionary.redo() : dictionary.undo();
        // Detached before the recorder goes out of scope at the end of the iteration.
        dictionary.removeObserver(&recorder);
        EXPECT_EQ(result.change, c.change);
        EXPECT_EQ(result.index, c.index);
        EXPECT_EQ(recorder.events, c.events);
    }
}

TEST_F(DictionaryTest, ReplacingTheListAsAWholeForgetsTheStepsAndSavingKeepsThem)
{
    writeFile(path("source.txt"), "quince\n");
    // Each case starts with both an undo and a redo available: two adds, then the second one
    // undone.
    const struct {
        const char* name;
        Action run;
        bool keepsSteps;
    } cases[] = {
        {"save", kSave, true},
        {"load", [&](Dictionary& d) { return static_cast<bool>(load(d, "other.OVD")); }, false},
        {"create over the file", [&](Dictionary& d) { return static_cast<bool>(d.create(path("W.OVD"))); }, false},
        {"create another file", [&](Dictionary& d) { return static_cast<bool>(d.create(path("new.OVD"))); }, false},
        {"merge", [](Dictionary& d) { return static_cast<bool>(d.merge("quince", MergeOptions{})); }, false},
        {"merge cancelled over a file changed on disk",
         [&](Dictionary& d) {
             // Writing the file again makes it differ from the loaded one; with default options
             // the merge is expected to end as Cancelled.
             writeDictionary("W.OVD", {"grape"});
             return d.merge("quince", MergeOptions{}).status == MergeStatus::Cancelled;
         },
         true},
        {"save with the edits re-applied onto a file changed on disk",
         [&](Dictionary& d) {
             writeDictionary("W.OVD", {"grape"});
             return static_cast<bool>(d.save(applyToCurrent()));
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeDictionary("W.OVD", {"apple", "pear"});
        writeDictionary("other.OVD", {"fig"});
        Dictionary dictionary;
        ASSERT_TRUE(load(dictionary, "W.OVD"));
        ASSERT_TRUE(dictionary.add("kiwi"));
        ASSERT_TRUE(dictionary.add("lime"));
        ASSERT_TRUE(dictionary.undo());
        ASSERT_TRUE(c.run(dictionary));
        // Saving, including a save onto changed content, and a cancelled merge keep both undo and
        // redo; load, create and a completed merge drop both.
        EXPECT_EQ(dictionary.canUndo(), c.keepsSteps);
        EXPECT_EQ(dictionary.canRedo(), c.keepsSteps);
    }
}

TEST_F(DictionaryTest, EditsUndoneAreNotReappliedOntoAFileChangedOnDisk)
{
    writeDictionary("W.OVD", {"apple", "pear", "quince"});
    Dictionary dictionary;
    ASSERT_TRUE(load(dictionary, "W.OVD"));
    // Adding "fig" and deleting "pear" are both undone, modifying "quince" is undone and redone,
    // so only the modify is in effect when the file is saved.
    ASSERT_TRUE(dictionary.add("fig"));
    ASSERT_TRUE(dictionary.undo());
    ASSERT_TRUE(deleteLemma("pear")(dictionary));
    ASSERT_TRUE(dictionary.undo());
    ASSERT_TRUE(modifyLemma("quince", "quinoa")(dictionary));
    ASSERT_TRUE(dictionary.undo());
    ASSERT_TRUE(dictionary.redo());
    // Another program's content: "grape" added to the original three.
    writeDictionary("W.OVD", {"apple", "grape", "pear", "quince"});
    // Only the modify in effect goes onto the current content; the undone add and delete are not
    // made again.
    ASSERT_TRUE(dictionary.save(applyToCurrent()));
    const Lemmata expected{"apple", "grape", "pear", "quinoa"};
    EXPECT_EQ(lemmataOfFile("W.OVD"), expected);
    EXPECT_EQ(lemmataOf(dictionary.lemmata()), expected);
    EXPECT_FALSE(dictionary.modified());
}

// After a save that put the edits onto content another program wrote, the
// steps go on: each is taken back or made again on that content, or, when the
// content no longer allows it, refused with the reason and nothing changed.
TEST_F(DictionaryTest, UndoGoesOnAfterTheEditsWentOntoAFileChangedOnDisk)
{
    writeDictionary("W.OVD", {"apple", "pear", "quince"});
    Dictionary dictionary;
    ASSERT_TRUE(load(dictionary, "W.OVD"));
    ASSERT_TRUE(dictionary.add("fig"));
    ASSERT_TRUE(deleteLemma("pear")(dictionary));
    ASSERT_TRUE(modifyLemma("quince", "quinoa")(dictionary));
    // The other program adds "grape" and spells "pear" "Pear": our three
    // edits go onto its content.
    writeDictionary("W.OVD", {"apple", "grape", "Pear", "quince"});
    ASSERT_TRUE(dictionary.save(applyToCurrent()));
    EXPECT_EQ(lemmataOf(dictionary.lemmata()), (Lemmata{"apple", "fig", "grape", "Pear", "quinoa"}))
        << "our deletion of pear took out the spelling we deleted only";
    EXPECT_EQ(lemmataOfFile("W.OVD"), lemmataOf(dictionary.lemmata()));
    EXPECT_FALSE(dictionary.modified());
    ASSERT_TRUE(dictionary.canUndo());

    // Undo the modify: quince comes back on the new content.
    const UndoResult modify = dictionary.undo();
    EXPECT_EQ(modify.change, UndoChange::Replaced);
    EXPECT_EQ(lemmataOf(dictionary.lemmata()), (Lemmata{"apple", "fig", "grape", "Pear", "quince"}));
    EXPECT_TRUE(dictionary.modified());

    // Undo the delete of "pear": "Pear" is there now, equal with case ignored.
    const UndoResult blocked = dictionary.undo();
    EXPECT_EQ(blocked.change, UndoChange::Blocked);
    EXPECT_FALSE(blocked);
    EXPECT_EQ(blocked.reason, "\"Pear\" is in the list already");
    EXPECT_EQ(lemmataOf(dictionary.lemmata()), (Lemmata{"apple", "fig", "grape", "Pear", "quince"}))
        << "nothing changed";
    EXPECT_TRUE(dictionary.canUndo()) << "the step stays, to be tried again";

    // Redo still makes the modify again, back to the saved state.
    ASSERT_TRUE(dictionary.redo());
    EXPECT_FALSE(dictionary.modified());

    // A lemma the other program took out cannot be taken back out by undo.
    ASSERT_TRUE(dictionary.add("kiwi"));
    ASSERT_TRUE(dictionary.save());
    writeDictionary("W.OVD", {"apple"});
    ASSERT_TRUE(dictionary.add("lime"));
    ASSERT_TRUE(dictionary.save(applyToCurrent()));
    ASSERT_TRUE(dictionary.undo()) << "lime goes";
    const UndoResult gone = dictionary.undo();
    EXPECT_EQ(gone.change, UndoChange::Blocked);
    EXPECT_EQ(gone.reason, "\"kiwi\" is no longer in the list");
}

// The fit in the file format that the document keeps along with its changes
// is the one a count of the whole list gives, after every kind of change.
TEST_F(DictionaryTest, TheKeptFitFollowsEveryChangeOfTheList)
{
    writeDictionary("W.OVD", {"apple", "pear"});
    Dictionary dictionary;
    const struct {
        const char* name;
        Action change;
    } steps[] = {
        {"load", [&](Dictionary& d) { return static_cast<bool>(load(d, "W.OVD")); }},
        {"add", addLemma("\xE9t\xE9")},
        {"modify", modifyLemma("pear", "poire")},
        {"delete", deleteLemma("apple")},
        {"undo", [](Dictionary& d) { return static_cast<bool>(d.undo()); }},
        {"redo", [](Dictionary& d) { return static_cast<bool>(d.redo()); }},
        {"add all",
         [](Dictionary& d) {
             // Two adjacent literals join into one string; written as one, the escape would also
             // take "be" as hex digits, since a hex escape reads every hex digit that follows it.
             return static_cast<bool>(d.addAll({"zoo", "\xFC"
                                                       "ber"}));
         }},
        {"merge", [](Dictionary& d) { return static_cast<bool>(d.merge("Quick brown fox", MergeOptions{})); }},
        {"save", kSave},
        {"create", [&](Dictionary& d) { return static_cast<bool>(d.create(path("W.OVD"))); }},
        {"add after create", addLemma("x")},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(step.change(dictionary));
        // A fit counted afresh from the whole text of the list, to compare with the one the
        // document keeps.
        TextFit counted;
        counted.addText(dictionary.lemmata().text());
        // Both the length and the count of distinct byte values must agree, after every kind of
        // change.
        EXPECT_EQ(dictionary.fit().length(), counted.length());
        EXPECT_EQ(dictionary.fit().distinctBytes(), counted.distinctBytes());
    }
}

} // namespace
} // namespace lexido::test
