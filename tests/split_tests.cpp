/*
 * Tests for splitTextFile, which cuts a text file into numbered slice files beside it (0name,
 * 1name, ...), and for slicePath and splitOutcomeText. cutLines and expectedSlices form a
 * reference model of the line and size rules, and readSlices reads back what the splitter wrote so
 * the two can be compared. Failures are injected by replacing FileOps entries through
 * test::ScopedFileOps with free functions that share global state, so each test resets those
 * globals before its split. Most tests run in both write modes from kWriteModes and expect the
 * same files, results and callbacks from each.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "base/fileio.h"
#include "base/fileio_detail.h"
#include "operations/split.h"
#include "testsupport.h"

namespace lexido {
namespace {

using test::fileExists;
using test::listFolder;
using test::readFile;
using test::TempDir;
using test::writeFile;

// Both ways of writing the slices give the same slices, results and callbacks.
constexpr bool kWriteModes[] = {false, true};

// Options that differ from the defaults only in the write mode.
SplitOptions writeMode(bool background)
{
    SplitOptions options;
    options.writeInBackground = background;
    return options;
}

// Label for SCOPED_TRACE, so a failure shows which write mode produced it.
const char* writeModeName(bool background)
{
    return background ? "slices written in the background" : "slices written in turn";
}

// Lines of a text, cut the plain way: at CR LF, lone CR and lone LF, up to
// the first NUL, a break at the very end adding no empty line.
std::vector<std::string> cutLines(std::string_view text)
{
    // Everything from the first NUL on is dropped; with no NUL, find gives npos and substr keeps
    // the whole text.
    text = text.substr(0, text.find('\0'));
    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            current += c;
            continue;
        }
        // Each CR or LF ends the current line, even an empty one; a CR directly followed by LF is
        // one break because the LF is skipped, so "a\r\r\nb" gives a, an empty line and b.
        lines.push_back(current);
        current.clear();
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
    }
    // A final line without a break is kept, but a text ending in a break leaves current empty, so
    // "\r\n\r\n" gives exactly two empty lines.
    if (!current.empty())
        lines.push_back(current);
    return lines;
}

// The slice texts the source should give, computed line by line with the
// limits as stated: full at 1000 lines, or when the joined text plus the next
// line is longer than 65536.
std::vector<std::string> expectedSlices(const std::vector<std::string>& lines)
{
    // Starts with one empty slice, so a source without lines still yields one empty slice, as the
    // zero-line case expects.
    std::vector<std::string> slices(1);
    std::size_t count = 0;
    for (const std::string& line : lines) {
        std::string joined;
        if (count >= 1000 || slices.back().size() + line.size() > 65536) {
            slices.emplace_back();
            count = 0;
        }
        // Every line is written with CR LF, whatever break ended it in the source.
        slices.back() += line + "\r\n";
        ++count;
    }
    return slices;
}

// Contents of the slice files 0name, 1name... up to the first missing one.
std::vector<std::string> readSlices(const TempDir& dir, const std::string& name)
{
    std::vector<std::string> slices;
    // slicePath gives each numbered name; the scan stops at the first missing number.
    for (int n = 0; fileExists(slicePath(dir.file(name), n)); ++n)
        slices.push_back(readFile(slicePath(dir.file(name), n)));
    return slices;
}

std::vector<std::size_t> lineCounts(const std::vector<std::string>& slices)
{
    std::vector<std::size_t> counts;
    // Counts lines with cutLines, so an empty slice counts 0 and each CR LF ends one line.
    for (const std::string& slice : slices)
        counts.push_back(cutLines(slice).size());
    return counts;
}

// `count` distinct lines of `length` characters each.
std::vector<std::string> numberedLines(std::size_t count, std::size_t length)
{
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < count; ++i) {
        // The index in decimal, padded with a letter chosen by i modulo 26; resize also cuts, so
        // with length 3 index 10000 becomes "100", and length 0 gives empty lines.
        std::string line = std::to_string(i);
        line.resize(length, static_cast<char>('a' + i % 26));
        lines.push_back(line.substr(0, length));
    }
    return lines;
}

std::string joinLf(const std::vector<std::string>& lines)
{
    // Every line ends with a lone LF, the last included, so the splitter itself must produce the
    // CR LF breaks.
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

TEST(SlicePath, NumberStandsBeforeTheFileName)
{
    struct Case {
        const char* source;
        int number;
        const char* slice;
    };
    const Case cases[] = {
        {"/home/me/big.txt", 0, "/home/me/0big.txt"},
        {"/home/me/big.txt", 10, "/home/me/10big.txt"},
        {"C:\\Texts\\big.txt", 2, "C:\\Texts\\2big.txt"},
        {"C:big.txt", 3, "C:3big.txt"},
        {"big.txt", 1, "1big.txt"},
        {"dir/sub\\big.txt", 4, "dir/sub\\4big.txt"},
        {"dir.d/noext", 5, "dir.d/5noext"},
        {"dir/", 6, "dir/6"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(slicePath(c.source, c.number), c.slice) << c.source;
}

TEST(Split, SlicesByLineCountAndTextLength)
{
    struct Case {
        std::size_t lines;
        std::size_t length;
        std::vector<std::size_t> sliceLines;
    };
    // 0 lines still give one empty slice, 1001 empty lines are cut by the 1000-line count alone,
    // and 700 lines of 100 characters reach the byte limit after 642 lines.
    const Case cases[] = {
        {0, 10, {0}},          {1000, 10, {1000}},   {1001, 10, {1000, 1}}, {2500, 10, {1000, 1000, 500}},
        {700, 100, {642, 58}}, {1001, 0, {1000, 1}},
    };
    for (const bool background : kWriteModes)
        for (const Case& c : cases) {
            SCOPED_TRACE(writeModeName(background));
            SCOPED_TRACE(std::to_string(c.lines) + " lines of " + std::to_string(c.length));
            TempDir dir;
            const std::vector<std::string> lines = numberedLines(c.lines, c.length);
            const std::string source = joinLf(lines);
            writeFile(dir.file("big.txt"), source);

            // The empty braces pass default-constructed callbacks.
            const SplitResult result = splitTextFile(dir.file("big.txt"), {}, writeMode(background));

            const std::vector<std::string> slices = readSlices(dir, "big.txt");
            EXPECT_EQ(lineCounts(slices), c.sliceLines);
            EXPECT_EQ(slices, expectedSlices(lines));
            EXPECT_TRUE(result.sourceRead);
            EXPECT_FALSE(result.writeFailed);
            EXPECT_EQ(result.slicesWritten, static_cast<int>(c.sliceLines.size()));
            EXPECT_EQ(result.reportedSlices, static_cast<int>(c.sliceLines.size()));
            // With every line written, firstUnwrittenLine is 0 and the outcome text has only the
            // sentence about created files.
            EXPECT_EQ(result.firstUnwrittenLine, 0u);
            EXPECT_EQ(splitOutcomeText(result), std::to_string(c.sliceLines.size()) + " file(s) have been created.");
            // The source must stay byte for byte as it was written.
            EXPECT_EQ(readFile(dir.file("big.txt")), source);
        }
}

TEST(Split, SevenHundredLinesOfHundredCharsFillTheFirstSliceTo65484Bytes)
{
    TempDir dir;
    writeFile(dir.file("big.txt"), joinLf(numberedLines(700, 100)));
    splitTextFile(dir.file("big.txt"));
    // 642 lines of 102 bytes are 65484; the other 58 lines go to slice 1.
    EXPECT_EQ(readFile(dir.file("0big.txt")).size(), 65484u);
    EXPECT_EQ(readFile(dir.file("1big.txt")).size(), 58u * 102u);
}

TEST(Split, TextLimitIsTestedOnTheRunningTotal)
{
    struct Case {
        const char* name;
        std::vector<std::size_t> lengths;
        std::vector<std::size_t> sliceLines;
    };
    // Each line counts with its CR LF: 30000+2 twice is 60004, and 60004+5532 is exactly 65536,
    // which still fits, while 5533 goes over and starts slice 1.
    const Case cases[] = {
        {"next line lands exactly on 65536", {30000, 30000, 5532}, {3}},
        {"next line lands on 65537", {30000, 30000, 5533}, {2, 1}},
        {"one line of 65536 fits an empty slice", {65536}, {1}},
        {"one line of 65537 leaves slice 0 empty", {65537}, {0, 1}},
        {"empty line after 65534 still fits", {65534, 0}, {2}},
        {"empty line after 65535 does not", {65535, 0}, {1, 1}},
        {"long first line", {70000, 3, 4}, {0, 1, 2}},
        {"long line in the middle", {5, 6, 70000, 7}, {2, 1, 1}},
        {"two long lines", {70000, 80000}, {0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::vector<std::string> lines;
        // Line i repeats the letter 'a'+i, so lines of different slices differ.
        for (std::size_t i = 0; i < c.lengths.size(); ++i)
            lines.emplace_back(c.lengths[i], static_cast<char>('a' + i));
        writeFile(dir.file("big.txt"), joinLf(lines));

        splitTextFile(dir.file("big.txt"));

        const std::vector<std::string> slices = readSlices(dir, "big.txt");
        EXPECT_EQ(lineCounts(slices), c.sliceLines);
        EXPECT_EQ(slices, expectedSlices(lines));
    }
}

TEST(Split, EmptyLinesCountAsLinesOfTwoBytes)
{
    TempDir dir;
    // 1001 LFs are 1001 empty lines: slice 0 gets 1000 of them as 2000 bytes, slice 1 the last.
    writeFile(dir.file("big.txt"), std::string(1001, '\n'));
    splitTextFile(dir.file("big.txt"));
    std::string fullSlice;
    for (int i = 0; i < 1000; ++i)
        fullSlice += "\r\n";
    EXPECT_EQ(readSlices(dir, "big.txt"), (std::vector<std::string>{fullSlice, "\r\n"}));
}

TEST(Split, LinesEndAtCrLfLoneCrLoneLfAndTheTextAtItsFirstNul)
{
    struct Case {
        const char* name;
        std::string source;
        std::string slice;
    };
    // A NUL ends the whole text even inside a line, so "b\0c" keeps only b; a NUL at the start
    // leaves one empty slice; bytes above 0x7F pass through untouched.
    const Case cases[] = {
        {"CR LF", "a\r\nb\r\n", "a\r\nb\r\n"},
        {"lone CR and lone LF", "a\rb\nc", "a\r\nb\r\nc\r\n"},
        {"LF then CR is two breaks", "a\n\rb", "a\r\n\r\nb\r\n"},
        {"CR CR LF", "a\r\r\nb", "a\r\n\r\nb\r\n"},
        {"break at the end adds no line", "a\r", "a\r\n"},
        {"empty lines between breaks", "\r\n\r\n", "\r\n\r\n"},
        {"NUL ends the text", std::string("a\nb\0c\nd", 7), "a\r\nb\r\n"},
        {"NUL at the start", std::string("\0abc", 4), ""},
        {"bytes are copied unchanged", "caf\xE9 \xC3\xA9\x81\n", "caf\xE9 \xC3\xA9\x81\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFile(dir.file("t.txt"), c.source);
        const SplitResult result = splitTextFile(dir.file("t.txt"));
        // Every case, the empty result included, writes exactly one slice.
        EXPECT_EQ(result.slicesWritten, 1);
        EXPECT_EQ(readSlices(dir, "t.txt"), std::vector<std::string>{c.slice});
    }
}

TEST(Split, LinesAcrossReadBoundariesAreCutAsInOnePiece)
{
    // Short sources whose breaks, NULs and final lines fall on many different offsets once they
    // are cut into reads of the sizes below.
    const std::vector<std::string> sources = {
        "a\r\nb",
        "\r\n\r\n",
        "a\r\rb\n\nc",
        "abc\r",
        "\r",
        "\n",
        "abcdefghij",
        "abc\r\ndef\r",
        std::string("x\0y\r\nz", 6),
        std::string("abcdefg\0", 8),
        "\r\n",
        "\n\r\n\r",
        "longer line here\r\nand another\rand one more\n",
    };
    // The third argument sets the size of each read; the slices must equal those of cutting the
    // whole text at once for every size, down to one byte per read.
    for (std::size_t bufferSize : {1u, 2u, 3u, 4u, 5u, 7u, 64u}) {
        for (const std::string& source : sources) {
            SCOPED_TRACE("buffer " + std::to_string(bufferSize) + ", source " + testing::PrintToString(source));
            TempDir dir;
            writeFile(dir.file("s.txt"), source);
            splitTextFile(dir.file("s.txt"), {}, bufferSize);
            EXPECT_EQ(readSlices(dir, "s.txt"), expectedSlices(cutLines(source)));
        }
    }
}

TEST(Split, RandomTextsWithSmallReadPiecesMatchTheLineRules)
{
    // A fixed seed, so every run checks the same 200 texts.
    std::mt19937 rng(2024);
    // CR and LF each appear twice, so four of seven characters are breaks and CR LF pairs and runs
    // of breaks come often.
    const char alphabet[] = {'a', 'b', '\r', '\n', '\r', '\n', ' '};
    for (int round = 0; round < 200; ++round) {
        std::string source(std::uniform_int_distribution<std::size_t>(0, 120)(rng), 'x');
        for (char& c : source)
            c = alphabet[std::uniform_int_distribution<std::size_t>(0, sizeof alphabet - 1)(rng)];
        // Every tenth non-empty text gets a NUL in its middle, so its second half must be dropped.
        if (round % 10 == 0 && !source.empty())
            source[source.size() / 2] = '\0';
        // Reads of 1 to 16 bytes put boundaries all over texts of at most 120 bytes.
        const std::size_t bufferSize = std::uniform_int_distribution<std::size_t>(1, 16)(rng);
        SCOPED_TRACE("round " + std::to_string(round));
        TempDir dir;
        writeFile(dir.file("s.txt"), source);
        splitTextFile(dir.file("s.txt"), {}, bufferSize);
        // ASSERT stops at the first failing round, whose number the trace shows.
        ASSERT_EQ(readSlices(dir, "s.txt"), expectedSlices(cutLines(source)));
    }
}

TEST(Split, CrLfOnTheFullSizeReadBoundaryAndLinesLongerThanABuffer)
{
    // A CR as the last byte of the first read and its LF first in the next, a
    // line across the second boundary, then a line longer than a whole read.
    const std::size_t piece = kSplitReadBufferSize;
    std::string source;
    // Overwriting the last LF with 'w' lets the CR LF added next end that line, and the assertion
    // checks that its CR is the last byte of the first read.
    while (source.size() < piece - 1)
        source += std::string(std::min<std::size_t>(40, piece - 1 - source.size()), 'w') + "\n";
    source.back() = 'w';
    source += "\r\n";
    ASSERT_EQ(source[piece - 1], '\r');
    // CR LF lines up to just under two reads, then a line ended by a lone CR, a line one and a
    // half reads long, and a last line without a break.
    while (source.size() < 2 * piece - 10)
        source += std::string(50, 'v') + "\r\n";
    source += std::string(100, 'c') + "\r";
    source += std::string(piece + piece / 2, 'L') + "\n";
    source += "last";
    // The reference slices come from cutting the whole text at once.
    const std::vector<std::string> expected = expectedSlices(cutLines(source));

    TempDir dir;
    writeFile(dir.file("big.txt"), source);
    const SplitResult result = splitTextFile(dir.file("big.txt"));
    EXPECT_EQ(result.slicesWritten, static_cast<int>(expected.size()));
    EXPECT_EQ(readSlices(dir, "big.txt"), expected);
}

TEST(Split, SliceTenIsNamedWithoutLeadingZeros)
{
    TempDir dir;
    writeFile(dir.file("big.txt"), joinLf(numberedLines(10001, 3)));
    splitTextFile(dir.file("big.txt"));
    // 10001 lines make slices 0 to 10, the last holding one line; the expected list is in byte
    // order, so 10big.txt comes before 1big.txt.
    EXPECT_EQ(listFolder(dir.path()),
              (std::vector<std::string>{"0big.txt", "10big.txt", "1big.txt", "2big.txt", "3big.txt", "4big.txt",
                                        "5big.txt", "6big.txt", "7big.txt", "8big.txt", "9big.txt", "big.txt"}));
    // With length 3 the index is cut, so the last line is "100".
    EXPECT_EQ(readFile(dir.file("10big.txt")), numberedLines(10001, 3).back() + "\r\n");
}

TEST(Split, ExistingSliceFileIsReplaced)
{
    TempDir dir;
    // The older 0big.txt is longer than the new slice, so a leftover tail would show.
    writeFile(dir.file("0big.txt"), std::string(5000, 'o'));
    writeFile(dir.file("big.txt"), "new\n");
    splitTextFile(dir.file("big.txt"));
    EXPECT_EQ(readFile(dir.file("0big.txt")), "new\r\n");
}

TEST(Split, PackedDictionaryIsSplitAsTextUpToItsFirstNul)
{
    TempDir dir;
    // The same rules apply whatever the extension: control bytes pass through, the CR LF is kept,
    // and the text ends at the NUL.
    writeFile(dir.file("words.OVD"), std::string("\x01\x02\x03\r\nab\0cd", 10));
    splitTextFile(dir.file("words.OVD"));
    EXPECT_EQ(readFile(dir.file("0words.OVD")), "\x01\x02\x03\r\nab\r\n");
}

TEST(Split, UnreadableSourceWritesNothing)
{
    TempDir dir;
    // A folder under a .txt name, whose read is expected to fail with EISDIR.
    ASSERT_EQ(::mkdir(dir.file("folder.txt").c_str(), 0700), 0);
    struct Case {
        std::string path;
        int error;
    };
    const Case cases[] = {{dir.file("missing.txt"), ENOENT}, {dir.file("folder.txt"), EISDIR}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        bool loopEnded = false;
        bool sourceRead = false;
        SplitCallbacks callbacks;
        callbacks.sourceRead = [&] { sourceRead = true; };
        callbacks.loopEnded = [&] { loopEnded = true; };
        const SplitResult result = splitTextFile(c.path, callbacks);
        EXPECT_FALSE(result.sourceRead);
        EXPECT_EQ(result.readError, c.error);
        EXPECT_EQ(result.slicesWritten, 0);
        // Neither sourceRead nor loopEnded may run when the source cannot be read.
        EXPECT_FALSE(sourceRead);
        EXPECT_FALSE(loopEnded);
    }
    // No slice file appears, not even an empty slice 0.
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"folder.txt"});
}

// Reads fail with EIO from the second one on: the source breaks off after
// its first piece.
int g_readsLeft = 0;
// Every call decrements g_readsLeft; while it was still positive the real read runs, after that
// each call fails, so the counter must be set before each split.
ssize_t readFailingAfterOne(int fd, void* buffer, std::size_t size)
{
    if (g_readsLeft-- <= 0) {
        errno = EIO;
        return -1;
    }
    return ::read(fd, buffer, size);
}

TEST(Split, ASourceThatBreaksOffSaysFromWhichLineNothingWasWritten)
{
    TempDir dir;
    // 1500 lines of 10 characters: slice 0 takes lines 1-1000; the read of
    // the second 16 KiB piece fails while slice 1 is being filled.
    std::string text;
    for (int i = 0; i < 1500; ++i)
        text += "line" + std::to_string(100000 + i) + "\r\n";
    writeFile(dir.file("big.txt"), text);
    FileOps ops = systemFileOps();
    ops.read = readFailingAfterOne;
    for (const bool background : kWriteModes) {
        SCOPED_TRACE(writeModeName(background));
        // Reset for each mode, so each split gets exactly one good read.
        g_readsLeft = 1;
        SplitResult result;
        {
            // The failing read is installed only for this block; the checks after it run with the
            // system ops.
            test::ScopedFileOps failing(ops);
            SplitOptions options = writeMode(background);
            options.readBufferSize = 16 * 1024;
            result = splitTextFile(dir.file("big.txt"), {}, options);
        }
        // A source that breaks off counts as not read, yet slice 0, complete before the failure,
        // stays written.
        EXPECT_FALSE(result.sourceRead);
        EXPECT_EQ(result.readError, EIO);
        EXPECT_EQ(result.slicesWritten, 1);
        EXPECT_EQ(result.firstUnwrittenLine, 1001u);
        EXPECT_EQ(splitOutcomeText(result),
                  "1 file(s) have been created. Nothing was written from line 1001 of the source on.");
        EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"0big.txt", "big.txt"}));
    }
}

TEST(Split, CallbacksComeBeforeEachSliceInTheLoopThenAtItsEnd)
{
    TempDir dir;
    writeFile(dir.file("big.txt"), joinLf(numberedLines(2500, 10)));
    std::vector<std::string> events;
    SplitCallbacks callbacks;
    callbacks.sourceRead = [&] { events.push_back("source read"); };
    // The lambdas capture events by reference, so it is cleared before each mode.
    callbacks.beforeSave = [&](int n) { events.push_back("save " + std::to_string(n)); };
    callbacks.writeFailed = [&](const std::string& path, int) { events.push_back("failed " + path); };
    callbacks.loopEnded = [&] { events.push_back("loop ended"); };
    for (const bool background : kWriteModes) {
        SCOPED_TRACE(writeModeName(background));
        events.clear();
        splitTextFile(dir.file("big.txt"), callbacks, writeMode(background));
        // Of the three slices only 0 and 1 get a beforeSave event in the loop; the last slice is
        // written after "loop ended" and reports no event when it succeeds.
        EXPECT_EQ(events, (std::vector<std::string>{"source read", "save 0", "save 1", "loop ended"}));
    }
}

// ---- write failures ----

// The slice file whose writes fail, and how many of its attempts fail.
struct FailPlan {
    // Slice file name; its leading number selects the slice in createsFileOf.
    std::string name;
    // How many planned creates still fail; each planned one uses one up.
    int failures = 0;
    // Fail at open with ENOSPC, creating nothing, instead of failing the writes.
    bool atOpen = false;
};
FailPlan g_plan;
// Descriptor whose writes fail, or -1; trackingClose clears it so a reused descriptor number does
// not inherit the fault.
int g_failingFd = -1;

bool endsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Slices are written in order, each into a file created for it (under its own
// name, or a temporary one when the name is taken), and after a failure only
// the failed slice is tried again: the n-th file created (counting from 0) is
// thus for slice n or, once slice n has failed, for it again.
int g_filesCreated = 0;

// Whether this open creates the file of a write of the slice `name` ("1big.txt":
// slice 1) or of a retry of it.
bool createsFileOf(const char* path, int flags, const std::string& name)
{
    // rfind gives npos on a bare name, and npos+1 wraps to 0, so the whole path is taken.
    const std::string_view file = std::string_view(path).substr(std::string_view(path).rfind('/') + 1);
    // Only creating opens of slice-like or temporary names are counted; other opens leave
    // g_filesCreated alone.
    if (!(flags & O_CREAT) ||
        !(detail::isTemporaryFileName(file) || endsWith(file, "big.txt") || endsWith(file, "empty.txt")))
        return false;
    // The counter rises on every counted create, and creates from the slice's number on are
    // planned: with "1big.txt", create 0 passes and create 1 and later ones are planned while
    // failures remain.
    return g_filesCreated++ >= std::stoi(name);
}

int failingOpen(const char* path, int flags, mode_t mode)
{
    // createsFileOf is only called while failures remain, so the count stops rising once they are
    // used up.
    const bool planned = g_plan.failures > 0 && createsFileOf(path, flags, g_plan.name);
    if (planned && g_plan.atOpen) {
        --g_plan.failures;
        errno = ENOSPC;
        return -1;
    }
    // The file is really created; its descriptor then makes every write fail.
    const int fd = systemFileOps().open(path, flags, mode);
    if (fd >= 0 && planned) {
        --g_plan.failures;
        g_failingFd = fd;
    }
    return fd;
}

ssize_t failingWrite(int fd, const void* data, std::size_t size)
{
    if (fd == g_failingFd) {
        errno = ENOSPC;
        return -1;
    }
    return systemFileOps().write(fd, data, size);
}

int trackingClose(int fd)
{
    if (fd == g_failingFd)
        g_failingFd = -1;
    return systemFileOps().close(fd);
}

FileOps failingOps()
{
    FileOps ops = systemFileOps();
    ops.open = failingOpen;
    ops.write = failingWrite;
    ops.close = trackingClose;
    return ops;
}

TEST(SplitWriteFailure, CountsOnlyWrittenSlicesAndTellsFromWhichLineNothingWasWritten)
{
    // 2500 lines: slice 0 holds lines 1-1000, slice 1 lines 1001-2000, slice 2 the rest.
    struct Case {
        const char* name;
        FailPlan plan;
        std::vector<std::string> events;
        std::vector<std::string> written; // names of the slices that hold their lines
        int slicesWritten;
        std::size_t firstUnwrittenLine;
    };
    // 99 failures make every try fail; 1 lets the retry after the loop succeed, which counts that
    // slice and moves the first unwritten line to the next slice's start, 2001 for slice 1. The
    // last slice is only written after the loop, so its failure comes after "loop ended".
    const std::vector<Case> cases = {
        {"slice in the loop fails twice",
         {"1big.txt", 99, false},
         {"save 0", "save 1", "failed 1big.txt", "loop ended", "failed 1big.txt"},
         {"0big.txt"},
         1,
         1001},
        {"slice in the loop fails once, written after the loop",
         {"1big.txt", 1, false},
         {"save 0", "save 1", "failed 1big.txt", "loop ended"},
         {"0big.txt", "1big.txt"},
         2,
         2001},
        {"first slice fails twice",
         {"0big.txt", 99, false},
         {"save 0", "failed 0big.txt", "loop ended", "failed 0big.txt"},
         {},
         0,
         1},
        {"first slice fails once",
         {"0big.txt", 1, false},
         {"save 0", "failed 0big.txt", "loop ended"},
         {"0big.txt"},
         1,
         1001},
        {"last slice fails",
         {"2big.txt", 99, false},
         {"save 0", "save 1", "loop ended", "failed 2big.txt"},
         {"0big.txt", "1big.txt"},
         2,
         2001},
        {"slice cannot be created",
         {"1big.txt", 99, true},
         {"save 0", "save 1", "failed 1big.txt", "loop ended", "failed 1big.txt"},
         {"0big.txt"},
         1,
         1001},
    };
    const std::vector<std::string> lines = numberedLines(2500, 10);
    const std::string source = joinLf(lines);
    const std::vector<std::string> slices = expectedSlices(lines);

    for (const bool background : kWriteModes)
        for (const Case& c : cases) {
            SCOPED_TRACE(writeModeName(background));
            SCOPED_TRACE(c.name);
            TempDir dir;
            writeFile(dir.file("big.txt"), source);
            std::vector<std::string> events;
            SplitCallbacks callbacks;
            callbacks.beforeSave = [&](int n) { events.push_back("save " + std::to_string(n)); };
            callbacks.writeFailed = [&](const std::string& path, int error) {
                EXPECT_EQ(error, ENOSPC);
                // The reported path is made relative by dropping the folder and its separator.
                events.push_back("failed " + path.substr(dir.path().size() + 1));
            };
            callbacks.loopEnded = [&] { events.push_back("loop ended"); };

            SplitResult result;
            {
                // The globals are reset before the ops are installed, so counting starts at slice
                // 0 for this split.
                g_plan = c.plan;
                g_filesCreated = 0;
                test::ScopedFileOps ops(failingOps());
                result = splitTextFile(dir.file("big.txt"), callbacks, writeMode(background));
            }

            // Writing in the background, the slices cut after the failed one
            // may be announced before its failure is known.
            if (background) {
                const int failed = std::stoi(c.plan.name);
                std::erase_if(events, [&](const std::string& e) {
                    return e.starts_with("save ") && std::stoi(e.substr(5)) > failed;
                });
            }
            EXPECT_EQ(events, c.events);
            EXPECT_TRUE(result.sourceRead);
            EXPECT_TRUE(result.writeFailed);
            EXPECT_EQ(result.slicesWritten, c.slicesWritten);
            EXPECT_EQ(result.reportedSlices, c.slicesWritten);
            EXPECT_EQ(result.firstUnwrittenLine, c.firstUnwrittenLine);
            EXPECT_EQ(splitOutcomeText(result), std::to_string(c.slicesWritten) +
                                                    " file(s) have been created. Nothing was written from line " +
                                                    std::to_string(c.firstUnwrittenLine) + " of the source on.");
            for (const std::string& name : c.written) {
                const int number = std::stoi(name);
                // Written slices hold exactly the lines the reference model gives them.
                EXPECT_EQ(readFile(dir.file(name)), slices[static_cast<std::size_t>(number)]) << name;
            }
            // A slice that could not be written leaves no file, not even an empty one.
            std::vector<std::string> expectedFolder = c.written;
            expectedFolder.push_back("big.txt");
            std::sort(expectedFolder.begin(), expectedFolder.end());
            EXPECT_EQ(listFolder(dir.path()), expectedFolder);
            EXPECT_EQ(readFile(dir.file("big.txt")), source);
        }
}

// The slice whose files cannot be created, after a pause long enough for the
// cutting to run far ahead of it.
std::string g_slowFailingSlice;

// Every create whose path ends with the slice's name waits 100 ms and then fails with ENOSPC; any
// other open goes to the system.
int slowFailingOpen(const char* path, int flags, mode_t mode)
{
    if ((flags & O_CREAT) && endsWith(path, "/" + g_slowFailingSlice)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        errno = ENOSPC;
        return -1;
    }
    return systemFileOps().open(path, flags, mode);
}

TEST(SplitWriteFailure, SlicesWrittenAheadOfAFailedOneAreTakenBackAndOlderFilesAfterItStay)
{
    // 40 slices of 1000 lines; slice 5 fails slowly, while the slices after it
    // are cut and, in the background, written ahead. Older files of earlier
    // and later slices' names are there before.
    const std::vector<std::string> lines = numberedLines(40000, 10);
    const std::string source = joinLf(lines);
    const std::vector<std::string> slices = expectedSlices(lines);
    const std::string olderSlice = "words of an older split\r\n";
    for (const bool background : kWriteModes) {
        SCOPED_TRACE(writeModeName(background));
        TempDir dir;
        writeFile(dir.file("big.txt"), source);
        // The older 3big.txt will be replaced by the new slice 3, while 12big.txt lies after the
        // failed slice and must keep its older content.
        writeFile(dir.file("3big.txt"), olderSlice);
        writeFile(dir.file("12big.txt"), olderSlice);
        std::vector<std::string> failures;
        SplitCallbacks callbacks;
        callbacks.writeFailed = [&](const std::string& path, int error) {
            EXPECT_EQ(error, ENOSPC);
            failures.push_back(path.substr(dir.path().size() + 1));
        };

        SplitResult result;
        {
            g_slowFailingSlice = "5big.txt";
            FileOps ops = systemFileOps();
            ops.open = slowFailingOpen;
            test::ScopedFileOps scoped(ops);
            result = splitTextFile(dir.file("big.txt"), callbacks, writeMode(background));
        }

        // The loop stopped at slice 5, and the slice was tried once more after it.
        EXPECT_EQ(failures, (std::vector<std::string>{"5big.txt", "5big.txt"}));
        EXPECT_EQ(result.slicesWritten, 5);
        EXPECT_EQ(result.firstUnwrittenLine, 5001u);
        std::vector<std::string> expectedFolder = {"0big.txt", "12big.txt", "1big.txt", "2big.txt",
                                                   "3big.txt", "4big.txt",  "big.txt"};
        // No file of slices 5 to 39 from this split is expected to remain in either mode;
        // 12big.txt is the older file.
        EXPECT_EQ(listFolder(dir.path()), expectedFolder);
        for (int n = 0; n < 5; ++n)
            EXPECT_EQ(readFile(dir.file(std::to_string(n) + "big.txt")), slices[static_cast<std::size_t>(n)]) << n;
        EXPECT_EQ(readFile(dir.file("12big.txt")), olderSlice);
    }
}

// Faults that strike the writing of one slice at a later step than its
// creation: the disk fills up after 4096 bytes, the close reports the
// failure of a delayed write, or the rename into place fails.
enum class Fault { DiskFullAfter4096Bytes, Close, Rename };
struct FaultPlan {
    std::string name;
    Fault fault = Fault::DiskFullAfter4096Bytes;
};
FaultPlan g_fault;
// Descriptor of the faulted slice's file and the bytes written to it; faultOpen resets both when
// it creates that file.
int g_faultFd = -1;
std::size_t g_faultBytes = 0;

int faultOpen(const char* path, int flags, mode_t mode)
{
    const int fd = systemFileOps().open(path, flags, mode);
    // createsFileOf counts every matching create, so the faulted slice is found by its creation
    // index.
    if (fd >= 0 && createsFileOf(path, flags, g_fault.name)) {
        g_faultFd = fd;
        g_faultBytes = 0;
    }
    return fd;
}

ssize_t faultWrite(int fd, const void* data, std::size_t size)
{
    if (fd == g_faultFd && g_fault.fault == Fault::DiskFullAfter4096Bytes) {
        // At most 4096 bytes reach the file: a write asking for 12000 returns 4096, and the next
        // one finds room 0 and fails with ENOSPC.
        const std::size_t room = 4096 - g_faultBytes;
        if (room == 0) {
            errno = ENOSPC;
            return -1;
        }
        size = std::min(size, room);
        const ssize_t n = systemFileOps().write(fd, data, size);
        if (n > 0)
            g_faultBytes += static_cast<std::size_t>(n);
        return n;
    }
    return systemFileOps().write(fd, data, size);
}

int faultClose(int fd)
{
    // The file is really closed before the error is reported, so the descriptor is released
    // although the close looks failed.
    const bool strikes = fd == g_faultFd && g_fault.fault == Fault::Close;
    if (fd == g_faultFd)
        g_faultFd = -1;
    const int result = systemFileOps().close(fd);
    if (strikes) {
        errno = EDQUOT;
        return -1;
    }
    return result;
}

int faultRename(const char* from, const char* to)
{
    // Only a rename onto the faulted slice's own name fails; renames to other targets go to the
    // system.
    if (g_fault.fault == Fault::Rename && endsWith(to, "/" + g_fault.name)) {
        errno = EXDEV;
        return -1;
    }
    return systemFileOps().rename(from, to);
}

FileOps faultOps()
{
    FileOps ops = systemFileOps();
    ops.open = faultOpen;
    ops.write = faultWrite;
    ops.close = faultClose;
    ops.rename = faultRename;
    return ops;
}

TEST(SplitWriteFailure, ASliceThatCannotBeWrittenWholeLeavesNoFragmentAndAnOlderFileAsItWas)
{
    // 2500 lines of 12 bytes: slices of 12000, 12000 and 6000 bytes.
    struct Case {
        const char* name;
        const char* slice;
        Fault fault;
        int error;
        std::vector<std::string> written;
        std::size_t firstUnwrittenLine;
    };
    const std::vector<Case> cases = {
        {"disk full inside a slice of the loop", "1big.txt", Fault::DiskFullAfter4096Bytes, ENOSPC, {"0big.txt"}, 1001},
        {"disk full inside the last slice",
         "2big.txt",
         Fault::DiskFullAfter4096Bytes,
         ENOSPC,
         {"0big.txt", "1big.txt"},
         2001},
        {"close fails", "1big.txt", Fault::Close, EDQUOT, {"0big.txt"}, 1001},
        {"rename fails", "1big.txt", Fault::Rename, EXDEV, {"0big.txt"}, 1001},
    };
    const std::vector<std::string> lines = numberedLines(2500, 10);
    const std::string source = joinLf(lines);
    const std::vector<std::string> slices = expectedSlices(lines);
    const std::string olderSlice = "words of an older split\r\n";

    for (const bool background : kWriteModes)
        for (const Case& c : cases) {
            SCOPED_TRACE(writeModeName(background));
            // Each fault is tried with the slice name free and with an older file already holding
            // it.
            for (const bool olderFile : {false, true}) {
                // A free name is written in place: only an older file is replaced
                // by a rename.
                if (c.fault == Fault::Rename && !olderFile)
                    continue;
                SCOPED_TRACE(std::string(c.name) + (olderFile ? ", older file of that name" : ""));
                TempDir dir;
                writeFile(dir.file("big.txt"), source);
                if (olderFile)
                    writeFile(dir.file(c.slice), olderSlice);
                int failures = 0;
                SplitCallbacks callbacks;
                callbacks.writeFailed = [&](const std::string& path, int error) {
                    // Every report names the slice's final path, never a temporary one.
                    EXPECT_EQ(path, dir.file(c.slice));
                    EXPECT_EQ(error, c.error);
                    ++failures;
                };

                SplitResult result;
                {
                    g_fault = {c.slice, c.fault};
                    g_filesCreated = 0;
                    test::ScopedFileOps ops(faultOps());
                    result = splitTextFile(dir.file("big.txt"), callbacks, writeMode(background));
                }

                // At least one failure; the slice may be tried again after the loop.
                EXPECT_GE(failures, 1);
                EXPECT_TRUE(result.writeFailed);
                EXPECT_EQ(result.slicesWritten, static_cast<int>(c.written.size()));
                EXPECT_EQ(splitOutcomeText(result), std::to_string(c.written.size()) +
                                                        " file(s) have been created. Nothing was written from line " +
                                                        std::to_string(c.firstUnwrittenLine) + " of the source on.");
                for (const std::string& name : c.written)
                    EXPECT_EQ(readFile(dir.file(name)), slices[static_cast<std::size_t>(std::stoi(name))]) << name;
                std::vector<std::string> expectedFolder = c.written;
                expectedFolder.push_back("big.txt");
                if (olderFile) {
                    expectedFolder.push_back(c.slice);
                    // An older file under the failed slice's name keeps its older content.
                    EXPECT_EQ(readFile(dir.file(c.slice)), olderSlice);
                }
                std::sort(expectedFolder.begin(), expectedFolder.end());
                EXPECT_EQ(listFolder(dir.path()), expectedFolder) << "no fragment, no temporary file";
            }
        }
}

TEST(Split, WritesSlicesWithoutSyncing)
{
    TempDir dir;
    writeFile(dir.file("big.txt"), joinLf(numberedLines(2500, 10)));
    // Static so the lambda without captures can reach it; reset because a static keeps its value
    // across runs.
    static int syncs = 0;
    syncs = 0;
    FileOps ops = systemFileOps();
    ops.fsync = [](int fd) {
        ++syncs;
        return systemFileOps().fsync(fd);
    };
    SplitResult result;
    {
        test::ScopedFileOps scoped(ops);
        result = splitTextFile(dir.file("big.txt"));
    }
    EXPECT_EQ(result.slicesWritten, 3);
    EXPECT_EQ(syncs, 0);
}

TEST(SplitWriteFailure, EmptySourceWhoseSliceCannotBeCreatedLosesNoLine)
{
    TempDir dir;
    writeFile(dir.file("empty.txt"), "");
    SplitResult result;
    {
        // Every create of 0empty.txt fails at open. The empty source still has one empty slice to
        // write, but its failure loses no line, so firstUnwrittenLine stays 0.
        g_plan = {"0empty.txt", 99, true};
        g_filesCreated = 0;
        test::ScopedFileOps ops(failingOps());
        result = splitTextFile(dir.file("empty.txt"));
    }
    EXPECT_TRUE(result.writeFailed);
    EXPECT_EQ(result.slicesWritten, 0);
    EXPECT_EQ(result.firstUnwrittenLine, 0u);
    // With no unwritten line to name, the outcome text uses a different second sentence.
    EXPECT_EQ(splitOutcomeText(result), "0 file(s) have been created. A slice could not be written.");
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"empty.txt"});
}

} // namespace
} // namespace lexido
