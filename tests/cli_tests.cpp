// lexido-cli as its users see it: each test runs the built program in a
// temporary folder and looks at its exit status, its output and the files.

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/testsupport.h"

extern char** environ;

namespace lexido::test {
namespace {

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

class CliTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The root collation for every run, whatever the machine's locale.
        setenv("LC_ALL", "C.UTF-8", 1);
    }

    // Runs lexido-cli with the arguments, the temporary folder as the
    // current folder, and collects its exit status and output.
    RunResult run(const std::vector<std::string>& args) const
    {
        const std::string outPath = m_scratch.file("stdout");
        const std::string errPath = m_scratch.file("stderr");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&actions, m_dir.path().c_str());

        std::vector<std::string> argStrings = {LEXIDO_CLI_PATH};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : argStrings)
            argv.push_back(arg.data());
        argv.push_back(nullptr);

        RunResult result;
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, LEXIDO_CLI_PATH, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            ADD_FAILURE() << "cannot start " << LEXIDO_CLI_PATH;
        int wstatus = 0;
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
        writeFile(path("wordlist.raw"), wordList);
        const RunResult packed = run({"pack", "wordlist.raw", name});
        ASSERT_EQ(packed.status, 0) << packed.err;
    }

    TempDir m_dir;     // the current folder of every run
    TempDir m_scratch; // the captured output, out of the way of split and list
};

// The packed empty text.
const std::string kEmptyDictionary = bytes({0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x80});

TEST_F(CliTest, UsageErrorsExitWithStatusTwoAndAUsageHint)
{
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
        const std::string shown = args.empty() ? "(none)" : args[0] + (args.size() > 1 ? " " + args[1] : "");
        EXPECT_EQ(result.status, 2) << shown;
        EXPECT_NE(result.err.find("Usage: lexido-cli"), std::string::npos) << shown;
        EXPECT_EQ(result.out, "") << shown;
    }
}

TEST_F(CliTest, EveryCommandHasItsOwnHelp)
{
    for (const char* command : {"pack", "unpack", "list", "create", "add", "delete", "merge", "split", "check"}) {
        const std::string usage = std::string("Usage: lexido-cli ") + command + " ";
        for (const auto& args : {std::vector<std::string>{"help", command}, {command, "--help"}, {command, "-h"}}) {
            const RunResult result = run(args);
            EXPECT_EQ(result.status, 0) << command;
            EXPECT_EQ(result.out.rfind(usage, 0), 0u) << command << ": " << result.out;
        }
    }
    const RunResult overview = run({"--help"});
    EXPECT_EQ(overview.status, 0);
    EXPECT_NE(overview.out.find("merge DICT_FILE SOURCE [--ignore-proper-nouns]"), std::string::npos);
}

TEST_F(CliTest, PackStoresTheBytesUpToTheFirstNulAndUnpackGivesThemBack)
{
    std::string text = "b\r\na\nC\r\xE9t\xE9\r\n\x81\x8D\x9D\xFF";
    writeFile(path("text.raw"), text + std::string(1, '\0') + "never stored");
    const RunResult packed = run({"pack", "text.raw", "d.OVD"});
    ASSERT_EQ(packed.status, 0) << packed.err;

    const RunResult toStdout = run({"unpack", "d.OVD"});
    EXPECT_EQ(toStdout.status, 0);
    EXPECT_EQ(toStdout.out, text);

    EXPECT_EQ(run({"unpack", "d.OVD", "out.raw"}).status, 0);
    EXPECT_EQ(readFile(path("out.raw")), text);
}

TEST_F(CliTest, PackRefusesATextTheFormatCannotHoldAndWritesNothing)
{
    std::string allBytes;
    for (int v = 1; v < 256; ++v)
        allBytes.push_back(static_cast<char>(v));
    const std::vector<std::string> texts = {std::string(500000, 'a'), allBytes};
    for (const std::string& text : texts) {
        writeFile(path("text.raw"), text);
        const RunResult result = run({"pack", "text.raw", "d.OVD"});
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("d.OVD"), std::string::npos) << result.err;
        EXPECT_FALSE(fileExists(path("d.OVD")));
    }
}

