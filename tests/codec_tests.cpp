// The packed dictionary format: code table, ranking, writer, reader and the
// reader's messages.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <numeric>
#include <random>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/contenthash.h"
#include "codec/codetable.h"
#include "codec/packedfile.h"
#include "testsupport.h"

using namespace lexido;
using lexido::test::bytes;

namespace {

// Returns the bytes that encodePackedText appends to an empty vector, which is one whole file
// image for the text, so results can be compared byte for byte with the expected files below.
std::vector<std::uint8_t> encode(std::string_view text)
{
    std::vector<std::uint8_t> out;
    encodePackedText(text, out);
    return out;
}

// Copies the bytes one for one and keeps any zero bytes, so a file image can be compared with
// gtest strings and passed to unpackBoth or written to disk unchanged.
std::string asString(const std::vector<std::uint8_t>& v)
{
    return std::string(v.begin(), v.end());
}

// Unpacks with both readers and checks that they agree; returns the fast one's verdict.
struct Unpacked {
    // The fast reader's verdict; unpackBoth has already checked that the reference reader agreed.
    bool ok;
    // The decoded text without its NUL; it stays empty when the read fails.
    std::string text;
    // The fast reader's message, which must equal the reference reader's, including when both are
    // empty on success.
    std::string message;
};

// Both readers are told only `capacity`, but each buffer has 16 more guard bytes of 0x5A behind
// it, so any changed guard byte shows a write past the stated capacity. On success the byte at the
// returned length must be a NUL, so a text of L characters needs a capacity of at least L + 1;
// CountMustFitTheCallersBuffer relies on this.
Unpacked unpackBoth(const std::string& file, std::size_t capacity = kDecodeBufferSize)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(file.data());
    // The guard value is only compared, never decoded; any byte a reader writes there that differs
    // from it fails the check below.
    std::vector<char> fast(capacity + 16, '\x5A');
    std::vector<char> ref(capacity + 16, '\x5A');
    std::size_t fastLen = 0;
    std::size_t refLen = 0;
    std::string fastMsg;
    std::string refMsg;
    const bool fastOk = unpackPackedBytes(data, file.size(), fast.data(), capacity, fastLen, fastMsg);
    const bool refOk = unpackPackedBytesReference(data, file.size(), ref.data(), capacity, refLen, refMsg);
    // Verdicts and messages must agree even on failure, so damaged files also compare the two
    // readers' error paths.
    EXPECT_EQ(fastOk, refOk);
    EXPECT_EQ(fastMsg, refMsg);
    for (std::size_t i = capacity; i < capacity + 16; ++i) {
        EXPECT_EQ(fast[i], '\x5A') << "written past the buffer at " << i;
        EXPECT_EQ(ref[i], '\x5A') << "written past the buffer at " << i;
    }
    // Only the fast reader's result is returned; the reference text is used just for the
    // comparison below.
    Unpacked u{fastOk, {}, fastMsg};
    if (fastOk) {
        // The terminator must sit right after the text, inside the buffer and not in the guard
        // zone, because fastLen < capacity on success.
        EXPECT_EQ(fast[fastLen], '\0');
        u.text.assign(fast.data(), fastLen);
        EXPECT_EQ(u.text, std::string(ref.data(), refLen));
    }
    return u;
}

} // namespace

// ---------------------------------------------------------------- code table

TEST(CodeTable, FirstTwentyCodesAndTheLast)
{
    // BuildCodeTable fills a list of binary-digit strings, one per rank, rank 0 holding the
    // shortest code.
    std::vector<std::string> list;
    BuildCodeTable(list);
    ASSERT_EQ(list.size(), 256u);
    // clang-format off
    const std::pair<int, const char*> expected[] = {
        {0, "100"},       {1, "1000"},      {2, "1100"},      {3, "10100"},     {4, "11000"},
        {5, "11100"},     {6, "101000"},    {7, "101100"},    {8, "110100"},    {9, "111000"},
        {10, "111100"},   {11, "1010100"},  {12, "1011000"},  {13, "1011100"},  {14, "1101000"},
        {15, "1101100"},  {16, "1110100"},  {17, "1111000"},  {18, "1111100"},  {19, "10101000"},
        {254, "1011010110100"}, {255, "1011010111000"},
    };
    // clang-format on
    for (const auto& [rank, code] : expected)
        EXPECT_EQ(list[static_cast<std::size_t>(rank)], code) << "rank " << rank;
    // BinToInt reads the digits as a binary number: 1011010111000 is 4096+1024+512+128+32+16+8 =
    // 5816, and rank 254's 1011010110100 swaps the low 8 for 4, giving 5812.
    EXPECT_EQ(BinToInt(list[255]), 5816);
    EXPECT_EQ(BinToInt(list[254]), 5812);
}

// Each code is a 1, then bits with no two 0s in a row, then a closing 00, so the count of codes of
// each length grows like the Fibonacci numbers: lengths 3 to 12 hold 1+2+3+5+8+13+21+34+55+89 =
// 231 codes, and the 256-entry table takes only the first 25 codes of length 13.
TEST(CodeTable, LengthsFollowFibonacciAndOnlyTheTerminatorHoldsDoubleZero)
{
    std::vector<std::string> list;
    BuildCodeTable(list);
    std::map<std::size_t, int> perLength;
    for (const auto& code : list) {
        ++perLength[code.size()];
        ASSERT_EQ(code.front(), '1');
        ASSERT_EQ(code.substr(code.size() - 2), "00");
        EXPECT_EQ(code.substr(0, code.size() - 2).find("00"), std::string::npos) << code;
    }
    const std::map<std::size_t, int> expected = {{3, 1},  {4, 2},   {5, 3},   {6, 5},   {7, 8},  {8, 13},
                                                 {9, 21}, {10, 34}, {11, 55}, {12, 89}, {13, 25}};
    EXPECT_EQ(perLength, expected);

    // The numeric table used by the fast writer and reader is the same table.
    const auto& codes = codeTable();
    for (std::size_t r = 0; r < 256; ++r) {
        EXPECT_EQ(codes[r].value, BinToInt(list[r]));
        EXPECT_EQ(codes[r].length, list[r].size());
    }
}

