// lexido-cli as its users see it: each test runs the built program in a
// temporary folder and looks at its exit status, its output and the files.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "codec/packedfile.h"
#include "tests/testsupport.h"

// The environment given to each spawned lexido-cli, so LC_ALL from SetUpTestSuite reaches every
// run.
extern char** environ;

namespace lexido::test {
namespace {

// How one run ended. status stays -1 when the program could not start or did not exit normally.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

class CliTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test and before any child is spawned, so each run
    // inherits the setting through environ.
    static void SetUpTestSuite()
    {
        // The root collation for every run, whatever the machine's locale.
        setenv("LC_ALL", "C.UTF-8", 1);
    }

    // Runs lexido-cli with the arguments, the temporary folder as the
    // current folder, and collects its exit status and output. Its standard
    // input is `input` when given.
    RunResult run(const std::vector<std::string>& args, int input = -1) const
    {
        // Fixed names in the scratch folder: each run overwrites the last run's output, which
        // holds because run reaps the child before it returns.
        const std::string outPath = m_scratch.file("stdout");
        const std::string errPath = m_scratch.file("stderr");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&actions, m_dir.path().c_str());
        // Without input, the child shares the test's own standard input.
        if (input >= 0)
            posix_spawn_file_actions_adddup2(&actions, input, 0);

        ArgumentVector argv(LEXIDO_CLI_PATH, args);

        RunResult result;
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, LEXIDO_CLI_PATH, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The failure is recorded, but the result is still returned, with status -1.
        if (spawned != 0)
            ADD_FAILURE() << "cannot start " << LEXIDO_CLI_PATH;
        int wstatus = 0;
        // status is set only for a normal exit; a child ended by a signal leaves -1.
        if (spawned == 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus))
            result.status = WEXITSTATUS(wstatus);
        result.out = readFile(outPath);
        result.err = readFile(errPath);
        return result;
    }

    std::string path(const std::string& name) const { return m_dir.file(name); }

    // A dictionary packed by the program itself from a Word-list text.
    void makeDictionary(const std::string& name, const std::string& wordList) const
    {
        // wordlist.raw stays in the dictionary folder afterwards, which is why the folder listings
        // in the tests include it.
        writeFile(path("wordlist.raw"), wordList);
        const RunResult packed = run({"pack", "wordlist.raw", name});
        // A fatal assertion here returns from makeDictionary only; the calling test carries on
        // after the failure is recorded.
        ASSERT_EQ(packed.status, 0) << packed.err;
    }

    TempDir m_dir;     // the current folder of every run
    TempDir m_scratch; // the captured output, out of the way of split and list
};

// The packed empty text.
const std::string kEmptyDictionary = bytes({0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x80});

TEST_F(CliTest, UsageErrorsExitWithStatusTwoAndAUsageHint)
{
    // The cases: no command, an unknown command, a missing argument, one argument too many, an
    // unknown option, add without words, help with two commands, and help for an unknown command.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"list"},
        {"list", "a.OVD", "b.OVD"},
        {"merge", "a.OVD", "b.txt", "--bogus"},
        {"add", "a.OVD"},
        {"help", "pack", "unpack"},
        {"help", "frobnicate"},
    };
    for (const auto& args : cases) {
        const RunResult result = run(args);
        // A label made of the first one or two arguments, or "(none)" for the empty case.
        const std::string shown = args.empty() ? "(none)" : args[0] + (args.size() > 1 ? " " + args[1] : "");
        EXPECT_EQ(result.status, 2) << shown;
        EXPECT_NE(result.err.find("Usage: lexido-cli"), std::string::npos) << shown;
        // A usage error writes nothing to standard output.
        EXPECT_EQ(result.out, "") << shown;
    }
}

TEST_F(CliTest, EveryCommandHasItsOwnHelp)
{
    // Fourteen commands, each asked for its help three ways: "help COMMAND", "--help" and "-h".
    for (const char* command : {"pack", "unpack", "list", "create", "add", "delete", "merge", "split", "check",
                                "import", "export", "new-words", "history", "restore"}) {
        // The trailing blank keeps a command from matching a longer name that merely begins with
        // it.
        const std::string usage = std::string("Usage: lexido-cli ") + command + " ";
        for (const auto& args : {std::vector<std::string>{"help", command}, {command, "--help"}, {command, "-h"}}) {
            const RunResult result = run(args);
            EXPECT_EQ(result.status, 0) << command;
            // rfind from position 0 can match only at the start, so this asserts that the output
            // begins with the usage line.
            EXPECT_EQ(result.out.rfind(usage, 0), 0u) << command << ": " << result.out;
        }
    }
    const RunResult overview = run({"--help"});
    EXPECT_EQ(overview.status, 0);
    // The general help must show merge's synopsis with its option.
    EXPECT_NE(overview.out.find("merge DICT_FILE SOURCE [--ignore-proper-nouns]"), std::string::npos);
}

TEST_F(CliTest, PackStoresTheBytesUpToTheFirstNulAndUnpackGivesThemBack)
{
    // CR LF, a bare LF, a bare CR and bytes above 0x7F, all of which must come back unchanged.
    std::string text = "b\r\na\nC\r\xE9t\xE9\r\n\x81\x8D\x9D\xFF";
    // The NUL and the bytes after it must not reach the dictionary.
    writeFile(path("text.raw"), text + std::string(1, '\0') + "never stored");
    const RunResult packed = run({"pack", "text.raw", "d.OVD"});
    ASSERT_EQ(packed.status, 0) << packed.err;

    const RunResult toStdout = run({"unpack", "d.OVD"});
    EXPECT_EQ(toStdout.status, 0);
    EXPECT_EQ(toStdout.out, text);

    // Unpacking to a named file gives the same bytes as unpacking to standard output.
    EXPECT_EQ(run({"unpack", "d.OVD", "out.raw"}).status, 0);
    EXPECT_EQ(readFile(path("out.raw")), text);
}

TEST_F(CliTest, PackRefusesATextTheFormatCannotHoldAndWritesNothing)
{
    std::string allBytes;
    for (int v = 1; v < 256; ++v)
        allBytes.push_back(static_cast<char>(v));
    // One text of 500000 letters, longer than the 499999 characters that other messages name as
    // the limit, and one text holding every byte value except NUL.
    const std::vector<std::string> texts = {std::string(500000, 'a'), allBytes};
    for (const std::string& text : texts) {
        writeFile(path("text.raw"), text);
        const RunResult result = run({"pack", "text.raw", "d.OVD"});
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("d.OVD"), std::string::npos) << result.err;
        // A refused pack must not leave even a partial file.
        EXPECT_FALSE(fileExists(path("d.OVD")));
    }
}

TEST_F(CliTest, PackReadsNoFurtherThanTheFirstNulOrTheLongestText)
{
    // Sparse files: a first line, then 2 GiB of NUL bytes that take no disk.
    const std::string longest(kMaxTextLength, 'a');
    struct Case {
        const char* source;
        std::string head;
        std::string stored; // what the dictionary holds; none when refused
        bool refused;
    };
    // /dev/zero stores nothing, since its first byte is NUL; a short first line is stored as it
    // is; kMaxTextLength letters fit exactly; one letter more is refused.
    const std::vector<Case> cases = {
        {"/dev/zero", "", "", false},
        {"sparse.raw", "words\r\n", "words\r\n", false},
        {"sparse.raw", longest, longest, false},
        {"sparse.raw", longest + "a", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " after " + std::to_string(c.head.size()) + " bytes");
        // Removed before each case, so the absence check of the refused case cannot see a file
        // from the previous case.
        std::remove(path("d.OVD").c_str());
        if (std::string(c.source) == "sparse.raw") {
            writeFile(path("sparse.raw"), c.head);
            // Extends the file to 2 GiB (2 << 30 = 2147483648 bytes). The added part reads as
            // zeros, so the first NUL comes right after the head, and reading on would mean 2 GiB
            // of input.
            ASSERT_EQ(truncate(path("sparse.raw").c_str(), off_t{2} << 30), 0);
        }
        const RunResult packed = run({"pack", c.source, "d.OVD"});
        if (c.refused) {
            EXPECT_EQ(packed.status, 1);
            EXPECT_NE(packed.err.find("\"d.OVD\": the words take more than 499999 characters"), std::string::npos)
                << packed.err;
            EXPECT_FALSE(fileExists(path("d.OVD")));
        } else {
            ASSERT_EQ(packed.status, 0) << packed.err;
            EXPECT_EQ(run({"unpack", "d.OVD"}).out, c.stored);
        }
    }
}

TEST_F(CliTest, PackRefusesAnEndlessSourceOnceTheTextIsTooLong)
{
    // An endless stream of letters through a pipe: the tool stops reading
    // once the text is longer than a dictionary can hold.
    int pipeEnds[2];
    // O_CLOEXEC on both ends: the child keeps only its standard input, and the write end stays
    // with the writer thread alone.
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    // Ignored so that a write to the pipe after its read end is closed fails with EPIPE instead of
    // ending the test process; the old handler is restored afterwards.
    const auto previousHandler = std::signal(SIGPIPE, SIG_IGN);
    std::thread writer([end = pipeEnds[1]] {
        const std::string block(65536, 'a');
        // Writes 64 KiB blocks until a write fails.
        while (write(end, block.data(), block.size()) > 0) {
        }
        close(end);
    });
    // /dev/stdin names the pipe, which gives pack a source without an end.
    const RunResult packed = run({"pack", "/dev/stdin", "d.OVD"}, pipeEnds[0]);
    close(pipeEnds[0]); // the writer's next write fails, and it stops
    // Joined only after the close: while the test still held the read end, a full pipe would block
    // the writer for ever.
    writer.join();
    std::signal(SIGPIPE, previousHandler);
    EXPECT_EQ(packed.status, 1);
    EXPECT_NE(packed.err.find("\"d.OVD\": the words take more than 499999 characters"), std::string::npos)
        << packed.err;
    EXPECT_FALSE(fileExists(path("d.OVD")));
}