TEST_F(CliTest, DamagedOrMissingDictionariesGiveTheReadersMessage)
{
    struct Case {
        const char* name;
        std::string content; // empty: the file does not exist
        std::string message;
    };
    const std::vector<Case> cases = {
        {"missing.OVD", "", "LXPK: Cannot open \"missing.OVD\""},
        {"mark.OVD", bytes({0x02, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x80}), "LXPK: This is not a valid file"},
        {"short.OVD", bytes({0x01, 0x01, 0, 0}), "LXPK: This is not a valid file"},
        {"cut.OVD", bytes({0x01, 0x02, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x61, 0x00}), "Max.length of vByte exceeded:"},
    };
    for (const Case& c : cases) {
        if (!c.content.empty())
            writeFile(path(c.name), c.content);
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
    EXPECT_EQ(readFile(path("new.OVD")), kEmptyDictionary);

    writeFile(path("old.OVD"), "keep me");
    const RunResult again = run({"create", "old.OVD"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("old.OVD"), std::string::npos);
    EXPECT_EQ(readFile(path("old.OVD")), "keep me");
}

TEST_F(CliTest, AddPutsLemmataInOrderAndListPrintsThemInUtf8)
{
    const RunResult created = run({"create", "d.OVD"});
    ASSERT_EQ(created.status, 0) << created.err;
    const RunResult added = run({"add", "d.OVD", "zebra", "p\xC3\xA8re", "Apple", "banana"});
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(added.out, "4 lemmata\n");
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
    const std::vector<Case> cases = {
        {"apple", "Lemma already persent"},   {"", "empty"},
        {"\xE6\x97\xA5", "cannot be stored"}, {"\xC3", "not valid UTF-8"},
        {"two\nlines", "line break"},         {std::string(256, 'x'), "255"},
    };
    for (const Case& c : cases) {
        // A good word beside the bad one is not written either.
        const RunResult result = run({"add", "d.OVD", "cherry", c.word});
        EXPECT_EQ(result.status, 1) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(readFile(path("d.OVD")), before) << c.message;
    }
}

TEST_F(CliTest, AddRefusesAWordGivenTwiceWithCaseIgnored)
{
    makeDictionary("d.OVD", "");
    const RunResult result = run({"add", "d.OVD", "roma", "Roma"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("\"Roma\": Lemma already persent"), std::string::npos) << result.err;
}

TEST_F(CliTest, DeleteRemovesOnlyTheLemmaSpelledExactly)
{
    makeDictionary("d.OVD", "Apple\r\nbanana\r\ncherry\r\n");
    const std::string before = readFile(path("d.OVD"));
    for (const char* word : {"apple", "durian"}) {
        const RunResult refused = run({"delete", "d.OVD", "banana", word});
        EXPECT_EQ(refused.status, 1) << word;
        EXPECT_NE(refused.err.find("no such lemma"), std::string::npos) << refused.err;
        EXPECT_EQ(readFile(path("d.OVD")), before) << word;
    }
    const RunResult deleted = run({"delete", "d.OVD", "Apple", "cherry"});
    EXPECT_EQ(deleted.status, 0) << deleted.err;
    EXPECT_EQ(deleted.out, "1 lemmata\n");
    EXPECT_EQ(run({"unpack", "d.OVD"}).out, "banana\r\n");
}

TEST_F(CliTest, MergeAddsTheSourceWordsAndPrintsTheNewSize)
{
    struct Case {
        std::vector<std::string> options;
        std::string wordList;
        std::string size;
    };
    const std::vector<Case> cases = {
        {{}, "and\r\nbella\r\ndi\r\nl'acqua\r\nRoma\r\n", "New size is 5 words\n"},
        {{"--ignore-proper-nouns"}, "and\r\nbella\r\ndi\r\nRoma\r\n", "New size is 4 words\n"},
    };
    for (const Case& c : cases) {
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
        EXPECT_EQ(readFile(path("d.OVD")), before) << c.source;
    }
}

TEST_F(CliTest, SplitWritesTheSlicesBesideTheSource)
{
    std::string text;
    for (int i = 0; i < 1001; ++i)
        text += "line\r\n";
    writeFile(path("big.txt"), text);
    const RunResult result = run({"split", "big.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "2 file(s) have been created.\n");
    EXPECT_EQ(readFile(path("1big.txt")), "line\r\n");
    EXPECT_EQ(readFile(path("0big.txt")).size(), 6000u);

    const RunResult missing = run({"split", "missing.txt"});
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
    };
    for (const Case& c : cases) {
        makeDictionary("d.OVD", c.wordList);
        const RunResult result = run({"check", "d.OVD"});
        EXPECT_EQ(result.status, c.status) << result.out;
        for (const std::string& line : c.lines)
            EXPECT_NE(result.out.find(line), std::string::npos) << line << " in\n" << result.out;
        EXPECT_EQ(result.err.empty(), c.status == 0) << result.err;
    }
}

TEST_F(CliTest, MergeReadsATextSourceUpToItsFirstNulWhateverFollows)
{
    // A first line, then a hole of zeros far beyond 2 GiB.
    writeFile(path("sparse.txt"), "beta gamma\n");
    ASSERT_EQ(::truncate(path("sparse.txt").c_str(), std::int64_t{3} << 30), 0);
    // Zeros for ever.
    ASSERT_EQ(::symlink("/dev/zero", path("zero.TXT").c_str()), 0);
    struct Case {
        const char* source;
        const char* size;
        const char* wordList;
    };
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
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Writes wb, wc, wd... for ever, until nobody reads the FIFO.
    const std::string script = "exec awk 'BEGIN { for (i = 1; ; i++) { s = \"\"; n = i; "
                               "do { s = s sprintf(\"%c\", 97 + n % 26); n = int(n / 26) } while (n > 0); "
                               "print \"w\" s } }' > '" +
                               fifo + "'";
    std::vector<std::string> args = {"sh", "-c", script};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t writer = 0;
    ASSERT_EQ(posix_spawn(&writer, "/bin/sh", nullptr, nullptr, argv.data(), environ), 0);

    const RunResult result = run({"merge", "d.OVD", "endless.txt"});
    ::kill(writer, SIGTERM); // in case it still waits for a reader
    ::waitpid(writer, nullptr, 0);

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("the words take more than 499999 characters"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(readFile(path("d.OVD")), before);
}

} // namespace
} // namespace lexido::test