// IntToBin always gives 16 digits, most significant first, zero-padded.
TEST(CodeTable, BinaryDigitConversions)
{
    EXPECT_EQ(IntToBin(5), "0000000000000101");
    EXPECT_EQ(IntToBin(0), "0000000000000000");
    EXPECT_EQ(IntToBin(0xFFFF), "1111111111111111");
    // 10001001 is 128+8+1 = 137, and the empty string gives 0.
    EXPECT_EQ(BinToInt("10001001"), 137);
    EXPECT_EQ(BinToInt(""), 0);
    // Per this expectation, a character other than '1' counts as a 0 digit, so 1x1 reads as 101 =
    // 5.
    EXPECT_EQ(BinToInt("1x1"), 5);
}

// The register holds bits from position 30 downward, and fill counts how many positions are taken.
// 0x89u << 23 puts 10001001 at bits 30 to 23, so bit 30 is set and bit 29 is clear.
TEST(CodeTable, RegisterHelpers)
{
    std::uint32_t reg = 0;
    int fill = 0;
    AppendBits(reg, fill, 0x89u << 23, 8); // 10001001
    EXPECT_EQ(fill, 8);
    EXPECT_EQ(reg, 0x89u << 23);
    EXPECT_TRUE(TestBit(reg, 30));
    EXPECT_FALSE(TestBit(reg, 29));
    // TopBits keeps the first 4 filled positions, 1000, still at bits 30 to 27.
    EXPECT_EQ(TopBits(reg, 4), 0x8u << 27);
    // Bits beyond the 31 positions are dropped, the fill count still grows.
    reg = 0;
    // With 28 positions taken only bits 2, 1 and 0 remain: the first three 1 bits land there,
    // giving 0x7, the other five are lost, and fill becomes 28+8 = 36.
    fill = 28;
    AppendBits(reg, fill, 0xFFu << 23, 8);
    EXPECT_EQ(fill, 36);
    EXPECT_EQ(reg, 0x7u);
}

// ---------------------------------------------------------------- ranking

TEST(Ranking, TiesGoToTheHigherByteValueAndTheNulComesLast)
{
    // order lists the expected byte values by rank, ending with the NUL.
    struct Case {
        std::string text;
        std::vector<int> order;
    };
    // In ab\r\nb, b counts 2 and a, CR, LF and the NUL count 1 each; the tie goes to the higher
    // value, a (97), then CR (13), then LF (10), and the NUL goes last. In the last case 0xE9 is
    // ranked as the unsigned value 233.
    const Case cases[] = {
        {"", {0}},
        {"bbbb", {'b', 0}},
        {"ab\r\nb", {'b', 'a', '\r', '\n', 0}},
        {"ab", {'b', 'a', 0}},
        {"ab\r\nb\r\n", {'b', '\r', '\n', 'a', 0}},
        {"\xE9\xE9z", {0xE9, 'z', 0}},
    };
    for (const auto& c : cases) {
        SymbolCounts counts;
        CountSymbols(c.text.c_str(), counts);
        // CountSymbols counts the terminating NUL once, even for the empty text, so every ranking
        // has at least one entry.
        EXPECT_EQ(counts[0], 1);
        RankTable ranks;
        RankSymbols(ranks, counts);
        std::vector<int> order;
        for (int j = 0; j < 256 && ranks[static_cast<std::size_t>(j)].first >= 0; ++j) {
            order.push_back(ranks[static_cast<std::size_t>(j)].first);
            EXPECT_EQ(ranks[static_cast<std::size_t>(ranks[static_cast<std::size_t>(j)].first)].second, j);
        }
        EXPECT_EQ(order, c.order) << "text of " << c.text.size() << " bytes";
        // After RankSymbols no count is positive, so the counts array can no longer serve as
        // frequencies.
        for (int v = 0; v < 256; ++v)
            EXPECT_LE(counts[static_cast<std::size_t>(v)], 0) << "ranked counts are negated";
    }
}

// ---------------------------------------------------------------- writer

TEST(PackedFile, WorkedExamplesPackByteForByte)
{
    // From these images the layout reads: byte 0 is 1, byte 1 is n (the distinct values including
    // the NUL), bytes 2 to 5 are the text length with the low byte first, bytes 6 to 11 are zero,
    // the next n bytes are the values in rank order, and then the codes follow, filled from the
    // top bit of each byte.
    struct Case {
        std::string text;
        std::string file;
    };
    // For aaaa, the value a has rank 0 (code 100) and the NUL rank 1 (code 1000): 100 100 100 100
    // 1000 is 16 bits, 0x92 0x48. The empty text is only the NUL's 100, padded to 0x80.
    const Case cases[] = {
        {"", bytes({1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80})},
        {"aaaa", bytes({1, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x61, 0, 0x92, 0x48})},
        {"ab\r\nb", bytes({1, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x62, 0x61, 0x0D, 0x0A, 0, 0x89, 0x94, 0x98})},
        {"ab\r\nb\r\n", bytes({1, 5, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x62, 0x0D, 0x0A, 0x61, 0, 0xA4, 0x8C, 0x91, 0x98})},
        // 26 bits: the last byte holds only the NUL's final two 0 bits.
        {"abc\r\n", bytes({1, 6, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x63, 0x62, 0x61, 0x0D, 0x0A, 0, 0xC8, 0x94, 0xC7, 0})},
    };
    lexido::test::TempDir dir;
    for (const auto& c : cases) {
        EXPECT_EQ(asString(encode(c.text)), c.file);
        const std::string path = dir.file("x.OVD");
        // PackTextFile must write exactly the bytes encodePackedText produces, and the file must
        // then read back through both readers.
        ASSERT_TRUE(PackTextFile(path, c.text.c_str()));
        EXPECT_EQ(lexido::test::readFile(path), c.file);

        const Unpacked u = unpackBoth(c.file);
        EXPECT_TRUE(u.ok);
        EXPECT_EQ(u.text, c.text);
    }
}

TEST(PackedFile, TextEndsAtItsFirstNul)
{
    // The text is cut at its first NUL even when the view is longer, so ab\0cd packs exactly like
    // ab.
    EXPECT_EQ(encode(std::string("ab\0cd", 5)), encode("ab"));
    // A default view (null data) is the empty text.
    std::vector<std::uint8_t> out;
    encodePackedText(std::string_view{}, out);
    EXPECT_EQ(out, encode(""));
    EXPECT_EQ(checkPackable(std::string_view{}), PackStatus::Ok);
}