TEST_F(CliTest, DamagedOrMissingDictionariesGiveTheReadersMessage)
{
    struct Case {
        const char* name;
        std::string content; // empty: the file does not exist
        std::string message;
    };
    // The cases: a file that cannot be opened; one that differs from the empty dictionary only in
    // its first byte; one too short; and one the reader gives up on with its vByte message.
    const std::vector<Case> cases = {
        {"missing.OVD", "", "LXPK: Cannot open \"missing.OVD\""},
        {"mark.OVD", bytes({0x02, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x80}), "LXPK: This is not a valid file"},
        {"short.OVD", bytes({0x01, 0x01, 0, 0}), "LXPK: This is not a valid file"},
        {"cut.OVD", bytes({0x01, 0x02, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x61, 0x00}), "Max.length of vByte exceeded:"},
    };
    for (const Case& c : cases) {
        // An empty content means the file is never written, so it does not exist.
        if (!c.content.empty())
            writeFile(path(c.name), c.content);
        // All four commands load through the same reader, so each must print its message, fail
        // with status 1 and write nothing to standard output.
        for (const char* command : {"unpack", "list", "check", "add"}) {
            std::vector<std::string> args = {command, c.name};
            if (std::string(command) == "add")
                args.push_back("word");
            const RunResult result = run(args);
            EXPECT_EQ(result.status, 1) << command << " " << c.name;
            EXPECT_NE(result.err.find(c.message), std::string::npos) << command << " " << c.name << ": " << result.err;
            EXPECT_EQ(result.out, "") << command << " " << c.name;
        }
    }
}

