// lexido-cli writers side by side and cut short: two programs writing the
// same dictionary at once lose no word, a writer killed at any moment leaves
// the old dictionary or the whole new one, and a writer that cannot have the
// folder's lock within --wait writes nothing.
//
// The stress tests are bounded (rounds, not time) and print their figures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <map>
#include <random>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "base/folderlock.h"
#include "codec/packedfile.h"
#include "operations/history.h"
#include "operations/lemmalist.h"
#include "tests/testsupport.h"

// The environment handed to every spawned lexido-cli, so the LC_ALL that SetUpTestSuite sets
// reaches each child.
extern char** environ;

namespace lexido::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The packed empty text.
const std::string kEmptyDictionary = bytes({0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x80});

// What one lexido-cli run left behind: how it ended, and the text it wrote to its standard output
// and standard error.
struct Finished {
    int status = -1;     // the exit status, -1 when killed
    bool killed = false; // ended by a signal
    std::string out;
    std::string err;
};

// Runs lexido-cli in a folder, several at once if need be; the output of each
// run goes to files of its own.
class Cli {
public:
    // The folder becomes the current folder of every child, so relative names such as "d.OVD"
    // resolve inside it.
    explicit Cli(std::string folder) : m_folder(std::move(folder)) {}

    // Spawns one run without waiting for it, so several may run at once. Each run gets output
    // files of its own in the scratch folder, named by a serial number, such as out-3 and err-3.
    // The paths are remembered under the child's pid for wait, which each started pid needs
    // exactly once. A failed spawn throws after the file actions are released, and nothing is
    // recorded.
    pid_t start(const std::vector<std::string>& args)
    {
        const int id = m_started++;
        const std::string outPath = m_scratch.file("out-" + std::to_string(id));
        const std::string errPath = m_scratch.file("err-" + std::to_string(id));
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // In the child only: descriptors 1 and 2 are opened onto the new files, truncated, before
        // the program starts.
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // A glibc extension that changes the current folder of the child alone; the test process
        // stays where it is.
        posix_spawn_file_actions_addchdir_np(&actions, m_folder.c_str());
        ArgumentVector argv(LEXIDO_CLI_PATH, args);
        pid_t pid = 0;
        // posix_spawn returns an error number instead of setting errno, and zero on success.
        const int spawned = posix_spawn(&pid, LEXIDO_CLI_PATH, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            throw std::runtime_error("cannot start " LEXIDO_CLI_PATH);
        m_outputs[pid] = {outPath, errPath};
        return pid;
    }

    // Blocks until that child ends and reaps it, so a killed child's pid cannot be reused before
    // this call. status stays -1 when waitpid fails or the child did not exit normally; killed
    // comes from WIFSIGNALED. Both output files are read and then unlinked, so hundreds of rounds
    // leave no files behind.
    Finished wait(pid_t pid)
    {
        Finished finished;
        int status = 0;
        if (::waitpid(pid, &status, 0) == pid) {
            if (WIFEXITED(status))
                finished.status = WEXITSTATUS(status);
            finished.killed = WIFSIGNALED(status);
        }
        // Copied out by value before erase, which destroys the map entry a reference would point
        // to.
        const auto [outPath, errPath] = m_outputs[pid];
        m_outputs.erase(pid);
        finished.out = readFile(outPath);
        finished.err = readFile(errPath);
        ::unlink(outPath.c_str());
        ::unlink(errPath.c_str());
        return finished;
    }

    // One run at a time: start, then wait at once.
    Finished run(const std::vector<std::string>& args) { return wait(start(args)); }

private:
    std::string m_folder;
    // Output files live here, apart from m_folder, so they never count among the files the tests
    // inspect in the dictionary's folder.
    TempDir m_scratch;
    // Counts starts for the file names and is never reset, so names stay unique for the object's
    // life.
    int m_started = 0;
    // The output paths of runs started and not yet waited for, keyed by pid.
    std::map<pid_t, std::pair<std::string, std::string>> m_outputs;
};

// A lowercase word of letters only for a number, so that merge takes it whole.
std::string wordFor(const std::string& stem, int number)
{
    // Appends four letters, the number's base-26 digits lowest first. For example, 27 gives 'b'
    // (27 % 26 = 1), then 'b' (27 / 26 = 1), then 'a' and 'a', so the result is stem + "bbaa". The
    // numbers 0 to 456975 all give distinct words, and every number the tests pass is far below
    // that.
    std::string word = stem;
    for (int i = 0; i < 4; ++i) {
        word.push_back(static_cast<char>('a' + number % 26));
        number /= 26;
    }
    return word;
}

// The lemmata of a dictionary file sorted by their bytes; nothing when it
// does not load.
std::optional<std::vector<std::string>> lemmaSet(const std::string& path)
{
    // Allocated once and reused by every call, since the buffer is large and the tests load many
    // times.
    static std::vector<char> buffer(kDecodeBufferSize);
    MessageRecorder quiet;
    // A file that does not unpack yields nullopt, so callers can tell it from an empty dictionary.
    if (!UnpackTextFile(path, buffer.data(), buffer.size()))
        return std::nullopt;
    LemmaList list;
    list.setText(buffer.data());
    std::vector<std::string> lemmata = lemmataOf(list);
    // Sorted so callers can binary_search it and compare it with sorted expectations.
    std::sort(lemmata.begin(), lemmata.end());
    return lemmata;
}

void sleepFor(std::chrono::microseconds duration)
{
    // Splits the duration into seconds and nanoseconds; 1,500,000 microseconds becomes 1 second
    // and 500,000,000 nanoseconds.
    timespec left{static_cast<time_t>(duration.count() / 1000000),
                  static_cast<long>(duration.count() % 1000000) * 1000};
    // nanosleep stores the time still left in its second argument, so a sleep cut short by a
    // signal resumes with only the remainder. Any other error ends the sleep early.
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

class CliConcurrency : public ::testing::Test {
protected:
    // Runs once before the suite's first test and before any child is spawned, so each child
    // inherits the setting through environ.
    static void SetUpTestSuite()
    {
        // The root collation for every run, whatever the machine's locale.
        setenv("LC_ALL", "C.UTF-8", 1);
    }

    // A name inside the folder that every run uses as its current folder.
    std::string path(const std::string& name) const { return m_dir.file(name); }

    // Rounds of two `lexido-cli COMMAND d.OVD SOURCE` at once, one source
    // named "left", the other "right", each written by `textOf(stem, round)`
    // first; the number of writers that failed.
    int twoWritersPerRound(const char* command, int rounds,
                           const std::function<std::string(const std::string& stem, int round)>& textOf)
    {
        // The sources live in a folder of their own, so they never count among the files left in
        // the dictionary's folder.
        TempDir sources;
        int failedExits = 0;
        for (int round = 0; round < rounds; ++round) {
            std::vector<pid_t> running;
            // Both writers of a round start before either is waited for, so they overlap. textOf
            // runs for left, then for right, each time before that writer starts, so anything it
            // records is in place before its writer runs. Source names differ per round, such as
            // left3.txt.
            for (const std::string stem : {"left", "right"}) {
                const std::string source = sources.file(stem + std::to_string(round) + ".txt");
                writeFile(source, textOf(stem, round));
                running.push_back(m_cli.start({command, "d.OVD", source}));
            }
            // Waited for in start order; a failure is both reported and counted for the printed
            // figures.
            for (const pid_t pid : running) {
                const Finished finished = m_cli.wait(pid);
                EXPECT_EQ(finished.status, 0) << "round " << round << ": " << finished.err;
                failedExits += finished.status != 0;
            }
        }
        return failedExits;
    }

    // Declared before m_cli, so it is built first and its path is ready when m_cli is constructed;
    // swapping the two declarations would hand Cli the path of an unbuilt TempDir.
    TempDir m_dir;
    Cli m_cli{m_dir.path()};
};

TEST_F(CliConcurrency, TwoWritersAtOnceLoseNoWord)
{
    constexpr int kRounds = 100;
    // The two starting lemmata account for the +2 in the final size check.
    ASSERT_TRUE(packTextFile(path("d.OVD"), wordList({"first", "second"})));
    std::vector<std::string> added;
    int failedExits = 0;
    for (int round = 0; round < kRounds; ++round) {
        const std::string one = wordFor("one", round);
        const std::string two = wordFor("two", round);
        // Both adds start before either is waited for, so they race for the same dictionary.
        const pid_t first = m_cli.start({"add", "d.OVD", one});
        const pid_t second = m_cli.start({"add", "d.OVD", two});
        for (const pid_t pid : {first, second}) {
            const Finished finished = m_cli.wait(pid);
            EXPECT_EQ(finished.status, 0) << "round " << round << ": " << finished.err;
            failedExits += finished.status != 0;
        }
        // Recorded whatever the exit status, so a failed add also shows up as a lost word.
        added.push_back(one);
        added.push_back(two);
    }

    // Loaded once, after every round, so a word dropped by any later write counts as lost.
    const std::optional<std::vector<std::string>> lemmata = lemmaSet(path("d.OVD"));
    ASSERT_TRUE(lemmata);
    std::size_t lost = 0;
    for (const std::string& word : added)
        lost += !std::binary_search(lemmata->begin(), lemmata->end(), word);
    const std::vector<std::string> debris = debrisIn(m_dir.path());
    std::printf("two adding writers: %d rounds of 2, %zu words added, %zu lost, %d failed exits, %zu files of debris\n",
                kRounds, added.size(), lost, failedExits, debris.size());
    RecordProperty("rounds", kRounds);
    RecordProperty("wordsLost", static_cast<int>(lost));
    RecordProperty("debris", static_cast<int>(debris.size()));
    EXPECT_EQ(lost, 0u);
    // The size check shows that no word was stored twice, beside showing that none was lost.
    EXPECT_EQ(lemmata->size(), added.size() + 2);
    EXPECT_EQ(debris, std::vector<std::string>{});
}

TEST_F(CliConcurrency, TwoMergesAtOnceKeepTheUnionOfTheirSources)
{
    // 20 rounds of two sources with 150 words each: 6000 words to merge, beside "first".
    constexpr int kRounds = 20;
    constexpr int kWordsPerSource = 150;
    ASSERT_TRUE(packTextFile(path("d.OVD"), wordList({"first"})));
    std::vector<std::string> merged = {"first"};
    const int failedExits = twoWritersPerRound("merge", kRounds, [&](const std::string& stem, int round) {
        std::string text;
        for (int i = 0; i < kWordsPerSource; ++i) {
            // The numbers round × 150 + i never repeat across rounds, and the stems differ, so
            // every word is new; for example, round 2, word 5 is number 305.
            const std::string word = wordFor(stem, round * kWordsPerSource + i);
            // A line break after every tenth word and a space otherwise, so each source holds both
            // separators.
            text += word + (i % 10 == 9 ? "\n" : " ");
            // Filled inside the callback, which twoWritersPerRound calls in this process before it
            // spawns each writer.
            merged.push_back(word);
        }
        return text;
    });

    const std::optional<std::vector<std::string>> lemmata = lemmaSet(path("d.OVD"));
    ASSERT_TRUE(lemmata);
    std::sort(merged.begin(), merged.end());
    std::size_t lost = 0;
    for (const std::string& word : merged)
        lost += !std::binary_search(lemmata->begin(), lemmata->end(), word);
    const std::vector<std::string> debris = debrisIn(m_dir.path());
    std::printf(
        "two merging writers: %d rounds of 2, %zu words merged, %zu lost, %d failed exits, %zu files of debris\n",
        kRounds, merged.size() - 1, lost, failedExits, debris.size());
    RecordProperty("rounds", kRounds);
    RecordProperty("wordsLost", static_cast<int>(lost));
    RecordProperty("debris", static_cast<int>(debris.size()));
    EXPECT_EQ(lost, 0u);
    // Equality proves that no word is lost, none is extra and none appears twice.
    EXPECT_EQ(*lemmata, merged);
    EXPECT_EQ(debris, std::vector<std::string>{});
}

// Import plans from its source before it takes the folder's lock: a word the
// other import added meanwhile is found present under the lock, never added
// twice, and no word of either list is lost.
TEST_F(CliConcurrency, TwoImportsAtOnceKeepTheUnionOfTheirListsOnce)
{
    constexpr int kRounds = 20;
    constexpr int kWordsPerList = 100;
    ASSERT_TRUE(packTextFile(path("d.OVD"), wordList({"first"})));
    std::vector<std::string> imported = {"first"};
    const int failedExits = twoWritersPerRound("import", kRounds, [&](const std::string& stem, int round) {
        // Both lists hold the round's shared word.
        const std::string shared = wordFor("both", round);
        if (stem == "left")
            imported.push_back(shared);
        std::string list = shared + "\n";
        for (int i = 0; i < kWordsPerList; ++i) {
            const std::string word = wordFor(stem, round * kWordsPerList + i);
            list += word + "\n";
            imported.push_back(word);
        }
        return list;
    });

    const std::optional<std::vector<std::string>> lemmata = lemmaSet(path("d.OVD"));
    ASSERT_TRUE(lemmata);
    std::sort(imported.begin(), imported.end());
    std::printf("two importing writers: %d rounds of 2, %zu distinct words, %zu lemmata, %d failed exits\n", kRounds,
                imported.size(), lemmata->size(), failedExits);
    // Equality would fail if either import added the shared word a second time.
    EXPECT_EQ(*lemmata, imported);
    EXPECT_EQ(debrisIn(m_dir.path()), std::vector<std::string>{});
}

// How long an undisturbed run takes, so that the kills below fall anywhere
// in it; at most 20 ms.
std::chrono::microseconds lifetimeOf(Cli& cli, const std::vector<std::string>& args)
{
    // Times the whole run, spawn and wait included; the cap keeps the kill delays short on a slow
    // machine.
    const auto started = Clock::now();
    const Finished finished = cli.run(args);
    EXPECT_EQ(finished.status, 0) << finished.err;
    return std::min<std::chrono::microseconds>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started), 20ms);
}