// For each size of alphabet from 1 to 254 nonzero values, one copy of each value is put in first,
// so every value occurs. The rest come from a geometric pick that favors the first values, and a
// shuffle then spreads them.
TEST(PackedFile, RoundTripsOverEverySymbolCount)
{
    std::mt19937 rng(1234);
    std::vector<char> buffer(kDecodeBufferSize);
    for (int distinct = 1; distinct <= 254; ++distinct) {
        // A random set of byte values, each used at least once, in a skewed mix.
        std::vector<int> values(255);
        std::iota(values.begin(), values.end(), 1);
        std::shuffle(values.begin(), values.end(), rng);
        values.resize(static_cast<std::size_t>(distinct));
        std::string text;
        for (int v : values)
            text.push_back(static_cast<char>(v));
        // Every 37th alphabet size (37, 74 and so on up to 222) gets a long text of 20000 to 79999
        // bytes; the others stay under 3000.
        const std::size_t length = distinct % 37 == 0 ? 20000 + rng() % 60000 : rng() % 3000;
        std::geometric_distribution<int> pick(0.15);
        while (text.size() < length)
            text.push_back(static_cast<char>(values[static_cast<std::size_t>(pick(rng)) % values.size()]));
        std::shuffle(text.begin(), text.end(), rng);

        const auto file = encode(text);
        // n is one more than the distinct values because the NUL always takes a table entry.
        EXPECT_EQ(file[1], distinct + 1);
        std::size_t got = 0;
        std::string message;
        ASSERT_TRUE(unpackPackedBytes(file.data(), file.size(), buffer.data(), buffer.size(), got, message))
            << distinct << " symbols: " << message;
        ASSERT_EQ(std::string(buffer.data(), got), text) << distinct << " symbols";
        // The reference reader is slower, so only alphabet sizes 50, 100, 150, 200 and 250 are
        // also checked against it.
        if (distinct % 50 == 0) {
            const Unpacked u = unpackBoth(asString(file));
            EXPECT_EQ(u.text, text);
        }
    }
}

TEST(PackedFile, LongestLoadableTextFillsTheDecodeBuffer)
{
    // Random letters give a spread of code lengths, so the file for the longest text checkPackable
    // accepts is not trivially short.
    std::mt19937 rng(7);
    std::string text(kMaxTextLength, 'a');
    for (char& c : text)
        c = static_cast<char>('a' + rng() % 26);
    ASSERT_EQ(checkPackable(text), PackStatus::Ok);
    const auto file = encode(text);
    std::vector<char> buffer(kDecodeBufferSize);
    std::size_t got = 0;
    std::string message;
    ASSERT_TRUE(unpackPackedBytes(file.data(), file.size(), buffer.data(), buffer.size(), got, message));
    EXPECT_EQ(got, kMaxTextLength);
    EXPECT_EQ(buffer[kDecodeBufferSize - 1], '\0');
    EXPECT_EQ(std::string(buffer.data(), got), text);
}

TEST(PackedFile, RefusesWhatItCouldNotLoadAgainAndTouchesNothing)
{
    // Values 1 to 255 plus the NUL would need 256 table entries, one more than byte 1 can count.
    std::string all255;
    for (int v = 1; v < 256; ++v)
        all255.push_back(static_cast<char>(v));
    const std::string tooLong(kMaxTextLength + 1, 'x');

    struct Case {
        std::string text;
        PackStatus status;
    };
    const Case cases[] = {{all255, PackStatus::TooManySymbols}, {tooLong, PackStatus::TooLong}};
    lexido::test::TempDir dir;
    const std::string path = dir.file("keep.OVD");
    // For each refused text: the status matches checkPackable, the existing target keeps its old
    // bytes, a message exists, and a target that did not exist is not created by the refusal.
    for (const auto& c : cases) {
        EXPECT_EQ(checkPackable(c.text), c.status);
        lexido::test::writeFile(path, "old content");
        const PackResult r = packTextFile(path, c.text);
        EXPECT_EQ(r.status, c.status);
        EXPECT_FALSE(PackTextFile(path, c.text.c_str()));
        EXPECT_EQ(lexido::test::readFile(path), "old content");
        EXPECT_FALSE(describePackFailure(r, path).empty());
        EXPECT_FALSE(lexido::test::fileExists(dir.file("new.OVD")));
        EXPECT_FALSE(PackTextFile(dir.file("new.OVD"), c.text.c_str()));
        EXPECT_FALSE(lexido::test::fileExists(dir.file("new.OVD")));
    }
    // 254 distinct values plus the NUL still fit.
    all255.pop_back();
    EXPECT_EQ(checkPackable(all255), PackStatus::Ok);
    EXPECT_TRUE(PackTextFile(path, all255.c_str()));
    // 254 values plus the NUL give n = 255, the largest value the one-byte field holds.
    EXPECT_EQ(lexido::test::readFile(path)[1], '\xFF');
    EXPECT_EQ(unpackBoth(lexido::test::readFile(path)).text, all255);
}

// ---------------------------------------------------------------- reader

TEST(PackedFile, DamagedFilesGiveTheReadersMessages)
{
    // Each file comes from the test data folder. Failures must produce exactly one recorded
    // message, with the message strings fixed as shown, and successes must produce none and leave
    // the NUL-terminated text in the buffer.
    struct Case {
        const char* file;
        bool ok;
        std::string result; // the text, or the message
    };
    const Case cases[] = {
        {"empty.OVD", false, "LXPK: This is not a valid file"},
        {"wrong-mark.OVD", false, "LXPK: This is not a valid file"},
        {"short-header.OVD", false, "LXPK: This is not a valid file"},
        {"negative-count.OVD", false, "LXPK: This is not a valid file"},
        {"count-too-large.OVD", false, "LXPK: This is not a valid file"},
        {"nul-inside-text.OVD", false, "LXPK: This is not a valid file"},
        {"truncated-stream.OVD", false,
         "Max.length of vByte exceeded:\nnbyte=2\nLEN_dbuffer=33\nV=2147483647\nb=0000000000000000"},
        {"header-only.OVD", false,
         "Max.length of vByte exceeded:\nnbyte=0\nLEN_dbuffer=32\nV=2147483647\nb=0000000000000000"},
        {"missing-ranks.OVD", false,
         "Decompression failed\nByte=3\nIndx=20\nBuffer=0000000000000000\nbitstr=0000000000000000"},
        {"no-nul-entry.OVD", true, "ab\r\nb"},
        {"reserved-bytes-set.OVD", true, "ab\r\nb"},
    };
    // SCOPED_TRACE names the file in any failure, since all cases share the same assertions.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = std::string(LEXIDO_TEST_DATA) + "/damaged/" + c.file;
        lexido::test::MessageRecorder recorder;
        std::vector<char> buffer(kDecodeBufferSize);
        const bool ok = UnpackTextFile(path, buffer.data(), buffer.size());
        EXPECT_EQ(ok, c.ok);
        if (c.ok) {
            EXPECT_TRUE(recorder.messages().empty());
            EXPECT_EQ(std::string(buffer.data()), c.result);
        } else {
            EXPECT_EQ(recorder.messages(), std::vector<std::string>{c.result});
        }
        // The in-memory readers must reach the same verdict as the file reader on the same bytes.
        const Unpacked both = unpackBoth(lexido::test::readFile(path));
        EXPECT_EQ(both.ok, c.ok);
    }
}