TEST_F(CliTest, CreateWritesAnEmptyDictionaryAndNeverReplacesAFile)
{
    const RunResult created = run({"create", "new.OVD"});
    EXPECT_EQ(created.status, 0) << created.err;
    // The exact bytes of the empty dictionary.
    EXPECT_EQ(readFile(path("new.OVD")), kEmptyDictionary);

    writeFile(path("old.OVD"), "keep me");
    // create must refuse a file that exists, whatever it holds, and leave it as it was.
    const RunResult again = run({"create", "old.OVD"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("old.OVD"), std::string::npos);
    EXPECT_EQ(readFile(path("old.OVD")), "keep me");
}

TEST_F(CliTest, AddPutsLemmataInOrderAndListPrintsThemInUtf8)
{
    const RunResult created = run({"create", "d.OVD"});
    ASSERT_EQ(created.status, 0) << created.err;
    // Four words given in no order; the accented word is given in UTF-8.
    const RunResult added = run({"add", "d.OVD", "zebra", "p\xC3\xA8re", "Apple", "banana"});
    EXPECT_EQ(added.status, 0) << added.err;
    // The count printed is the dictionary's size after the add.
    EXPECT_EQ(added.out, "4 lemmata\n");
    // The stored text ends each lemma with CR LF and holds the accented letter as the single byte
    // 0xE8; list prints it in UTF-8 again and ends its lines with LF.
    EXPECT_EQ(run({"unpack", "d.OVD"}).out, "Apple\r\nbanana\r\np\xE8re\r\nzebra\r\n");
    EXPECT_EQ(run({"list", "d.OVD"}).out, "Apple\nbanana\np\xC3\xA8re\nzebra\n");
}

TEST_F(CliTest, AddRefusesBadWordsAndThenWritesNothing)
{
    makeDictionary("d.OVD", "Apple\r\nbanana\r\n");
    const std::string before = readFile(path("d.OVD"));
    struct Case {
        std::string word;
        std::string message;
    };
    // The cases: a lemma already present with case ignored, an empty word, a valid UTF-8 character
    // that add reports as unstorable, a cut UTF-8 sequence, a line break, 256 letters (the message
    // names 255), a soft hyphen inside a word, and a trailing no-break space.
    const std::vector<Case> cases = {
        {"apple", "Lemma already persent"},
        {"", "empty"},
        {"\xE6\x97\xA5", "cannot be stored"},
        {"\xC3", "not valid UTF-8"},
        {"two\nlines", "control characters"},
        {std::string(256, 'x'), "255"},
        {"na\xC2\xADive", "\": A lemma cannot contain invisible characters\n"},
        {"word\xC2\xA0", "\": A lemma cannot contain invisible characters\n"},
    };
    for (const Case& c : cases) {
        // A good word beside the bad one is not written either.
        const RunResult result = run({"add", "d.OVD", "cherry", c.word});
        EXPECT_EQ(result.status, 1) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // The whole call is refused, so the dictionary's bytes stay the same.
        EXPECT_EQ(readFile(path("d.OVD")), before) << c.message;
    }
}

TEST_F(CliTest, AddRefusesAWordGivenTwiceWithCaseIgnored)
{
    makeDictionary("d.OVD", "");
    // The second spelling differs from the first only in case, and both are given in the same
    // call, so the second is refused.
    const RunResult result = run({"add", "d.OVD", "roma", "Roma"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("\"Roma\": Lemma already persent"), std::string::npos) << result.err;
}

TEST_F(CliTest, DeleteRemovesOnlyTheLemmaSpelledExactly)
{
    makeDictionary("d.OVD", "Apple\r\nbanana\r\ncherry\r\n");
    const std::string before = readFile(path("d.OVD"));
    // One unknown lemma refuses the whole delete, and "apple" does not match the stored "Apple".
    for (const char* word : {"apple", "durian"}) {
        const RunResult refused = run({"delete", "d.OVD", "banana", word});
        EXPECT_EQ(refused.status, 1) << word;
        EXPECT_NE(refused.err.find("no such lemma"), std::string::npos) << refused.err;
        EXPECT_EQ(readFile(path("d.OVD")), before) << word;
    }
    const RunResult deleted = run({"delete", "d.OVD", "Apple", "cherry"});
    EXPECT_EQ(deleted.status, 0) << deleted.err;
    // Three lemmata less two leaves one.
    EXPECT_EQ(deleted.out, "1 lemmata\n");
    EXPECT_EQ(run({"unpack", "d.OVD"}).out, "banana\r\n");
}

TEST_F(CliTest, DeleteTakesOutLemmataHoldingCharactersThatAddRefuses)
{
    // Packed directly, so it can hold a soft hyphen, a tab, a trailing no-break space and the byte
    // 0x81, all of which add would refuse.
    makeDictionary("d.OVD", "apple\r\nna\xADve\r\ntab\there\r\nword\xA0\r\nx\x81y\r\n");
    // The lemmata, named in UTF-8, match the single bytes that are stored.
    const RunResult deleted = run({"delete", "d.OVD", "na\xC2\xADve", "tab\there", "word\xC2\xA0", "x\xC2\x81y"});
    EXPECT_EQ(deleted.status, 0) << deleted.err;
    EXPECT_EQ(deleted.out, "1 lemmata\n");
    EXPECT_EQ(run({"unpack", "d.OVD"}).out, "apple\r\n");
}

TEST_F(CliTest, MergeAddsTheSourceWordsAndPrintsTheNewSize)
{
    struct Case {
        std::vector<std::string> options;
        std::string wordList;
        std::string size;
    };
    // From "Roma è bella / L'acqua di roma and X", the one-letter words are dropped and roma
    // matches the present Roma. That leaves and, bella, di and l'acqua as new words, 5 with Roma.
    // With --ignore-proper-nouns, l'acqua, which the source gives only capitalised, is left out,
    // giving 4.
    const std::vector<Case> cases = {
        {{}, "and\r\nbella\r\ndi\r\nl'acqua\r\nRoma\r\n", "New size is 5 words\n"},
        {{"--ignore-proper-nouns"}, "and\r\nbella\r\ndi\r\nRoma\r\n", "New size is 4 words\n"},
    };
    for (const Case& c : cases) {
        // A fresh dictionary for each case, so the second case does not see the first one's
        // additions.
        makeDictionary("d.OVD", "Roma\r\n");
        // UTF-8 source: the one-letter word is dropped, the rest lowered.
        writeFile(path("source.Txt"), "Roma \xC3\xA8 bella\r\nL'acqua di roma and X\n");
        std::vector<std::string> args = {"merge", "d.OVD", "source.Txt"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult result = run(args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.size);
        EXPECT_EQ(run({"unpack", "d.OVD"}).out, c.wordList);
    }
}

TEST_F(CliTest, MergeTakesADictionarySource)
{
    makeDictionary("d.OVD", "alpha\r\n");
    makeDictionary("other.OVD", "beta\r\nco-op\r\n");
    const RunResult result = run({"merge", "d.OVD", "other.OVD"});
    EXPECT_EQ(result.status, 0) << result.err;
    // alpha and beta, with co-op stored as its two pieces.
    EXPECT_EQ(result.out, "New size is 4 words\n");
    // A lemma holding a separator gives its pieces.
    EXPECT_EQ(run({"unpack", "d.OVD"}).out, "alpha\r\nbeta\r\nco\r\nop\r\n");
}

TEST_F(CliTest, MergeThatCannotLoadOrStoreLeavesTheDictionaryAlone)
{
    makeDictionary("d.OVD", "alpha\r\n");
    const std::string before = readFile(path("d.OVD"));

    std::string manyWords; // about 600,000 characters of distinct words
    for (int i = 0; i < 100000; ++i) {
        std::string word = "w";
        // "w" followed by base-26 digits, lowest first; the condition forces one letter for 0, so
        // 0 gives "wa" and 27 gives "wbb".
        for (int n = i; n > 0 || word.size() == 1; n /= 26)
            word.push_back(static_cast<char>('a' + n % 26));
        manyWords += word + "\n";
    }
    writeFile(path("many.txt"), manyWords);
    writeFile(path("notes.text"), "plain words under another extension");

    struct Case {
        const char* source;
        const char* message;
    };
    // The cases: a source that does not exist, a source whose extension merge refuses, and a text
    // whose words do not fit, whose message names d.OVD.
    const std::vector<Case> cases = {
        {"missing.txt", "Cannot load file"},
        {"notes.text", "Bad source file"},
        {"many.txt", "d.OVD"},
    };
    for (const Case& c : cases) {
        const RunResult result = run({"merge", "d.OVD", c.source});
        EXPECT_EQ(result.status, 1) << c.source;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.source << ": " << result.err;
        EXPECT_EQ(result.out, "") << c.source;
        // Every failure must leave the dictionary's bytes as they were.
        EXPECT_EQ(readFile(path("d.OVD")), before) << c.source;
    }
}

TEST_F(CliTest, SplitWritesTheSlicesBesideTheSource)
{
    std::string text;
    // 1001 lines of six bytes each.
    for (int i = 0; i < 1001; ++i)
        text += "line\r\n";
    writeFile(path("big.txt"), text);
    const RunResult result = run({"split", "big.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "2 file(s) have been created.\n");
    // Each slice is named by its number put before the source's name. Here, 1001 lines give a
    // first slice of 1000 lines (6000 bytes) and a second slice holding the last line.
    EXPECT_EQ(readFile(path("1big.txt")), "line\r\n");
    EXPECT_EQ(readFile(path("0big.txt")).size(), 6000u);

    const RunResult missing = run({"split", "missing.txt"});
    // A missing source fails, and the message names the file.
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("missing.txt"), std::string::npos);
}

TEST_F(CliTest, CheckReportsDuplicatesEmptyLemmataAndDisorder)
{
    struct Case {
        std::string wordList;
        int status;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"apple\r\nBanana\r\ncherry\r\n",
         0,
         {"lemmata: 3", "characters: 23 of 499999", "duplicate lemmata (case ignored): 0", "no problems found"}},
        {"c\r\nb\r\n\r\nB\r\na\r\n",
         1,
         {"lemmata: 5", "duplicate lemmata (case ignored): 1", "empty lemmata: 1", "    line 3",
          "lemmata out of order: 3", "line 5: \"a\" after \"B\""}},
        {"a\xA0priori\r\nbe\r\n", 0, {"lemmata holding invisible characters: 0", "no problems found"}},
        // A soft hyphen, a no-break space at the end, the undefined bytes
        // 0x81 and 0x9D, and an escape that must not reach the terminal.
        {"apple\r\nna\xADve\r\nword\xA0\r\nx\x81\x9Dy\x81\r\nz\x1B[2J\r\n",
         1,
         {"lemmata holding invisible characters: 4\n", "    line 2: \"na?ve\" holds U+00AD\n",
          "    line 3: \"word?\" holds U+00A0\n", "    line 4: \"x??y?\" holds U+0081, U+009D\n",
          "    line 5: \"z?[2J\" holds U+001B\n"}},
    };
    for (const Case& c : cases) {
        makeDictionary("d.OVD", c.wordList);
        const RunResult result = run({"check", "d.OVD"});
        EXPECT_EQ(result.status, c.status) << result.out;
        for (const std::string& line : c.lines)
            EXPECT_NE(result.out.find(line), std::string::npos) << line << " in\n" << result.out;
        // Standard error stays empty exactly when no problem is found.
        EXPECT_EQ(result.err.empty(), c.status == 0) << result.err;
        // The escape byte of the fourth case must be replaced in the output, never passed through.
        EXPECT_EQ(result.out.find('\x1B'), std::string::npos);
    }
}

TEST_F(CliTest, AddRefusesControlCharactersAndWritesNothing)
{
    makeDictionary("d.OVD", "Apple\r\n");
    const std::string before = readFile(path("d.OVD"));
    // ESC, tab, CR, BEL, DEL and 0x1F, each given beside a good word, which is not written either.
    for (const std::string word : {"\x1B[31mred", "tab\there", "cr\rhere", "bell\x07", "del\x7F", "\x1F"}) {
        SCOPED_TRACE(word);
        const RunResult result = run({"add", "d.OVD", "cherry", word});
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("\": A lemma cannot contain control characters\n"), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(readFile(path("d.OVD")), before);
    }
}

// Runs lexido-cli with its standard output on the write end given, reads
// everything it writes from the read end, and waits for it.
class CliOutputTest : public CliTest {
protected:
    // Spawns the child with standard output on writeEnd, closes readEnd in the child, and sends
    // standard error to the scratch folder. It then reads until end of file and reaps the child.
    // This function closes both descriptors, so the caller must not.
    RunResult runWritingTo(const std::vector<std::string>& args, int writeEnd, int readEnd) const
    {
        const std::string errPath = m_scratch.file("stderr");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, writeEnd, 1);
        // The child must not hold the read end.
        posix_spawn_file_actions_addclose(&actions, readEnd);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&actions, m_dir.path().c_str());

        ArgumentVector argv(LEXIDO_CLI_PATH, args);

        RunResult result;
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, LEXIDO_CLI_PATH, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // Only the child holds the write end now: its exit ends the reading
        // (end of file on a pipe, EIO on a terminal).
        ::close(writeEnd);
        // On failure, the read end is closed too, since the caller has handed over both.
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << LEXIDO_CLI_PATH;
            ::close(readEnd);
            return result;
        }
        char buffer[4096];
        // EINTR retries the read; end of file or any other error, EIO from a terminal included,
        // ends the reading.
        for (;;) {
            const ssize_t got = ::read(readEnd, buffer, sizeof buffer);
            if (got > 0)
                result.out.append(buffer, static_cast<std::size_t>(got));
            else if (got == 0 || errno != EINTR)
                break;
        }
        ::close(readEnd);
        // Reaped only after all output is read: a child writing more than a pipe holds would block
        // if the test waited first.
        int wstatus = 0;
        if (waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus))
            result.status = WEXITSTATUS(wstatus);
        result.err = readFile(errPath);
        return result;
    }

    RunResult runIntoPipe(const std::vector<std::string>& args) const
    {
        int ends[2];
        // O_CLOEXEC keeps the original descriptors out of the child; its dup2 copy on descriptor 1
        // does not carry the flag.
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipe";
            return {};
        }
        return runWritingTo(args, ends[1], ends[0]);
    }

    // The terminal passes the bytes through unchanged (no CR added before LF).
    RunResult runOnTerminal(const std::vector<std::string>& args) const
    {
        int master = -1;
        int slave = -1;
        struct termios raw;
        ::memset(&raw, 0, sizeof raw);
        ::cfmakeraw(&raw);
        if (::openpty(&master, &slave, nullptr, &raw, nullptr) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return {};
        }
        ::fcntl(master, F_SETFD, FD_CLOEXEC);
        ::fcntl(slave, F_SETFD, FD_CLOEXEC);
        // The slave is the child's side; the master is the reader's.
        return runWritingTo(args, slave, master);
    }
};