TEST_F(CliConcurrency, AnAddKilledAtAnyMomentLeavesTheOldDictionaryOrTheNewOne)
{
    constexpr int kRounds = 100;
    // A fixed seed gives the same sequence of delays on every run; it is printed with the figures.
    constexpr unsigned kSeed = 20240611;
    // Large enough that reading, packing and writing it take a while.
    std::vector<std::string> big;
    // 30000 distinct words from wordFor, sorted by their bytes.
    for (int i = 0; i < 30000; ++i)
        big.push_back(wordFor("lemma", i));
    std::sort(big.begin(), big.end());
    ASSERT_TRUE(packTextFile(path("d.OVD"), wordList(big)));
    // This undisturbed add changes the dictionary, so the baseline is loaded after it and already
    // holds "calibration".
    const std::chrono::microseconds lifetime = lifetimeOf(m_cli, {"add", "d.OVD", "calibration"});
    std::optional<std::vector<std::string>> before = lemmaSet(path("d.OVD"));
    ASSERT_TRUE(before);

    std::mt19937 random(kSeed);
    // Delays run from zero to the measured lifetime, inclusive, so some kills land before the
    // program starts its work and some after it has ended.
    std::uniform_int_distribution<long> delay(0, lifetime.count());
    int killed = 0;
    int old = 0;
    int written = 0;
    int neither = 0;
    int leftTemporary = 0; // rounds after which a temporary file was left for the next writer
    for (int round = 0; round < kRounds; ++round) {
        const std::string word = wordFor("added", round);
        const pid_t pid = m_cli.start({"add", "d.OVD", word});
        sleepFor(std::chrono::microseconds(delay(random)));
        ::kill(pid, SIGKILL);
        const Finished finished = m_cli.wait(pid);
        // Counts only the runs ended by the signal; the others had finished first.
        killed += finished.killed;
        // Checked right after the kill, before any other writer runs; a leftover temporary file is
        // counted, not failed.
        leftTemporary += !debrisIn(m_dir.path()).empty();

        // The one acceptable new dictionary: the baseline with the word inserted where byte order
        // puts it.
        std::vector<std::string> after = *before;
        after.insert(std::upper_bound(after.begin(), after.end(), word), word);
        const std::optional<std::vector<std::string>> now = lemmaSet(path("d.OVD"));
        // A file that does not load is nullopt, so it equals neither engaged value.
        if (now == before) {
            ++old;
        } else if (now == after) {
            ++written;
            // A completed add becomes the baseline for the next round.
            before = std::move(after);
        } else {
            ++neither;
            ADD_FAILURE() << "round " << round << ": neither the old dictionary nor the new one"
                          << (now ? "" : " (it does not load)");
            // Stops at the first bad round, since later rounds would compare against an unknown
            // baseline.
            break;
        }
    }
    // One undisturbed add must clear whatever temporary files the killed writers left.
    const Finished last = m_cli.run({"add", "d.OVD", "final"});
    EXPECT_EQ(last.status, 0) << last.err;
    const std::vector<std::string> debris = debrisIn(m_dir.path());
    std::printf("killed adds: %d rounds (seed %u, kills within %lld us), %d killed before the end, %d left the old "
                "dictionary, %d the new one, %d neither, %d a temporary file; %zu files of debris after the next add\n",
                kRounds, kSeed, static_cast<long long>(lifetime.count()), killed, old, written, neither, leftTemporary,
                debris.size());
    RecordProperty("rounds", kRounds);
    RecordProperty("neitherOldNorNew", neither);
    RecordProperty("debris", static_cast<int>(debris.size()));
    EXPECT_EQ(neither, 0);
    EXPECT_EQ(debris, std::vector<std::string>{});
}