TEST(PackedFile, MissingFileNamesThePathAsGiven)
{
    lexido::test::TempDir dir;
    // The path has a space and a non-ASCII letter; the message must quote it exactly as given.
    const std::string path = dir.file("no such/dictionär.OVD");
    lexido::test::MessageRecorder recorder;
    char buffer[16];
    EXPECT_FALSE(UnpackTextFile(path, buffer, sizeof buffer));
    // A folder also fails with the same Cannot open message, naming the folder's path.
    EXPECT_FALSE(UnpackTextFile(dir.path(), buffer, sizeof buffer));
    EXPECT_EQ(recorder.messages(), (std::vector<std::string>{"LXPK: Cannot open \"" + path + "\"",
                                                             "LXPK: Cannot open \"" + dir.path() + "\""}));
}

TEST(PackedFile, EndlessDeviceIsReadOnlyAsFarAsUseful)
{
    lexido::test::MessageRecorder recorder;
    char buffer[64];
    // /dev/zero never ends, so this passes only if the reader stops once the data is known to be
    // unusable, reporting kNotValidMessage once.
    EXPECT_FALSE(UnpackTextFile("/dev/zero", buffer, sizeof buffer));
    EXPECT_EQ(recorder.messages(), std::vector<std::string>{kNotValidMessage});
}

TEST(PackedFile, CountMustFitTheCallersBuffer)
{
    // ab\r\nb needs 5 bytes of text plus 1 for the NUL.
    const std::string file = asString(encode("ab\r\nb")); // 5 characters + NUL
    EXPECT_FALSE(unpackBoth(file, 5).ok);
    EXPECT_EQ(unpackBoth(file, 5).message, kNotValidMessage);
    EXPECT_TRUE(unpackBoth(file, 6).ok);
    // A capacity of 0 must also be refused, since not even the NUL fits.
    EXPECT_FALSE(unpackBoth(file, 0).ok);
}