TEST_F(CliOutputTest, ListEscapesControlBytesOnATerminalOnly)
{
    // Lemmata such as pack or older versions may have stored.
    makeDictionary("d.OVD", "a\x1B[31mb\r\nc\td\r\ne\x7F\r\nf\x01g\r\n\xFCr\r\n");
    struct Case {
        bool terminal;
        std::string lemmata;
    };
    // Through a pipe every byte passes as stored, with the 0xFC byte turned into UTF-8. On a
    // terminal, ESC, tab, DEL and 0x01 become \x escapes, while the letter still comes out in
    // UTF-8.
    const Case cases[] = {
        {false, "a\x1B[31mb\nc\td\ne\x7F\nf\x01g\n\xC3\xBCr\n"},
        {true, "a\\x1B[31mb\nc\\x09d\ne\\x7F\nf\\x01g\n\xC3\xBCr\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terminal ? "terminal" : "pipe");
        const RunResult result = c.terminal ? runOnTerminal({"list", "d.OVD"}) : runIntoPipe({"list", "d.OVD"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.lemmata);
    }
}

TEST_F(CliTest, UnpackWritesThroughALinkToAFileOfOurs)
{
    makeDictionary("d.OVD", "Apple\r\nbanana\r\n");
    writeFile(path("target.txt"), "an older and longer text, to be replaced whole");
    // out.txt is a symbolic link to target.txt in the same folder.
    ASSERT_EQ(::symlink("target.txt", path("out.txt").c_str()), 0);
    struct stat before;
    // The inode before the run, to show afterwards that the file itself was written in place.
    ASSERT_EQ(::stat(path("target.txt").c_str(), &before), 0);

    const RunResult result = run({"unpack", "d.OVD", "out.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readFile(path("target.txt")), "Apple\r\nbanana\r\n");
    struct stat link;
    ASSERT_EQ(::lstat(path("out.txt").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode)) << "the link stays";
    struct stat after;
    ASSERT_EQ(::stat(path("target.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file itself is written, not replaced by another";
}

TEST_F(CliTest, UnpackRefusesToWriteOverItsOwnDictionary)
{
    makeDictionary("d.OVD", "Apple\r\nbanana\r\n");
    const std::string packed = readFile(path("d.OVD"));
    ASSERT_EQ(::symlink("d.OVD", path("link.OVD").c_str()), 0);
    ASSERT_EQ(::link(path("d.OVD").c_str(), path("hard.OVD").c_str()), 0);
    // Six ways to name one file: the same name, with "./", as an absolute path, through a symbolic
    // link on either side, and through a hard link.
    const std::vector<std::vector<std::string>> cases = {
        {"d.OVD", "d.OVD"},    {"d.OVD", "./d.OVD"},  {"d.OVD", path("d.OVD")},
        {"d.OVD", "link.OVD"}, {"link.OVD", "d.OVD"}, {"d.OVD", "hard.OVD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0] + " " + c[1]);
        const RunResult result = run({"unpack", c[0], c[1]});
        EXPECT_EQ(result.status, 1);
        // The message quotes the output name first, then the dictionary, each as given on the
        // command line.
        EXPECT_EQ(result.err, "lexido-cli: '" + c[1] + "' and '" + c[0] + "' are the same file; nothing was written\n");
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(readFile(path("d.OVD")), packed);
    }
}

TEST_F(CliTest, CheckCountsAFileThatReadsButIsDamagedAsAProblem)
{
    // The bytes encodePackedText writes for the text, which is the form check must accept as
    // undamaged.
    const auto packed = [](std::string_view text) {
        std::vector<std::uint8_t> file;
        encodePackedText(text, file);
        return std::string(file.begin(), file.end());
    };
    const std::string good = packed("apple\r\nbanana\r\n");
    std::string fillBitSet = packed("abc\r\n"); // its last byte holds six 0 fill bits
    // One set fill bit, which check must call damage.
    fillBitSet.back() = '\x01';
    std::string reservedSet = good;
    // Byte 8 of a good file changed; this case shows that check does not count it as damage.
    reservedSet[8] = '\x7F';
    struct Case {
        const char* name;
        std::string file;
        bool damaged;
        int problems;
    };
    // The third and fourth cases add or change bytes that check must call damaged. The last case
    // is damaged by a trailing NUL and is out of order as well, so it has two problems.
    const std::vector<Case> cases = {
        {"the writer's file", good, false, 0},
        {"reserved bytes set", reservedSet, false, 0},
        {"a byte after the stream", good + 'x', true, 1},
        {"a fill bit set", fillBitSet, true, 1},
        {"damaged and out of order", packed("b\r\na\r\n") + '\0', true, 2},
    };
    const std::string damagedLine = "\n  damaged: its bytes are not what Lexido writes for its text\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path("d.OVD"), c.file);
        const RunResult result = run({"check", "d.OVD"});
        EXPECT_EQ(result.out.find(damagedLine) != std::string::npos, c.damaged) << result.out;
        if (c.problems == 0) {
            EXPECT_EQ(result.status, 0);
            EXPECT_NE(result.out.find("\n  no problems found\n"), std::string::npos) << result.out;
        } else {
            EXPECT_EQ(result.status, 1);
            // The number of problems is given in the error line.
            EXPECT_EQ(result.err, "lexido-cli: d.OVD: " + std::to_string(c.problems) + " problem(s) found\n");
        }
    }
    // check's help must mention damage.
    EXPECT_NE(run({"help", "check"}).out.find("damaged"), std::string::npos);
}

TEST_F(CliTest, MergeReadsATextSourceUpToItsFirstNulWhateverFollows)
{
    // A first line, then a hole of zeros far beyond 2 GiB.
    writeFile(path("sparse.txt"), "beta gamma\n");
    // 3 GiB (3 << 30 bytes); the part after the first line reads as zeros.
    ASSERT_EQ(::truncate(path("sparse.txt").c_str(), std::int64_t{3} << 30), 0);
    // Zeros for ever.
    ASSERT_EQ(::symlink("/dev/zero", path("zero.TXT").c_str()), 0);
    struct Case {
        const char* source;
        const char* size;
        const char* wordList;
    };
    // The sparse file gives beta and gamma from its first line; /dev/zero gives no word at all,
    // leaving alpha alone.
    const std::vector<Case> cases = {
        {"sparse.txt", "New size is 3 words\n", "alpha\r\nbeta\r\ngamma\r\n"},
        {"zero.TXT", "New size is 1 words\n", "alpha\r\n"},
    };
    for (const Case& c : cases) {
        makeDictionary("d.OVD", "alpha\r\n");
        const RunResult result = run({"merge", "d.OVD", c.source});
        EXPECT_EQ(result.status, 0) << c.source << ": " << result.err;
        EXPECT_EQ(result.out, c.size) << c.source;
        EXPECT_EQ(run({"unpack", "d.OVD"}).out, c.wordList) << c.source;
    }
}

TEST_F(CliTest, MergeFromAFifoOfNewWordsWithoutEndRefusesAndLeavesTheDictionaryAlone)
{
    makeDictionary("d.OVD", "alpha\r\n");
    const std::string before = readFile(path("d.OVD"));
    const std::string fifo = path("endless.txt");
    // A FIFO named with .txt, so merge takes it as a text source.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Writes wb, wc, wd... for ever, until nobody reads the FIFO.
    const std::string script = "exec awk 'BEGIN { for (i = 1; ; i++) { s = \"\"; n = i; "
                               "do { s = s sprintf(\"%c\", 97 + n % 26); n = int(n / 26) } while (n > 0); "
                               "print \"w\" s } }' > '" +
                               fifo + "'";
    // sh -c runs the script; its redirection opens the FIFO for writing, which blocks until merge
    // opens it for reading.
    ArgumentVector argv("sh", {"-c", script});
    pid_t writer = 0;
    // With no file actions, the writer shares the test's descriptors and current folder, so the
    // FIFO is named by its full path.
    ASSERT_EQ(posix_spawn(&writer, "/bin/sh", nullptr, nullptr, argv.data(), environ), 0);

    const RunResult result = run({"merge", "d.OVD", "endless.txt"});
    ::kill(writer, SIGTERM); // in case it still waits for a reader
    ::waitpid(writer, nullptr, 0);

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("the words take more than 499999 characters"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    // The refusal must come before anything is written.
    EXPECT_EQ(readFile(path("d.OVD")), before);
}

// ---- import, export ----

// A dictionary's bytes as packed from a Word-list text.
std::string packedDictionary(std::string_view text)
{
    // The bytes encodePackedText writes, turned into a string for writeFile and comparisons.
    std::vector<std::uint8_t> file;
    encodePackedText(text, file);
    return std::string(file.begin(), file.end());
}

TEST_F(CliTest, ImportKeepsEveryEntryAsItIsAndNamesTheFormat)
{
    makeDictionary("d.OVD", wordList({"Roma"}));
    writeFile(path("user.dic"), "OOoUserDict1\nlang: <none>\ntype: positive\n---\nroma\ne-mail\nMP3\n"
                                "O'Neill//Name\nna\xC3\xAFve\nE-MAIL\n\xCE\xA9mega\nx\x1By\n");
    const RunResult result = run({"import", "d.OVD", "user.dic", "--verbose"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Imported 4 lemmata (2 already present, 2 refused)\n");
    EXPECT_EQ(result.err.rfind("Format: libreoffice (utf-8, from its header)\n", 0), 0u) << result.err;
    EXPECT_NE(result.err.find("line 11: \"\xCE\xA9mega\": The character"), std::string::npos) << result.err;
    // The control byte is shown escaped in the message.
    EXPECT_NE(result.err.find("line 12: \"x\\x1By\": A lemma cannot contain control characters\n"), std::string::npos)
        << result.err;
    // The list is ordered with case ignored: e-mail, MP3, naïve, O'Neill, Roma.
    EXPECT_EQ(run({"list", "d.OVD"}).out, "e-mail\nMP3\nna\xC3\xAFve\nO'Neill\nRoma\n");
}

TEST_F(CliTest, ImportRefusesWhatItCannotTakeAndWritesNothing)
{
    const std::string dictionary = packedDictionary(wordList({"Roma"}));
    writeFile(path("negative.dic"), "OOoUserDict1\nlang: <none>\ntype: negative\n---\nteh\n");
    writeFile(path("plain.txt"), "roma\nMP3\n");
    writeFile(path("present.txt"), "ROMA\n");
    std::string huge; // 75,000 lemmata of 6 characters and CR LF
    // snprintf writes six characters and an LF, and each lemma stored with CR LF takes 8
    // characters. With Roma's 6, 6 + 62499 × 8 = 499998 fits the limit of 499999, and the 62500th
    // line would not, which is the line the message names.
    for (int i = 0; i < 75000; ++i) {
        char lemma[16];
        std::snprintf(lemma, sizeof lemma, "w%05d\n", i);
        huge += lemma;
    }
    writeFile(path("huge.txt"), huge);
    writeFile(path("damaged.OVD"), packedDictionary(wordList({"Roma"})) + 'x');
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err; // a part of stderr
        std::string out;
    };
    // Every case but present.txt fails: a negative list, a header-less aspell list, a file that is
    // no hunspell dictionary, an unknown format or encoding, a missing source, a missing
    // dictionary, a result too large and a damaged dictionary.
    const std::vector<Case> cases = {
        {{"import", "d.OVD", "negative.dic"},
         1,
         "negative.dic is a negative dictionary: its words are marked as wrong; nothing imported",
         ""},
        {{"import", "d.OVD", "plain.txt", "--format", "aspell"},
         1,
         "plain.txt is not an aspell personal list: it has no aspell header; nothing imported",
         ""},
        {{"import", "d.OVD", "negative.dic", "--format=hunspell"}, 1, "negative.dic is not a hunspell dictionary", ""},
        {{"import", "d.OVD", "plain.txt", "--format", "ooo"}, 2, "unknown format 'ooo'", ""},
        {{"import", "d.OVD", "plain.txt", "--encoding", "koi8"}, 2, "unknown encoding 'koi8'", ""},
        {{"import", "d.OVD", "missing.txt"}, 1, "missing.txt: No such file or directory", ""},
        {{"import", "none.OVD", "plain.txt"}, 1, "none.OVD", ""},
        {{"import", "d.OVD", "huge.txt"},
         1,
         "d.OVD: the result needs more than 499999 characters (stopped at line 62500 of huge.txt); nothing "
         "imported",
         ""},
        {{"import", "d.OVD", "present.txt"},
         0,
         "Format: lines (utf-8, by default)",
         "Imported 0 lemmata (1 already present, 0 refused)\n"},
        {{"import", "damaged.OVD", "plain.txt"}, 1, "damaged.OVD looks damaged", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[2] + " " + (c.args.size() > 3 ? c.args[3] : ""));
        // A fresh copy for every case, so each case starts from the same file.
        writeFile(path("d.OVD"), dictionary);
        FileIdentity before;
        // Compared after the run: equal identities mean the dictionary was not written, even by
        // the successful case whose only word was already present.
        ASSERT_TRUE(identifyFile(path("d.OVD"), before));
        const RunResult result = run(c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
        EXPECT_EQ(result.out, c.out);
        FileIdentity after;
        ASSERT_TRUE(identifyFile(path("d.OVD"), after));
        EXPECT_EQ(after, before) << "the dictionary was written";
    }
    // --force lets the import write a dictionary the reader calls damaged; MP3 is added and roma
    // is found already present, so the list shows MP3 and Roma.
    EXPECT_EQ(run({"import", "damaged.OVD", "plain.txt", "--force"}).status, 0);
    EXPECT_EQ(run({"list", "damaged.OVD"}).out, "MP3\nRoma\n");
}

TEST_F(CliTest, ImportReadsTheHunspellEncodingFromTheAffixFileBeside)
{
    makeDictionary("d.OVD", "");
    // The hunspell layout: a count line, then entries whose "/" flags and tab-separated fields are
    // left out of the lemma.
    writeFile(path("de.dic"), "2\nna\xEFve/S\n\xA4uro\tpo:noun\n");
    // The SET line of the affix file beside the .dic gives the .dic's encoding.
    writeFile(path("de.aff"), "SET ISO8859-15\n");
    const RunResult result = run({"import", "d.OVD", "de.dic"});
    EXPECT_EQ(result.status, 0) << result.err;
    // Even without --verbose, the format line goes to standard error.
    EXPECT_EQ(result.err, "Format: hunspell (iso-8859-15, from the name and content)\n");
    EXPECT_EQ(run({"list", "d.OVD"}).out, "\xE2\x82\xACuro\nna\xC3\xAFve\n");
}

TEST_F(CliTest, ExportWritesTheFormatReplacingTheFileAndListsWhatItLeavesOut)
{
    // Three lemmata, where x/y holds a character that aspell's French rules refuse.
    makeDictionary("d.OVD", wordList({"caf\xE9", "e-mail", "x/y"}));
    // Longer than the export, so any leftover tail would show.
    writeFile(path("out.pws"), "old content that is longer than the new one\n");
    RunResult result = run({"export", "d.OVD", "out.pws", "--format", "aspell", "--lang", "fr"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Exported 2 lemmata (1 refused)\n");
    EXPECT_NE(result.err.find("\"x/y\": \"/\" is not a letter of aspell's fr"), std::string::npos) << result.err;
    // A header with the language, the count of words written and the encoding, then each lemma in
    // UTF-8.
    EXPECT_EQ(readFile(path("out.pws")), "personal_ws-1.1 fr 2 utf-8\ncaf\xC3\xA9\ne-mail\n");

    result = run({"export", "d.OVD", "out.dic", "--format", "hunspell"});
    EXPECT_EQ(result.status, 0) << result.err;
    // The hunspell export counts all three lemmata and escapes "/" as "\/".
    EXPECT_EQ(readFile(path("out.dic")), "3\ncaf\xC3\xA9\ne-mail\nx\\/y\n");

    result = run({"export", "d.OVD", "out.txt", "--format", "lines", "--encoding", "cp1252"});
    // cp1252 gives a single byte for é.
    EXPECT_EQ(readFile(path("out.txt")), "caf\xE9\ne-mail\nx/y\n");

    // The export read back gives the same lemmata.
    makeDictionary("e.OVD", "");
    EXPECT_EQ(run({"import", "e.OVD", "out.dic"}).out, "Imported 3 lemmata (0 already present, 0 refused)\n");
    // Importing the hunspell export into an empty dictionary gives identical bytes.
    EXPECT_EQ(readFile(path("e.OVD")), readFile(path("d.OVD")));

    // A hard link is the same file under another name, so the export refuses it.
    ASSERT_EQ(::link(path("d.OVD").c_str(), path("same.OVD").c_str()), 0);
    const std::string before = readFile(path("d.OVD"));
    result = run({"export", "d.OVD", "same.OVD", "--format", "lines"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("are the same file; nothing was written"), std::string::npos) << result.err;
    EXPECT_EQ(readFile(path("d.OVD")), before);

    // Usage errors: no --format, --encoding given with aspell, and a --lang holding a blank.
    const std::vector<std::vector<std::string>> usage = {
        {"export", "d.OVD", "x.txt"},
        {"export", "d.OVD", "x.txt", "--format", "aspell", "--encoding", "cp1252"},
        {"export", "d.OVD", "x.txt", "--format", "libreoffice", "--lang", "a b"},
    };
    for (const auto& args : usage)
        EXPECT_EQ(run(args).status, 2) << args.back();
    for (const char* command : {"import", "export"})
        EXPECT_EQ(run({"help", command}).out.rfind(std::string("Usage: lexido-cli ") + command + " ", 0), 0u);
}

// ---- The real tools ----

bool toolAvailable(const std::string& check)
{
    // std::system runs the check through /bin/sh with all its output discarded; only exit status 0
    // counts as available.
    return std::system((check + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command in `folder`; its standard output and error together.
std::string shell(const std::string& folder, const std::string& command, int& status)
{
    const std::string output = folder + "/shell.out";
    // The command runs in a subshell inside folder, with both streams sent to shell.out there.
    // status is std::system's raw wait status, which is zero only for exit status 0.
    status = std::system(("cd '" + folder + "' && (" + command + ") >'" + output + "' 2>&1").c_str());
    return readFile(output);
}

const std::vector<std::string> kToolLemmata = {"Lexido", "na\xEFve", "rock'n'roll", "Z\xFCrich", "O'Neill", "Ovidian"};

TEST_F(CliTest, AspellReadsAnAspellExportAndKnowsEveryLemma)
{
    // aspell list prints each word it does not know, so empty output means every lemma is known.
    if (!toolAvailable("aspell --lang=en dump config"))
        GTEST_SKIP() << "aspell with an English dictionary is not installed";
    makeDictionary("d.OVD", wordList(kToolLemmata));
    ASSERT_EQ(run({"export", "d.OVD", "words.pws", "--format", "aspell"}).status, 0);
    writeFile(path("words.txt"), run({"list", "d.OVD"}).out);
    int status = 0;
    const std::string output =
        shell(m_dir.path(), "aspell --lang=en --encoding=utf-8 --personal=./words.pws list < words.txt", status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output, "") << "aspell reported these as wrong or failed";
}

TEST_F(CliTest, HunspellReadsAHunspellExportAndKnowsEveryLemma)
{
    if (!toolAvailable("command -v hunspell"))
        GTEST_SKIP() << "hunspell is not installed";
    const std::vector<std::string> lemmata = {"Lexido", "na\xEFve", "e-mail", "MP3", "x/y", "Z\xFCrich", "O'Neill"};
    makeDictionary("d.OVD", wordList(lemmata));
    ASSERT_EQ(run({"export", "d.OVD", "words.dic", "--format", "hunspell"}).status, 0);
    // The affix file sets UTF-8 and counts "-", "'", "/" and "3" as word characters, so e-mail,
    // O'Neill, x/y and MP3 are checked whole.
    writeFile(path("words.aff"), "SET UTF-8\nWORDCHARS -'/3\n");
    writeFile(path("words.txt"), run({"list", "d.OVD"}).out);
    int status = 0;
    // -l prints only the words that hunspell does not know.
    const std::string output = shell(m_dir.path(), "hunspell -i utf-8 -d ./words -l words.txt", status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output, "") << "hunspell reported these as wrong or failed";
}

// Lemmata of several shapes for the spelling tools' own lists: accents,
// capitals, digits, inner punctuation, a blank, and what one format or
// another refuses ("and/or", "#hashtag", "*star").
const std::vector<std::string> kMixedLemmata = {
    "caf\xE9", "na\xEFve", "Z\xFCrich", "\xE9tude", "e-mail",    "O'Neill", "MP3",      "2024",     "rock'n'roll",
    "and/or",  "#hashtag", "*star",     "x.y",      "k\xF6nnen", "Gru\xDF", "\x9Cuvre", "New York", "l\x92\xE9t\xE9"};

// The lemmata an export listed on stderr as refused, sorted.
std::vector<std::string> refusedLemmata(const std::string& err)
{
    // Each refusal line starts with lexido-cli: and a quote, and the lemma ends at the next quote
    // followed by ": ". For example, from lexido-cli: "x/y": "/" is not a letter, the result is
    // x/y.
    const std::string mark = "lexido-cli: \"";
    std::vector<std::string> refused;
    for (std::size_t at = err.find(mark); at != std::string::npos; at = err.find(mark, at)) {
        at += mark.size();
        const std::size_t end = err.find("\": ", at);
        // A mark without a closing quote ends the scan.
        if (end == std::string::npos)
            break;
        refused.push_back(err.substr(at, end - at));
    }
    std::sort(refused.begin(), refused.end());
    return refused;
}

// The lines of `text` that are not in `left`, each with its LF, then `extra`.
std::string linesWithout(const std::string& text, const std::vector<std::string>& left, const std::string& extra)
{
    // Only LF-ended lines are looked at. For example, "a\nb\n" with left {"b"} and extra "Z" gives
    // "a\nZ\n".
    std::string kept;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start)) {
        const std::string line = text.substr(start, end - start);
        if (std::find(left.begin(), left.end(), line) == left.end())
            kept += line + "\n";
    }
    return kept + extra + "\n";
}

std::vector<std::string> sortedLines(const std::string& text)
{
    // A last piece with no LF is dropped, as in linesWithout.
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start))
        lines.push_back(text.substr(start, end - start));
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Shown with Vim 9.0.1378 (Debian 12): :mkspell reads a list without an
// "/encoding=" line in Vim's own 'encoding', Latin-1 under a C locale, and
// keeps only the first 234 bytes of a longer word; a spell file missing or
// made in another 'encoding' fails silently in -es mode, hence the control
// word "Lexidoo" that must come out wrong.
TEST_F(CliTest, VimBuildsASpellFileFromAVimExportAndAcceptsEveryExportedLemma)
{
    if (!toolAvailable("command -v vim"))
        GTEST_SKIP() << "vim is not installed";
    // 233 letters: with z the lemma is 234 bytes and is kept; with zz it is 235 bytes and the
    // export refuses it.
    const std::string fits(233, 'q');
    std::vector<std::string> lemmata = kMixedLemmata;
    lemmata.push_back(fits + "z");  // 234 bytes
    lemmata.push_back(fits + "zz"); // 235 bytes
    makeDictionary("d.OVD", wordList(lemmata));
    const RunResult exported = run({"export", "d.OVD", "words.add", "--format", "vim"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    // 18 mixed lemmata plus the two long ones make 20, of which 3 are refused.
    EXPECT_EQ(exported.out, "Exported 17 lemmata (3 refused)\n");
    // Every lemma the export kept, and a control word Vim must report.
    const std::vector<std::string> refused = refusedLemmata(exported.err);
    EXPECT_EQ(refused, (std::vector<std::string>{"#hashtag", "and/or", fits + "zz"}));
    // The listed lemmata without the refused ones, plus the control word.
    writeFile(path("words.txt"), linesWithout(run({"list", "d.OVD"}).out, refused, "Lexidoo"));
    // Each word in Vim's 'encoding'; one that cannot be converted counts as
    // wrong too.
    writeFile(path("check.vim"), "set spelllang=check.spl\n"
                                 "set spell\n"
                                 "let wrong = []\n"
                                 "for word in readfile('words.txt')\n"
                                 "  let here = iconv(word, 'utf-8', &encoding)\n"
                                 "  if here == '' || spellbadword(here)[1] != ''\n"
                                 "    call add(wrong, word)\n"
                                 "  endif\n"
                                 "endfor\n"
                                 "call writefile(wrong, 'wrong.txt')\n"
                                 "qa!\n");
    struct Case {
        const char* encoding;
        std::vector<std::string> wrong; // sorted
    };
    // Under latin1, the two words with characters that Latin-1 lacks cannot be converted, so they
    // count as wrong beside the control word.
    const Case cases[] = {
        {"utf-8", {"Lexidoo"}},
        // Latin-1 has neither "œ" nor "’".
        {"latin1", {"Lexidoo", "l\xE2\x80\x99\xC3\xA9t\xC3\xA9", "\xC5\x93uvre"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        // Removed before each run, so a failed run cannot leave the previous case's files to be
        // read.
        std::remove(path("check.spl").c_str());
        std::remove(path("wrong.txt").c_str());
        int status = 0;
        const std::string output = shell(m_dir.path(),
                                         std::string("HOME=\"$PWD\" vim -u NONE -i NONE -N -es --cmd 'set encoding=") +
                                             c.encoding + "' -c 'mkspell! check.spl words.add' -S check.vim",
                                         status);
        EXPECT_EQ(status, 0) << output;
        ASSERT_TRUE(fileExists(path("check.spl"))) << "mkspell wrote no spell file";
        EXPECT_EQ(sortedLines(readFile(path("wrong.txt"))), c.wrong);
    }
}

// Shown with hunspell 1.7.1 (Debian 12): -p reads one word a line, "*" first
// forbids the word, "/" starts a model word whose affixes it takes (an
// unknown model drops the line), and everything else, "#" first, a leading
// "-", digits, blanks, belongs to the word. Its check accepts no word of 100
// characters or more with an 8-bit dictionary (of 300 bytes with a UTF-8
// one). -l splits the text at what the dictionary does not count as word
// characters, so "e-mail" is checked as "e" and "mail".
TEST_F(CliTest, HunspellAcceptsEveryLemmaOfAPersonalExport)
{
    if (!toolAvailable("command -v hunspell"))
        GTEST_SKIP() << "hunspell is not installed";
    writeFile(path("latin9.aff"), "SET ISO8859-15\n");
    writeFile(path("latin9.dic"), "1\nhouse\n");
    // 98 letters: with one é the lemma is 99 characters and is kept; with two it is 100 characters
    // and is refused for the 8-bit dictionary.
    const std::string fits(98, 'q');
    struct Case {
        std::string dictionary;
        std::vector<std::string> lemmata;
        std::vector<std::string> refused; // UTF-8, sorted
    };
    // The expected refusals: *star and and/or for en_US, and the 100-character word for the 8-bit
    // dictionary.
    const Case cases[] = {
        {"/usr/share/hunspell/en_US", kMixedLemmata, {"*star", "and/or"}},
        {path("latin9"), {fits + "\xE9", fits + "\xE9\xE9"}, {fits + "\xC3\xA9\xC3\xA9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dictionary);
        // A dictionary that is not installed is skipped, not failed.
        if (!fileExists(c.dictionary + ".aff"))
            continue;
        makeDictionary("d.OVD", wordList(c.lemmata));
        const RunResult exported = run({"export", "d.OVD", "personal.dic", "--format", "hunspell-personal"});
        ASSERT_EQ(exported.status, 0) << exported.err;
        // Every lemma the export kept, and a control word it must report.
        const std::vector<std::string> refused = refusedLemmata(exported.err);
        EXPECT_EQ(refused, c.refused);
        writeFile(path("words.txt"), linesWithout(run({"list", "d.OVD"}).out, refused, "Lexidoo"));
        int status = 0;
        const std::string output =
            shell(m_dir.path(),
                  "HOME=\"$PWD\" hunspell -d " + c.dictionary + " -p ./personal.dic -i utf-8 -l words.txt", status);
        EXPECT_EQ(status, 0) << output;
        // Only the control word may be reported.
        EXPECT_EQ(output, "Lexidoo\n") << "hunspell reported these as wrong or failed";
    }
}

TEST_F(CliTest, PersonalListsWrittenByAspellAndHunspellImportVerbatim)
{
    // In pipe mode, each "*" line adds a word to the personal list and the "#" line saves it.
    const std::string words = "*Lexido\n*na\xC3\xAFve\n*Z\xC3\xBCrich\n*O'Neill\n#\n";
    writeFile(path("pipe.txt"), words);
    struct Tool {
        const char* check;
        const char* command;
        const char* list;
    };
    const Tool tools[] = {
        {"aspell --lang=en dump config", "aspell --lang=en --encoding=utf-8 --personal=$PWD/aspell.pws -a < pipe.txt",
         "aspell.pws"},
        {"command -v hunspell",
         "touch hunspell.dic && hunspell -i utf-8 -d /usr/share/hunspell/en_US -p ./hunspell.dic -a < pipe.txt",
         "hunspell.dic"},
    };
    bool ranOne = false;
    for (const Tool& tool : tools) {
        SCOPED_TRACE(tool.list);
        // The hunspell case needs the en_US dictionary as well.
        if (!toolAvailable(tool.check) ||
            (std::string(tool.list) == "hunspell.dic" && !toolAvailable("test -f /usr/share/hunspell/en_US.aff")))
            continue;
        ranOne = true;
        int status = 0;
        const std::string output = shell(m_dir.path(), tool.command, status);
        ASSERT_EQ(status, 0) << output;
        makeDictionary("d.OVD", "");
        const RunResult imported = run({"import", "d.OVD", tool.list});
        EXPECT_EQ(imported.status, 0) << imported.err;
        EXPECT_EQ(imported.out, "Imported 4 lemmata (0 already present, 0 refused)\n") << readFile(path(tool.list));
        EXPECT_EQ(run({"list", "d.OVD"}).out, "Lexido\nna\xC3\xAFve\nO'Neill\nZ\xC3\xBCrich\n");
    }
    // Skipped only when no tool ran; the checks of a tool that did run stand.
    if (!ranOne)
        GTEST_SKIP() << "neither aspell nor hunspell is installed";
}

// Shown with aspell 0.60.8 (Debian 12; aspell-en 2020.12.07, aspell-de
// 20161207, aspell-fr 0.50-3, aspell-it 2.4-20070901): aspell loads a
// personal list only when every word in it is valid for the list's language,
// and otherwise fails with "Error: FILE: The word "nº" is invalid. The
// character 'º' (U+BA) may not appear at the end of a word.", showing a
// character outside the language's set as "?". English and French allow "'"
// inside a word, French "-" and "." too, Italian "'" inside and at the end,
// German none of them; digits, "º", "ª" and "µ" are no letters in any of the
// four.
const std::vector<std::string> kAspellLemmata = {
    "n\xBA",       "\xAA",    "\xB5m",       "\x83oo",  "geht's",  "sous-bois", "po'",
    "l'\xE9glise", "o'clock", "rock'n'roll", "don't",   "caf\xE9", "na\xEFve",  "Fu\xDF",
    "\x9Cuvre",    "e-mail",  "2024",        "MP3",     "'tis",    "anti-",     "l\x92\xE9t\xE9",
    "x.y",         "a''b",    "\x8Akoda",    "\x80uro", "Lexido",  "house",     "Ovidian"};

class AspellLanguageTest : public CliTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(AspellLanguageTest, AspellLoadsTheExportKnowsEveryLemmaAndRejectsExactlyTheOnesLeftOut)
{
    const std::string language = GetParam();
    // A run on empty input, which succeeds only when that language's dictionary is installed.
    if (!toolAvailable("aspell --lang=" + language + " list </dev/null"))
        GTEST_SKIP() << "aspell with a dictionary for " << language << " is not installed";
    makeDictionary("d.OVD", wordList(kAspellLemmata));
    const RunResult exported = run({"export", "d.OVD", "words.pws", "--format", "aspell", "--lang", language});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_TRUE(
        exported.err.starts_with("Aspell's rules for " + language + ": aspell's data files in /usr/lib/aspell\n"))
        << exported.err;

    const std::string file = readFile(path("words.pws"));
    const std::size_t headerEnd = file.find('\n');
    ASSERT_NE(headerEnd, std::string::npos) << file;
    // The words after the header, sorted.
    const std::vector<std::string> written = sortedLines(file.substr(headerEnd + 1));
    // The header's count must match the number of words written.
    EXPECT_EQ(file.substr(0, headerEnd),
              "personal_ws-1.1 " + language + " " + std::to_string(written.size()) + " utf-8");
    const std::string listed = run({"list", "d.OVD"}).out;
    const std::vector<std::string> lemmata = sortedLines(listed);
    ASSERT_EQ(lemmata.size(), kAspellLemmata.size());
    // std::includes needs both ranges sorted, as sortedLines gives them.
    EXPECT_TRUE(std::includes(lemmata.begin(), lemmata.end(), written.begin(), written.end()))
        << "the export wrote words that are no lemmata";
    std::vector<std::string> leftOut;
    // The lemmata the export did not write.
    for (const std::string& lemma : lemmata)
        if (!std::binary_search(written.begin(), written.end(), lemma))
            leftOut.push_back(lemma);
    // Every lemma left out must be named on standard error, and no other.
    EXPECT_EQ(refusedLemmata(exported.err), leftOut) << "stderr lists other lemmata than the export left out";
    EXPECT_EQ(exported.out, "Exported " + std::to_string(written.size()) + " lemmata (" +
                                std::to_string(leftOut.size()) + " refused)\n");

    // The whole export loads and aspell reports none of its words, only the
    // control word.
    const std::string aspell = "HOME=\"$PWD\" aspell --lang=" + language + " --encoding=utf-8 ";
    writeFile(path("words.txt"), linesWithout(listed, leftOut, "Lexidoo"));
    int status = 0;
    const std::string output = shell(m_dir.path(), aspell + "--personal=\"$PWD/words.pws\" list < words.txt", status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output, "Lexidoo\n") << "aspell failed or reported exported lemmata as wrong";

    // Each lemma alone in a list: aspell takes exactly the exported ones.
    for (const std::string& lemma : lemmata) {
        SCOPED_TRACE(lemma);
        writeFile(path("one.pws"), "personal_ws-1.1 " + language + " 1 utf-8\n" + lemma + "\n");
        writeFile(path("one.txt"), lemma + "\n");
        const std::string alone = shell(m_dir.path(), aspell + "--personal=\"$PWD/one.pws\" list < one.txt", status);
        if (std::binary_search(written.begin(), written.end(), lemma))
            EXPECT_TRUE(status == 0 && alone.empty()) << "exported, but aspell says: " << alone;
        else
            EXPECT_TRUE(status != 0 && alone.starts_with("Error: ") &&
                        alone.find("\" is invalid.") != std::string::npos)
                << "left out, but aspell says: " << alone;
    }
}

// Runs the test for en, de, fr and it, each instance named after its language.
INSTANTIATE_TEST_SUITE_P(Languages, AspellLanguageTest, ::testing::Values("en", "de", "fr", "it"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Shown with aspell 0.60.8 (Debian 12): its pipe mode adds "*word" to the
// personal list and "#" saves it, with the header "personal_ws-1.1 LANG
// COUNT " (no encoding field) and the words in the language's own character
// set: ISO 8859-15 for it, ISO 8859-1 for de.
TEST_F(CliTest, PersonalListsThatAspellWritesInItsLanguagesCharacterSetImportVerbatim)
{
    struct Case {
        std::string language;
        std::string words;                // UTF-8, as list prints them
        std::vector<std::string> written; // as aspell writes them, sorted
        std::string format;
    };
    // For each language: the words in UTF-8, the bytes aspell writes in its own character set, and
    // the format line import must report.
    const Case cases[] = {
        {"it",
         "\xC5\x93uvre\nperch\xC3\xA9\npo'\n",
         {"perch\xE9", "po'", "\xBDuvre"},
         "Format: aspell (iso-8859-15 (aspell's it), from its header)\n"},
        {"de",
         "Fu\xC3\x9F\ngr\xC3\xBCn\n\xC3\x96l\n",
         {"Fu\xDF", "gr\xFCn", "\xD6l"},
         "Format: aspell (iso-8859-1 (aspell's de), from its header)\n"},
    };
    bool ranOne = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        if (!toolAvailable("aspell --lang=" + c.language + " list </dev/null"))
            continue;
        ranOne = true;
        std::string pipe;
        // Each word as "*word", in byte order, then "#" to save.
        for (const std::string& word : sortedLines(c.words))
            pipe += "*" + word + "\n";
        writeFile(path("pipe.txt"), pipe + "#\n");
        const std::string list = c.language + ".pws";
        int status = 0;
        const std::string output = shell(m_dir.path(),
                                         "HOME=\"$PWD\" aspell --lang=" + c.language +
                                             " --encoding=utf-8 --personal=\"$PWD/" + list + "\" -a < pipe.txt",
                                         status);
        ASSERT_EQ(status, 0) << output;
        const std::string file = readFile(path(list));
        const std::size_t headerEnd = file.find('\n');
        ASSERT_NE(headerEnd, std::string::npos) << file;
        // Three words, and no encoding field after the count.
        EXPECT_EQ(file.substr(0, headerEnd), "personal_ws-1.1 " + c.language + " 3 ");
        EXPECT_EQ(sortedLines(file.substr(headerEnd + 1)), c.written);

        makeDictionary("d.OVD", "");
        const RunResult imported = run({"import", "d.OVD", list});
        EXPECT_EQ(imported.status, 0) << imported.err;
        EXPECT_EQ(imported.err, c.format);
        EXPECT_EQ(imported.out, "Imported 3 lemmata (0 already present, 0 refused)\n");
        // Imported back, list prints the same UTF-8 words.
        EXPECT_EQ(run({"list", "d.OVD"}).out, c.words);
    }
    if (!ranOne)
        GTEST_SKIP() << "aspell with an Italian or German dictionary is not installed";
}

TEST_F(CliTest, ImportRefusesASourceThatNeverEndsInsteadOfFillingTheMemory)
{
    makeDictionary("d.OVD", "Apple\r\n");
    const std::string before = readFile(path("d.OVD"));
    // Endless zeros: the import refuses at the NUL instead of reading on.
    const RunResult result = run({"import", "d.OVD", "/dev/zero"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("/dev/zero is not a word list (it holds a NUL character); nothing imported"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(readFile(path("d.OVD")), before);
}

TEST_F(CliTest, NewWordsListsWhatMergeWouldAddMostFrequentFirstAndChangesNothing)
{
    // UTF-8 source; "Roma" is present, one-letter words are dropped.
    const std::string source = "Roma \xC3\xA8 bella citt\xC3\xA0\r\nL'acqua di roma and X\nBella di citt\xC3\xA0 bella";
    struct Case {
        std::vector<std::string> options;
        std::string out;
    };
    // The counts in the source: bella 3 times, città and di twice, and and l'acqua once; Roma,
    // roma, è and X give nothing. Higher counts come first, and equal counts follow the alphabet,
    // as shown. With --ignore-proper-nouns, the capitalised Bella and L'acqua are not counted, so
    // bella drops to 2 and l'acqua goes.
    const std::vector<Case> cases = {
        {{}, "3\tbella\n2\tcitt\xC3\xA0\n2\tdi\n1\tand\n1\tl'acqua\n"},
        {{"--words-only"}, "bella\ncitt\xC3\xA0\ndi\nand\nl'acqua\n"},
        {{"--ignore-proper-nouns"}, "2\tbella\n2\tcitt\xC3\xA0\n2\tdi\n1\tand\n"},
    };
    for (const Case& c : cases) {
        makeDictionary("d.OVD", "Roma\r\n");
        const std::string before = readFile(path("d.OVD"));
        writeFile(path("source.txt"), source);
        std::vector<std::string> args = {"new-words", "d.OVD", "source.txt"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult result = run(args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.out);
        // new-words must not change the dictionary.
        EXPECT_EQ(readFile(path("d.OVD")), before);
    }
    // The merge adds exactly the words listed.
    makeDictionary("d.OVD", "Roma\r\n");
    // merge adds exactly the five words listed.
    EXPECT_EQ(run({"merge", "d.OVD", "source.txt"}).status, 0);
    EXPECT_EQ(run({"list", "d.OVD"}).out, "and\nbella\ncitt\xC3\xA0\ndi\nl'acqua\nRoma\n");
}

TEST_F(CliTest, NewWordsLeavesOutTheIgnoredWordsWhichMergeDoesNot)
{
    makeDictionary("d.OVD", "");
    writeFile(path("source.txt"), "di bella di citt\xC3\xA0 and");
    ASSERT_EQ(::mkdir(path(".lexido").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir(path(".lexido/d.OVD").c_str(), 0777), 0);
    // An ignored list for d.OVD in its .lexido folder, matched with case ignored.
    writeFile(path(".lexido/d.OVD/ignored"), "BELLA\r\ncitt\xE0\r\n"); // Windows-1252

    RunResult result = run({"new-words", "d.OVD", "source.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "2\tdi\n1\tand\n");
    result = run({"new-words", "d.OVD", "source.txt", "--show-ignored"});
    // --show-ignored appends the ignored words, with their counts, after the others.
    EXPECT_EQ(result.out, "2\tdi\n1\tand\n1\tbella\n1\tcitt\xC3\xA0\n");

    EXPECT_EQ(run({"merge", "d.OVD", "source.txt"}).status, 0);
    // merge adds the ignored words as well.
    EXPECT_EQ(run({"list", "d.OVD"}).out, "and\nbella\ncitt\xC3\xA0\ndi\n");
}

TEST_F(CliTest, NewWordsFailsOnAMissingFileAndHasItsHelp)
{
    makeDictionary("d.OVD", "");
    writeFile(path("source.txt"), "word");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // A missing source, and a missing dictionary whose name the message gives.
    const std::vector<Case> cases = {
        {{"new-words", "d.OVD", "missing.txt"}, "Cannot load file"},
        {{"new-words", "missing.OVD", "source.txt"}, "missing.OVD"},
    };
    for (const Case& c : cases) {
        const RunResult result = run(c.args);
        EXPECT_EQ(result.status, 1) << c.args[1];
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    const RunResult help = run({"help", "new-words"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: lexido-cli new-words DICT_FILE SOURCE [--ignore-proper-nouns] [--words-only]", 0),
              0u);
}

// ---- Kept versions ----

TEST_F(CliTest, EveryWriterKeepsTheFileItReplaces)
{
    writeFile(path("words.txt"), "delta\n");
    writeFile(path("text.raw"), "alpha\r\nbeta\r\n");
    makeDictionary("W.OVD", "alpha\r\n");
    // Five writers run in turn on the same file. The pack that made W.OVD replaced nothing, so it
    // kept nothing.
    const std::vector<std::vector<std::string>> writers = {
        {"add", "W.OVD", "beta"},      {"delete", "W.OVD", "beta"}, {"merge", "W.OVD", "words.txt"},
        {"pack", "text.raw", "W.OVD"}, {"restore", "W.OVD", "2"},
    };
    std::size_t kept = 0;
    for (const auto& args : writers) {
        SCOPED_TRACE(args[0]);
        const std::string before = readFile(path("W.OVD"));
        const RunResult written = run(args);
        ASSERT_EQ(written.status, 0) << written.err;
        EXPECT_EQ(written.err, "");
        ++kept;
        // Each writer adds exactly one kept version.
        const std::vector<std::string> versions = listFolder(path(".lexido/W.OVD/history"));
        ASSERT_EQ(versions.size(), kept);
        // Names sort by time; within a second by their serial number.
        const RunResult history = run({"history", "W.OVD"});
        ASSERT_EQ(history.status, 0) << history.err;
        // The newest version is numbered 1.
        EXPECT_EQ(history.out.substr(0, 2), "1\t");
        // One line per kept version.
        EXPECT_EQ(std::count(history.out.begin(), history.out.end(), '\n'), static_cast<std::ptrdiff_t>(kept));
    }
    // The file list never shows them: a hidden folder beside the dictionaries.
    EXPECT_EQ(listFolder(m_dir.path()),
              (std::vector<std::string>{".lexido", ".lexido.lock", "W.OVD", "text.raw", "wordlist.raw", "words.txt"}));
}

TEST_F(CliTest, HistoryListsTheVersionsNewestFirstAndClearRemovesThem)
{
    makeDictionary("W.OVD", "alpha\r\n");
    ASSERT_EQ(run({"add", "W.OVD", "beta"}).status, 0);
    ASSERT_EQ(run({"add", "W.OVD", "gamma"}).status, 0);
    const RunResult history = run({"history", "W.OVD"});
    EXPECT_EQ(history.status, 0) << history.err;
    // digitShape turns every digit into 9, so the shape of each line is checked whatever the time
    // stamp.
    const std::string stamp = "9999-99-99 99:99:99";
    EXPECT_EQ(digitShape(history.out), "9\t" + stamp + "\t9 lemmata\n9\t" + stamp + "\t9 lemmata\n");
    EXPECT_TRUE(history.out.starts_with("1\t")) << history.out;
    // The newest version, number 1, holds 2 lemmata (the file before gamma); number 2 holds the
    // original single lemma.
    EXPECT_NE(history.out.find("\t2 lemmata\n2\t"), std::string::npos) << history.out;
    EXPECT_TRUE(history.out.ends_with("\t1 lemmata\n")) << history.out;

    const RunResult cleared = run({"history", "W.OVD", "--clear"});
    EXPECT_EQ(cleared.status, 0) << cleared.err;
    // Clearing the history of the only dictionary removes the whole .lexido folder.
    EXPECT_FALSE(fileExists(path(".lexido")));
    const RunResult none = run({"history", "W.OVD"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "");
}

TEST_F(CliTest, RestorePutsAVersionBackAlsoOfADeletedDictionary)
{
    makeDictionary("W.OVD", "alpha\r\n");
    const std::string first = readFile(path("W.OVD"));
    ASSERT_EQ(run({"add", "W.OVD", "beta"}).status, 0);
    const std::string second = readFile(path("W.OVD"));

    // Without a number, the newest version is restored: the text before beta.
    const RunResult restored = run({"restore", "W.OVD"});
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(restored.out, "1 lemmata\n");
    EXPECT_EQ(readFile(path("W.OVD")), first);
    // What the restore replaced is the newest version now.
    ASSERT_EQ(run({"restore", "W.OVD", "1"}).status, 0);
    EXPECT_EQ(readFile(path("W.OVD")), second);

    ASSERT_EQ(::unlink(path("W.OVD").c_str()), 0);
    // The file is gone, and version 2 is still the one with beta.
    ASSERT_EQ(run({"restore", "W.OVD", "2"}).status, 0);
    EXPECT_EQ(readFile(path("W.OVD")), second);

    const RunResult missing = run({"restore", "W.OVD", "9"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "lexido-cli: No version 9 of W.OVD is kept; nothing was restored.\n");
    for (const char* notANumber : {"0", "x", "-1"}) {
        // "--" ends the options, so "-1" is read as the version; 0, x and -1 are usage errors.
        const RunResult refused = run({"restore", "W.OVD", "--", notANumber});
        EXPECT_EQ(refused.status, 2) << notANumber;
    }
    // None of the failed restores touched the file.
    EXPECT_EQ(readFile(path("W.OVD")), second);
}

TEST_F(CliTest, AVersionThatCannotBeKeptIsWarnedOfAndTheWriteStillHappens)
{
    makeDictionary("W.OVD", "alpha\r\n");
    // A plain file where the history folder would go.
    writeFile(path(".lexido"), "not a folder");
    const RunResult added = run({"add", "W.OVD", "beta"});
    EXPECT_EQ(added.status, 0);
    // The warning ends with the system's error text.
    EXPECT_EQ(added.err, "lexido-cli: The previous version of W.OVD could not be kept: Not a directory\n");
    // The write happens anyway.
    EXPECT_EQ(run({"list", "W.OVD"}).out, "alpha\nbeta\n");
}

} // namespace
} // namespace lexido::test