TEST_F(CliConcurrency, ACreateKilledAtAnyMomentLeavesNoFileOrTheWholeOne)
{
    constexpr int kRounds = 100;
    constexpr unsigned kSeed = 20240612;
    // The calibration run leaves d.OVD behind; each round removes it first.
    const std::chrono::microseconds lifetime = lifetimeOf(m_cli, {"create", "d.OVD"});
    std::mt19937 random(kSeed);
    std::uniform_int_distribution<long> delay(0, lifetime.count());
    int killed = 0;
    int absent = 0;
    int whole = 0;
    int partial = 0;
    int leftTemporary = 0; // rounds after which a temporary file was left for the next writer
    for (int round = 0; round < kRounds; ++round) {
        ::unlink(path("d.OVD").c_str());
        const pid_t pid = m_cli.start({"create", "d.OVD"});
        sleepFor(std::chrono::microseconds(delay(random)));
        ::kill(pid, SIGKILL);
        killed += m_cli.wait(pid).killed;
        leftTemporary += !debrisIn(m_dir.path()).empty();

        // No file at all is one of the two acceptable outcomes.
        if (!fileExists(path("d.OVD"))) {
            ++absent;
            continue;
        }
        const std::string content = readFile(path("d.OVD"));
        const Finished checked = m_cli.run({"check", "d.OVD"});
        // A whole file needs both the exact bytes of the empty dictionary and a passing check.
        if (content == kEmptyDictionary && checked.status == 0) {
            ++whole;
        } else {
            ++partial;
            ADD_FAILURE() << "round " << round << ": " << content.size() << " bytes; check says " << checked.err;
        }
    }
    ::unlink(path("d.OVD").c_str());
    const Finished last = m_cli.run({"create", "d.OVD"});
    EXPECT_EQ(last.status, 0) << last.err;
    EXPECT_EQ(readFile(path("d.OVD")), kEmptyDictionary);
    const std::vector<std::string> debris = debrisIn(m_dir.path());
    std::printf("killed creates: %d rounds (seed %u, kills within %lld us), %d killed before the end, %d left no "
                "file, %d the whole one, %d a part, %d a temporary file; %zu files of debris after the next create\n",
                kRounds, kSeed, static_cast<long long>(lifetime.count()), killed, absent, whole, partial, leftTemporary,
                debris.size());
    RecordProperty("rounds", kRounds);
    RecordProperty("partialFiles", partial);
    RecordProperty("debris", static_cast<int>(debris.size()));
    EXPECT_EQ(partial, 0);
    EXPECT_EQ(debris, std::vector<std::string>{});
}