TEST(PackedFile, CountZeroReadsNoStream)
{
    // A count of 0 yields the empty text whatever follows the symbol table.
    const std::string file = bytes({1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(unpackBoth(file).ok);
    // Even n = 0 with no table and no stream reads as the empty text when the count is 0.
    EXPECT_TRUE(unpackBoth(bytes({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})).ok);
}

TEST(PackedFile, FastAndReferenceReadersAgreeOnDamagedFiles)
{
    // Valid files of various shapes, then damaged at random: cut, bit flips,
    // changed n and count. Both readers must give the same result and never
    // write past the buffer.
    std::mt19937 rng(99);
    // Alphabets of 2, 42, 82, 122, 162 and 202 values give 400-byte texts with tables of very
    // different sizes.
    std::vector<std::string> texts = {"ab\r\nb", "", "hello\r\nworld\r\n"};
    for (int t = 0; t < 6; ++t) {
        std::string text;
        const int alphabet = 2 + t * 40;
        for (int i = 0; i < 400; ++i)
            text.push_back(static_cast<char>(1 + rng() % alphabet));
        texts.push_back(text);
    }
    for (const auto& text : texts) {
        const std::string good = asString(encode(text));
        for (int k = 0; k < 300; ++k) {
            std::string bad = good;
            switch (rng() % 4) {
            case 0:
                // A cut may leave anything from 0 bytes to the whole file.
                bad.resize(rng() % (bad.size() + 1));
                break;
            case 1:
                for (int f = 0; f < 3; ++f)
                    bad[12 + rng() % (bad.size() - 12)] ^= static_cast<char>(1 << (rng() % 8));
                break;
            case 2:
                bad[1] = static_cast<char>(rng() % 256);
                break;
            case 3:
                // The low byte of the count moves by -3 to +3 and may wrap.
                bad[2] = static_cast<char>(bad[2] + static_cast<char>(rng() % 7) - 3);
                break;
            }
            // Capacities from 1 to 600 also put many reads against the buffer limit; the only
            // checks here are the ones inside unpackBoth.
            unpackBoth(bad, 1 + rng() % 600);
        }
    }
}

TEST(PackedFile, ReadersAgreeWhereExtraZeroBitsMoveTheCodeStarts)
{
    // A long stream is read in parts, each from a code start found in the
    // bits (a 1 after two 0 bits) near an equal share of the stream. Zero
    // bits slipped in before a code leave the reader a code with leading
    // zeros, or a longer one: the starts it finds are then not all where
    // codes begin. Wherever that happens, above all near the parts' starts,
    // both readers must give the same outcome.
    std::mt19937 rng(11);
    // 6000 characters from a 14-character pool, with e and a drawn twice as often, give a long
    // stream whose codes vary in length.
    std::string text;
    for (int i = 0; i < 6000; ++i)
        text.push_back("eeaainrstlo\xE9\r\n"[rng() % 14]);
    const std::vector<std::uint8_t> good = encode(text);
    // The stream starts after the 12 header bytes and the n table bytes.
    const std::size_t streamStart = 12 + good[1];
    std::array<int, 256> codeLength{};
    // Table byte r holds the value at rank r, so that value's code length is the length of rank
    // r's code.
    for (std::size_t r = 0; r < good[1]; ++r)
        codeLength[good[12 + r]] = codeTable()[r].length;
    std::vector<std::size_t> starts; // bit of each character's code in the stream
    std::size_t bit = 0;
    for (const char c : text) {
        starts.push_back(bit);
        bit += static_cast<std::size_t>(codeLength[static_cast<unsigned char>(c)]);
    }
    std::vector<bool> stream;
    // The stream is unpacked into single bits, top bit of each byte first, as the writer fills
    // them.
    for (std::size_t i = streamStart; i < good.size(); ++i)
        for (int k = 7; k >= 0; --k)
            stream.push_back((good[i] >> k) & 1);

    int read = 0;
    for (int quarter = 1; quarter < 4; ++quarter) {
        // near is the bit a quarter, half and three quarters into the stream; first is the first
        // code that starts at or after it.
        const std::size_t near = stream.size() * static_cast<std::size_t>(quarter) / 4;
        const auto first = std::lower_bound(starts.begin(), starts.end(), near);
        // The four codes before and the four from first on each get 1, 2 or 3 zero bits inserted
        // before them; the count in the header is left alone.
        for (auto at = first - 4; at != first + 4; ++at) {
            for (const std::size_t zeros : {1, 2, 3}) {
                SCOPED_TRACE("quarter " + std::to_string(quarter) + ", code " + std::to_string(at - starts.begin()) +
                             ", zeros " + std::to_string(zeros));
                std::vector<bool> bits = stream;
                bits.insert(bits.begin() + static_cast<std::ptrdiff_t>(*at), zeros, false);
                std::string file(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(streamStart));
                // The bits are packed back into bytes, with the last byte padded with 0 bits.
                for (std::size_t i = 0; i < bits.size(); i += 8) {
                    int byte = 0;
                    for (std::size_t k = i; k < i + 8; ++k)
                        byte = byte * 2 + (k < bits.size() && bits[k]);
                    file.push_back(static_cast<char>(byte));
                }
                read += unpackBoth(file).ok;
            }
        }
    }
    // read counts the changed files that still decode; each outcome, pass or fail, has already
    // been compared between the two readers.
    EXPECT_GT(read, 0); // some of them read, the parts' joins included
}

namespace {

// Bytes that reads may still deliver before one fails with EIO.
std::size_t g_readBudget = 0;

// Reads are clamped to the bytes the budget still allows, so they come back short rather than
// failing, until the budget is spent; from then on every read fails with EIO, even after the
// file's last byte.
ssize_t readFailingPartWay(int fd, void* buffer, std::size_t size)
{
    if (g_readBudget == 0) {
        errno = EIO;
        return -1;
    }
    const ssize_t n = ::read(fd, buffer, std::min(size, g_readBudget));
    if (n > 0)
        g_readBudget -= static_cast<std::size_t>(n);
    return n;
}

} // namespace

TEST(PackedFile, ReadErrorPartWayIsARefusalNeverAnotherText)
{
    // Read as far as 17 of its 18 bytes, with 0xFF after them, the file
    // gives "ccacc".
    const std::string file = asString(encode("ccaca"));
    ASSERT_EQ(file.size(), 18u);
    ASSERT_EQ(unpackBoth(file.substr(0, 17)).text, "ccacc");

    lexido::test::TempDir dir;
    const std::string path = dir.file("d.OVD");
    lexido::test::writeFile(path, file);
    FileOps ops = systemFileOps();
    ops.read = readFailingPartWay;
    // Budget 18 delivers the whole file and then fails the next read, which must still be a
    // refusal.
    for (const std::size_t budget : {0, 5, 12, 17, 18}) {
        SCOPED_TRACE("error after " + std::to_string(budget) + " bytes");
        lexido::test::MessageRecorder recorder;
        std::vector<char> buffer(64, 'x');
        UnpackDetails details;
        details.length = 1;
        {
            lexido::test::ScopedFileOps scoped(ops);
            g_readBudget = budget;
            EXPECT_FALSE(UnpackTextFile(path, buffer.data(), buffer.size()));
            // The first call used up the budget, so it is set again before the second call.
            g_readBudget = budget;
            EXPECT_FALSE(UnpackTextFile(path, buffer.data(), buffer.size(), details));
        }
        // Both calls report a read error with the same message as a file that could not be opened.
        EXPECT_EQ(recorder.messages(), std::vector<std::string>(2, cannotOpenMessage(path)));
        EXPECT_EQ(details.length, 0u);
    }
}

// ---------------------------------------------------------------- damage

namespace {

// A file put together bit by bit from the code table as texts: mark, count,
// zeros, the symbol table `order`, the code of each character's rank in that
// order, the code of `endRank` (the NUL's in a writer's file), 0 bits up to a
// whole byte.
std::string assemble(std::uint32_t count, const std::vector<int>& order, std::string_view text, int endRank)
{
    // Builds a file from scratch with the string code table, so files the writer would never make
    // can be produced.
    std::vector<std::string> codes;
    BuildCodeTable(codes);
    // The count goes in bytes 2 to 5, low byte first, and bytes 6 to 11 are zero, as in the
    // writer's images.
    std::string file =
        bytes({1, static_cast<int>(order.size()), static_cast<int>(count & 0xFF), static_cast<int>((count >> 8) & 0xFF),
               static_cast<int>((count >> 16) & 0xFF), static_cast<int>(count >> 24), 0, 0, 0, 0, 0, 0});
    for (int v : order)
        file.push_back(static_cast<char>(v));
    std::array<std::size_t, 256> rank{};
    // Ranks are assigned from the last entry back, so a value listed twice gets its lower rank. A
    // character not in the order keeps rank 0 from the zeroed array.
    for (std::size_t r = order.size(); r-- > 0;)
        rank[static_cast<std::size_t>(order[r])] = r;
    std::string bits;
    for (const char c : text)
        bits += codes[rank[static_cast<unsigned char>(c)]];
    bits += codes[static_cast<std::size_t>(endRank)];
    // The bits are padded with 0 to a whole byte, as the writer pads.
    bits.resize((bits.size() + 7) / 8 * 8, '0');
    for (std::size_t i = 0; i < bits.size(); i += 8)
        file.push_back(static_cast<char>(BinToInt(bits.substr(i, 8))));
    return file;
}

// The file for a text with the symbol table in the given order, the NUL's
// code at the end.
std::string withOrder(std::string_view text, const std::vector<int>& order)
{
    // Without a NUL in the order, the end code is the one at rank order.size(), the first rank
    // past the table.
    const auto nul = std::find(order.begin(), order.end(), 0);
    const int endRank = nul != order.end() ? static_cast<int>(nul - order.begin()) : static_cast<int>(order.size());
    return assemble(static_cast<std::uint32_t>(text.size()), order, text, endRank);
}

std::map<int, int> countsOf(std::string_view text)
{
    // The NUL starts with a count of 1, as CountSymbols counts it.
    std::map<int, int> counts{{0, 1}};
    for (const char c : text)
        ++counts[static_cast<unsigned char>(c)];
    return counts;
}

// The writer's symbol table for a text with every run of equal counts
// shuffled, the NUL kept last: a ranking the format allows as well.
std::vector<int> shuffledTies(std::string_view text, std::mt19937& rng)
{
    // The writer's table minus its final NUL entry; the ranking test shows the writer puts the NUL
    // last.
    const auto writer = encode(text);
    std::vector<int> order(writer.begin() + 12, writer.begin() + 12 + writer[1] - 1);
    const std::map<int, int> counts = countsOf(text);
    // The writer ranks by count, so equal counts sit in contiguous runs; each run is shuffled
    // separately, so higher counts still come before lower ones.
    for (std::size_t begin = 0; begin < order.size();) {
        std::size_t end = begin + 1;
        while (end < order.size() && counts.at(order[end]) == counts.at(order[begin]))
            ++end;
        std::shuffle(order.begin() + static_cast<std::ptrdiff_t>(begin),
                     order.begin() + static_cast<std::ptrdiff_t>(end), rng);
        begin = end;
    }
    order.push_back(0);
    return order;
}

// Whether a file is the writer's for the text up to what may differ: the
// order among equal counts and the reserved bytes. Told from the writer's
// own file and a stream put together from the file's ranking.
bool writersFileButTiesAndReserved(const std::string& file, std::string_view text)
{
    const std::string writer = asString(encode(text));
    // Mark, n and the count in bytes 0 to 5 must equal the writer's exactly; bytes 6 to 11 are not
    // compared.
    if (file.size() != writer.size() || file.compare(0, 6, writer, 0, 6) != 0)
        return false;
    const std::size_t n = static_cast<unsigned char>(writer[1]);
    const std::map<int, int> counts = countsOf(text);
    std::vector<int> order;
    // Each table entry must be a value of the text, must have the same count as the writer's entry
    // at that rank, and must not repeat.
    for (std::size_t r = 0; r < n; ++r) {
        const int v = static_cast<unsigned char>(file[12 + r]);
        const int expected = static_cast<unsigned char>(writer[12 + r]);
        if (!counts.contains(v) || counts.at(v) != counts.at(expected) ||
            std::find(order.begin(), order.end(), v) != order.end())
            return false;
        order.push_back(v);
    }
    if (order.back() != 0)
        return false;
    // The table and stream must then be exactly what withOrder builds from this ranking, so fill
    // bits, extra bytes and other codes all count as differences.
    return file.compare(12, std::string::npos, withOrder(text, order), 12, std::string::npos) == 0;
}

bool matches(const std::string& file, std::string_view text)
{
    return packedBytesMatchText(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), text);
}

std::string withByte(std::string file, std::size_t pos, int value)
{
    file[pos] = static_cast<char>(value);
    return file;
}

} // namespace

TEST(Damage, NoFileOfTheWriterIsDamaged)
{
    std::mt19937 rng(2024);
    // The cases cover the empty text, a single character, a long run, the worked example, all 254
    // nonzero values once and then with 3000 more, the longest allowed text, and 300 random texts.
    std::vector<std::string> texts = {"", "a", std::string(1000, 'x'), "ab\r\nb"};
    std::string distinct254;
    for (int v = 1; v < 255; ++v)
        distinct254.push_back(static_cast<char>(v));
    texts.push_back(distinct254);
    for (int i = 0; i < 3000; ++i)
        distinct254.push_back(static_cast<char>(1 + rng() % 254));
    texts.push_back(distinct254);
    std::string longest(kMaxTextLength, 'a');
    for (char& c : longest)
        c = static_cast<char>(1 + rng() % 200);
    texts.push_back(longest);
    for (int t = 0; t < 300; ++t) {
        const int alphabet = 1 + static_cast<int>(rng() % 254);
        // The pick's parameter is one of 0.1, 0.2 and so on up to 0.8, from even texts to ones
        // where a few values dominate.
        std::geometric_distribution<int> pick(0.1 + 0.8 * (rng() % 8) / 8.0);
        std::string text(rng() % 2000, ' ');
        for (char& c : text)
            c = static_cast<char>(1 + pick(rng) % alphabet);
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE("text of " + std::to_string(text.size()) + " bytes");
        ASSERT_EQ(checkPackable(text), PackStatus::Ok);
        EXPECT_TRUE(matches(asString(encode(text)), text));
        // Another ranking among equal counts, and anything in the reserved bytes.
        std::string other = withOrder(text, shuffledTies(text, rng));
        for (std::size_t i = 6; i < 12; ++i)
            other[i] = static_cast<char>(rng());
        EXPECT_TRUE(matches(other, text));
        EXPECT_EQ(unpackBoth(other).text, text);
    }
}

TEST(Damage, FilesThatReadButAreNotTheWritersAreDamaged)
{
    // ab\r\nb is 12 header bytes, 5 table bytes (b, a, CR, LF, NUL) and stream bytes 17 to 19.
    const std::string abc = asString(encode("abc\r\n")); // 26 bits: six 0 fill bits
    const std::string empty = asString(encode(""));
    const std::string abBr = asString(encode("ab\r\nb")); // b a CR LF NUL
    const int b = 'b', a = 'a', cr = '\r', lf = '\n';
    struct Case {
        const char* name;
        std::string file;
        bool damaged;
    };
    // Setting the last byte of abc to 0x01 turns on a fill bit after the 26 stream bits; 0x81 in
    // the empty text's byte 13 does the same after the NUL's 100. Flipping 0x40 in byte 17 turns
    // 0x89 into 0xC9, so the stream reads as another text of the same count.
    const Case cases[] = {
        {"the writer's file", abBr, false},
        {"reserved bytes set", withByte(withByte(abBr, 6, 0xFF), 11, 0x01), false},
        {"equal counts ranked the other way", withOrder("ab\r\nb", {b, lf, a, cr, 0}), false},
        {"a fill bit set", withByte(abc, abc.size() - 1, 0x01), true},
        {"a fill bit of the empty text set", withByte(empty, 13, 0x81), true},
        {"a byte after the stream", abBr + '\0', true},
        {"the stream's last byte cut off", abc.substr(0, abc.size() - 1), true},
        {"a count lowered by one", withByte(abc, 2, 4), true},
        {"a table entry for a byte the text lacks", withOrder("ab\r\nb", {b, a, cr, lf, 'z', 0}), true},
        {"a byte value twice in the table", withOrder("abb", {b, a, a, 0}), true},
        {"no entry for the NUL", assemble(5, {b, a, cr, lf}, "ab\r\nb", 4), true},
        {"a count ranked above a larger one", withOrder("ab\r\nb", {a, b, cr, lf, 0}), true},
        {"the NUL ranked before an equal count", withOrder("ab", {b, 0, a}), true},
        {"another code in place of the NUL's", assemble(5, {b, a, cr, lf, 0}, "ab\r\nb", 0), true},
        {"a stream bit flipped: another text", withByte(abBr, 17, abBr[17] ^ 0x40), true},
        {"a file that was never the writer's", bytes({1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), true},
    };
    lexido::test::TempDir dir;
    const std::string path = dir.file("d.OVD");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Unpacked u = unpackBoth(c.file);
        // Every case must read, so damage can be told apart only by comparing with the writer's
        // file, not by a failed read.
        ASSERT_TRUE(u.ok) << u.message;
        EXPECT_EQ(matches(c.file, u.text), !c.damaged);
        // The library check and this file's own model must agree on each case.
        EXPECT_EQ(writersFileButTiesAndReserved(c.file, u.text), !c.damaged);

        lexido::test::writeFile(path, c.file);
        lexido::test::MessageRecorder recorder;
        std::vector<char> buffer(kDecodeBufferSize);
        UnpackDetails details;
        // The file reader reports damage through details without a message; the length, the text
        // and a hash of all the file's bytes are filled in either way.
        ASSERT_TRUE(UnpackTextFile(path, buffer.data(), buffer.size(), details));
        EXPECT_TRUE(recorder.messages().empty());
        EXPECT_EQ(details.damaged, c.damaged);
        EXPECT_EQ(details.length, u.text.size());
        EXPECT_EQ(std::string(buffer.data(), details.length), u.text);
        EXPECT_EQ(details.contentHash, contentHash(c.file.data(), c.file.size()));
    }
}

TEST(Damage, RandomDamageThatStillReadsIsFoundExactlyWhenTheBytesDiffer)
{
    std::mt19937 rng(4000);
    std::vector<char> buffer(kDecodeBufferSize);
    for (int t = 0; t < 4000; ++t) {
        // Short texts over 1 to 12 letters keep files small, so single damages often still leave a
        // file that reads.
        std::string text(rng() % 60, ' ');
        const int alphabet = 1 + static_cast<int>(rng() % 12);
        for (char& c : text)
            c = static_cast<char>('a' + rng() % alphabet);
        std::string file = asString(encode(text));
        switch (rng() % 5) {
        case 0:
            file[rng() % file.size()] ^= static_cast<char>(1 << (rng() % 8));
            break;
        case 1:
            file.back() ^= static_cast<char>(1 << (rng() % 8));
            break;
        case 2:
            file.push_back(static_cast<char>(rng()));
            break;
        case 3:
            file[2 + rng() % 2] = static_cast<char>(file[2] + static_cast<char>(rng() % 5) - 2);
            break;
        case 4:
            file.resize(rng() % (file.size() + 1));
            break;
        }
        std::size_t length = 0;
        std::string message;
        if (!unpackPackedBytes(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), buffer.data(),
                               buffer.size(), length, message))
            continue;
        const std::string_view read(buffer.data(), length);
        // For every file that reads, the library's verdict must equal the model's verdict from
        // comparison with the writer's file.
        EXPECT_EQ(matches(file, read), writersFileButTiesAndReserved(file, read)) << "case " << t;
    }
}

// ---------------------------------------------------------------- safe writing

namespace {

// -1 turns the limit off; at 0 or more, writes stop once this many bytes have been written in
// total.
int g_failAfter = -1; // bytes written before write() fails
int g_failErrno = ENOSPC;
std::string g_lastOpened;
int g_written = 0;

// A write that would pass the limit is shortened to the bytes still allowed; only when no byte is
// left does it fail with g_failErrno, so the writer sees a short write first and the error on its
// next write.
ssize_t failingWrite(int fd, const void* data, std::size_t size)
{
    if (g_failAfter >= 0 && g_written + static_cast<int>(size) > g_failAfter) {
        const std::size_t room = static_cast<std::size_t>(g_failAfter - g_written);
        if (room == 0) {
            errno = g_failErrno;
            return -1;
        }
        size = room;
    }
    ssize_t n = ::write(fd, data, size);
    if (n > 0)
        g_written += static_cast<int>(n);
    return n;
}

// Only opens with O_CREAT are recorded, so the last one seen is the file the writer created rather
// than the target.
int recordingOpen(const char* path, int flags, mode_t mode)
{
    if (flags & O_CREAT)
        g_lastOpened = path;
    return ::open(path, flags, mode);
}

int failingFsync(int)
{
    errno = EIO;
    return -1;
}

int failingRename(const char*, const char*)
{
    errno = EXDEV;
    return -1;
}

// Write-only opens without O_CREAT are refused and creating opens go through; the
// target-not-writable case below expects this errno, so packTextFile must open the existing target
// in this way.
int refusingOpen(const char* path, int flags, mode_t mode)
{
    if ((flags & O_ACCMODE) == O_WRONLY && !(flags & O_CREAT)) {
        errno = EACCES; // what a read-only file gives to anyone but root
        return -1;
    }
    return ::open(path, flags, mode);
}

} // namespace