// Every writer waits at most --wait seconds for a lock another program holds,
// then writes nothing; with the lock free the same commands succeed.
TEST_F(CliConcurrency, AWriterGivesUpAfterItsWaitAndWritesNothing)
{
    // The sources are kept apart from the dictionary folder, so debrisIn never sees them.
    TempDir sources;
    ASSERT_TRUE(packTextFile(path("d.OVD"), wordList({"apple", "berry"})));
    writeFile(sources.file("words.txt"), "cherry date");
    writeFile(sources.file("words.raw"), wordList({"elder", "fig"}));
    // Each case pairs a command with the file its refusal names. The --wait values are four
    // spellings of 0.3 seconds: after a space or "=", with a leading dot, or with a trailing zero.
    const struct {
        std::vector<std::string> args;
        const char* target;
    } cases[] = {
        {{"add", "d.OVD", "kiwi", "--wait", "0.3"}, "d.OVD"},
        {{"delete", "d.OVD", "apple", "--wait=0.3"}, "d.OVD"},
        {{"merge", "d.OVD", sources.file("words.txt"), "--wait", ".3"}, "d.OVD"},
        {{"pack", sources.file("words.raw"), "d.OVD", "--wait", "0.30"}, "d.OVD"},
        {{"create", "new.OVD", "--wait", "0.3"}, "new.OVD"},
    };
    {
        // Holds the folder's lock until the end of this block, so every case inside it must give
        // up.
        test::OtherLockHolder holder(m_dir.path());
        const std::string before = readFile(path("d.OVD"));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.args[0]);
            const auto started = Clock::now();
            const Finished finished = m_cli.run(c.args);
            const auto waited = Clock::now() - started;
            EXPECT_EQ(finished.status, 1);
            EXPECT_EQ(finished.err, std::string("lexido-cli: ") + c.target +
                                        " is being written by another program; nothing was written\n");
            // The refusal may come only after the full wait.
            EXPECT_GE(waited, 300ms);
            // Checked after every case: neither the dictionary nor new.OVD may have been touched.
            EXPECT_EQ(readFile(path("d.OVD")), before);
            EXPECT_FALSE(fileExists(path("new.OVD")));
        }
    }
    // With the lock released, the same cases run in order. kiwi is added, apple is deleted, cherry
    // and date are merged, then pack replaces d.OVD with elder and fig, and create writes new.OVD.
    for (const auto& c : cases) {
        const Finished finished = m_cli.run(c.args);
        EXPECT_EQ(finished.status, 0) << c.args[0] << ": " << finished.err;
    }
    EXPECT_EQ(lemmaSet(path("d.OVD")), (std::vector<std::string>{"elder", "fig"}));
    EXPECT_EQ(readFile(path("new.OVD")), kEmptyDictionary);
    EXPECT_EQ(debrisIn(m_dir.path()), std::vector<std::string>{});
}