TEST(SafeWriting, FailuresLeaveTheTargetAsItWasAndNoTemporaryFile)
{
    struct Case {
        const char* name;
        FileOps ops;
        int expectedErrno;
    };
    FileOps base = systemFileOps();
    FileOps shortWrite = base;
    shortWrite.write = failingWrite;
    FileOps badSync = base;
    badSync.fsync = failingFsync;
    FileOps badRename = base;
    badRename.rename = failingRename;
    FileOps readOnly = base;
    readOnly.open = refusingOpen;
    const Case cases[] = {
        {"disk full mid-file", shortWrite, ENOSPC},
        {"sync fails", badSync, EIO},
        {"rename fails", badRename, EXDEV},
        {"target not writable", readOnly, EACCES},
    };
    std::string text;
    // About 5000 lines make the packed output far longer than the 100 bytes failingWrite allows.
    for (int i = 0; i < 5000; ++i)
        text += "lemma" + std::to_string(i) + "\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lexido::test::TempDir dir;
        const std::string path = dir.file("words.OVD");
        lexido::test::writeFile(path, "previous dictionary");
        // Only the short-write case reads these globals, but they are reset for every case so each
        // one starts from zero.
        g_failAfter = 100;
        g_written = 0;
        PackResult r;
        {
            lexido::test::ScopedFileOps scoped(c.ops);
            r = packTextFile(path, text);
        }
        EXPECT_EQ(r.status, PackStatus::WriteFailed);
        EXPECT_EQ(r.error, c.expectedErrno);
        // After each failure the target keeps its old bytes and is the only entry left in the
        // folder, so no temporary file remains.
        EXPECT_EQ(lexido::test::readFile(path), "previous dictionary");
        EXPECT_EQ(lexido::test::listFolder(dir.path()), std::vector<std::string>{"words.OVD"});
        // The message must contain the system's text for the errno.
        EXPECT_NE(describePackFailure(r, path).find(systemErrorText(c.expectedErrno)), std::string::npos);
    }
    // Turns the limit off again so that later calls to failingWrite are not cut short.
    g_failAfter = -1;
}

TEST(SafeWriting, RealFileSizeLimitFailsWithoutDamage)
{
    // A real failing write: the process may not write files larger than 64 bytes.
    lexido::test::TempDir dir;
    const std::string path = dir.file("big.OVD");
    ASSERT_TRUE(PackTextFile(path, "small\r\n"));
    const std::string before = lexido::test::readFile(path);
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "word" + std::to_string(i) + "\r\n";
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Passing the file size limit raises SIGXFSZ, which ends the process by default; ignored, the
    // write fails with EFBIG instead.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const PackResult r = packTextFile(path, text);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(r.status, PackStatus::WriteFailed);
    EXPECT_EQ(r.error, EFBIG);
    EXPECT_EQ(lexido::test::readFile(path), before);
    EXPECT_EQ(lexido::test::listFolder(dir.path()), std::vector<std::string>{"big.OVD"});
}

TEST(SafeWriting, KeepsPermissionsWritesThroughLinksAndUsesAHiddenTemporaryName)
{
    lexido::test::TempDir dir;
    const std::string real = dir.file("real.OVD");
    ASSERT_TRUE(PackTextFile(real, "old\r\n"));
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    const std::string link = dir.file("link.OVD");
    // The link holds a relative target, so it resolves within dir.
    ASSERT_EQ(symlink("real.OVD", link.c_str()), 0);

    FileOps ops = systemFileOps();
    ops.open = recordingOpen;
    {
        lexido::test::ScopedFileOps scoped(ops);
        ASSERT_TRUE(PackTextFile(link, "new\r\n"));
    }
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    // The target's permission bits, here 0640, must survive the replacement.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(lexido::test::readFile(real), asString(encode("new\r\n")));

    // The temporary file's base name, taken after the last slash of the last path opened with
    // O_CREAT.
    const std::string tempName = g_lastOpened.substr(g_lastOpened.rfind('/') + 1);
    EXPECT_EQ(tempName.front(), '.');
    std::string upper = tempName;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Compared in upper case, so the temporary name ends in no case variant of .OVD.
    EXPECT_NE(upper.substr(upper.size() - 4), ".OVD");
    EXPECT_EQ(lexido::test::listFolder(dir.path()), (std::vector<std::string>{"link.OVD", "real.OVD"}));
}

TEST(SafeWriting, MissingFolderOrEmptyNameCreatesNothing)
{
    lexido::test::TempDir dir;
    // A missing folder, an empty name and a folder as the target must all fail and leave dir
    // empty.
    EXPECT_FALSE(PackTextFile(dir.file("missing/x.OVD"), ""));
    EXPECT_FALSE(PackTextFile("", ""));
    EXPECT_FALSE(PackTextFile(dir.path(), ""));
    EXPECT_TRUE(lexido::test::listFolder(dir.path()).empty());
}

TEST(SafeWriting, FullDiskLeavesTheTargetIntact)
{
    // A real full disk: a 64 KiB tmpfs, where one can be mounted (root).
    lexido::test::TempDir dir;
    // Mounting needs privileges; without them the test is skipped rather than failed.
    if (mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small filesystem here: " << systemErrorText(errno);
    struct Unmount {
        std::string path;
        // Declared after dir, so it is destroyed first and the lazy detach lets TempDir remove the
        // folder afterward.
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{dir.path()};

    const std::string path = dir.file("words.OVD");
    ASSERT_TRUE(PackTextFile(path, "kept\r\n"));
    const std::string before = lexido::test::readFile(path);
    // Fill what is left of the disk.
    {
        const std::string filler(4096, 'x');
        FILE* f = std::fopen(dir.file("filler").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // Writes 4096-byte blocks, flushing each one, until a write or flush fails, which uses up
        // the free space.
        while (std::fwrite(filler.data(), 1, filler.size(), f) == filler.size() && std::fflush(f) == 0) {
        }
        std::fclose(f);
    }
    std::mt19937 rng(11);
    std::string text;
    // Decimal numbers about 200000 bytes long; the packed file cannot fit into the space left.
    while (text.size() < 200000)
        text += std::to_string(rng()) + "\r\n";
    const PackResult r = packTextFile(path, text);
    EXPECT_EQ(r.status, PackStatus::WriteFailed);
    EXPECT_EQ(r.error, ENOSPC);
    EXPECT_EQ(lexido::test::readFile(path), before);
    // The filler and the target are the only entries, so the temporary file was removed after the
    // failure.
    EXPECT_EQ(lexido::test::listFolder(dir.path()), (std::vector<std::string>{"filler", "words.OVD"}));
}