TEST_F(CliConcurrency, AWaitThatIsNoNumberOfSecondsIsAUsageError)
{
    ASSERT_TRUE(packTextFile(path("d.OVD"), wordList({"apple"})));
    const std::string before = readFile(path("d.OVD"));
    // Each value is refused: a negative number, letters, an empty value, an exponent, 86401, hex,
    // two dots, inf, nan, a leading blank and a missing value.
    const std::vector<std::vector<std::string>> cases = {
        {"--wait", "-1"},    {"--wait", "abc"},  {"--wait="},         {"--wait", "1e3"},
        {"--wait", "86401"}, {"--wait", "0x10"}, {"--wait", "1.2.3"}, {"--wait", "inf"},
        {"--wait", "nan"},   {"--wait", " 1"},   {"--wait"},
    };
    for (const auto& wait : cases) {
        std::vector<std::string> args = {"add", "d.OVD", "kiwi"};
        args.insert(args.end(), wait.begin(), wait.end());
        const Finished finished = m_cli.run(args);
        // A label such as "--wait '1e3'", or the option alone when it has no value.
        const std::string shown = wait.size() > 1 ? wait[0] + " '" + wait[1] + "'" : wait[0];
        EXPECT_EQ(finished.status, 2) << shown;
        EXPECT_NE(finished.err.find("Usage: lexido-cli add"), std::string::npos) << shown << ": " << finished.err;
        // A usage error must leave the dictionary's bytes unchanged.
        EXPECT_EQ(readFile(path("d.OVD")), before) << shown;
    }
}

// The tool holds the folder's lock from its load on; merging the dictionary
// into itself takes that same lock again without waiting for itself.
TEST_F(CliConcurrency, MergingADictionaryIntoItselfNeverWaitsForItself)
{
    ASSERT_TRUE(packTextFile(path("d.OVD"), wordList({"apple", "berry"})));
    // With --wait 0, any wait for a lock held by another would fail at once, so success shows that
    // the merge did not wait for the lock it already holds.
    const Finished finished = m_cli.run({"merge", "d.OVD", "d.OVD", "--wait", "0"});
    EXPECT_EQ(finished.status, 0) << finished.err;
    // Merging a dictionary into itself adds nothing, so it still has two words.
    EXPECT_EQ(finished.out, "New size is 2 words\n");
    EXPECT_EQ(lemmaSet(path("d.OVD")), (std::vector<std::string>{"apple", "berry"}));
}

} // namespace
} // namespace lexido::test
