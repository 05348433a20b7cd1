/*
 * Tests the merge of words from a source into a dictionary's list of lemmata. It covers choosing
 * text or dictionary by the extension, preparing a text source's bytes as Windows-1252, and
 * cutting and lowering the source words while dropping one-character words and, with the filter,
 * proper nouns; only words not already present under the collation are added. Sources come either
 * whole as a string or through MergeText, which reads blocks from a SourceReader; FakeReader and
 * LongLineReader act as rewindable files or one-pass pipes, with small pieces, endless text and
 * read failures. A reference merge built from ExtractWord and binary insertion is checked against
 * mergeWords over random mixes in four collation locales and many block sizes. Candidates,
 * progress calls, read errors and sources too large to store are tested as well.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/lines.h"
#include "base/localetext.h"
#include "base/textcodec.h"
#include "codec/packedfile.h"
#include "operations/extractword.h"
#include "operations/merge.h"

namespace lexido {
namespace {

// Windows-1252 bytes of a UTF-8 literal.
std::string cp(const char* utf8)
{
    // EXPECT reports a literal that will not convert, and the test goes on with the text that came
    // back.
    Cp1252Conversion converted = utf8ToCp1252(utf8);
    EXPECT_TRUE(converted.ok) << utf8;
    return converted.text;
}

// Word-list text of the given Windows-1252 items.
std::string wordList(const std::vector<std::string>& items)
{
    // Each item becomes one line ending in CRLF, as expected strings such as "ab\r\n" show.
    std::string out;
    appendWordListText(out, items);
    return out;
}

// The root collation locale is set before and after each test, so a locale set by the differential
// tests does not carry over.
class MergeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(setCollationLocale("")); }
    void TearDown() override { setCollationLocale(""); }
};

TEST(MergeSourceKind, TxtExtensionInAnyCaseIsText)
{
    struct Case {
        const char* path;
        MergeSourceKind kind;
    };
    // Only a trailing ".txt" in any case counts as text. A trailing space, ".text", or a slash,
    // backslash or colon after it makes a dictionary, and so does an empty path.
    const Case cases[] = {
        {"words.txt", MergeSourceKind::Text},
        {"WORDS.TXT", MergeSourceKind::Text},
        {"w.Txt", MergeSourceKind::Text},
        {"/home/me/texts/words.txt", MergeSourceKind::Text},
        {"C:\\Texts\\words.TXT", MergeSourceKind::Text},
        {"archive.tar.txt", MergeSourceKind::Text},
        {".txt", MergeSourceKind::Text},
        {"words.text", MergeSourceKind::Dictionary},
        {"words", MergeSourceKind::Dictionary},
        {"dict.OVD", MergeSourceKind::Dictionary},
        {"words.txt ", MergeSourceKind::Dictionary},
        {"words.tx", MergeSourceKind::Dictionary},
        {"texts.txt/words", MergeSourceKind::Dictionary},
        {"texts.txt\\words", MergeSourceKind::Dictionary},
        {"drive.txt:words", MergeSourceKind::Dictionary},
        {"", MergeSourceKind::Dictionary},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mergeSourceKind(c.path), c.kind) << c.path;
}

TEST(PrepareTextSource, Utf8IsConvertedAndEverythingElseTakenByteForByte)
{
    struct Case {
        const char* name;
        std::string raw;
        std::string prepared;
    };
    // UTF-8 is composed and converted, with unmappable characters and the byte order mark becoming
    // spaces; text without multi-byte UTF-8 is kept byte for byte; everything after the first NUL
    // is dropped.
    const Case cases[] = {
        {"UTF-8 accented letter", "caf\xC3\xA9", "caf\xE9"},
        {"combining accent is composed", "cafe\xCC\x81 na\xC3\xAFve", "caf\xE9 na\xEFve"},
        {"unmappable character becomes a space", "na\xC3\xAFve\xCE\xA9word", "na\xEFve word"},
        {"euro sign has a byte",
         "\xE2\x82\xAC"
         "5",
         "\x80"
         "5"},
        {"byte order mark becomes a space", "\xEF\xBB\xBFp\xC3\xA8re", " p\xE8re"},
        {"Latin-1 bytes stay",
         "caf\xE9 na\xEFve \xC6"
         "ble",
         "caf\xE9 na\xEFve \xC6"
         "ble"},
        {"pure ASCII stays", "plain text\r\n", "plain text\r\n"},
        {"text ends at NUL", std::string("abc\0d\xC3\xA9", 7), "abc"},
        {"malformed part after NUL is ignored", std::string("\xC3\xA9t\xC3\xA9\0\xFF", 7), "\xE9t\xE9"},
        {"empty", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(prepareTextSource(c.raw), c.prepared) << c.name;
}

TEST(CountSourceLines, CountsLinesOfAText)
{
    struct Case {
        std::string text;
        std::size_t lines;
    };
    // CR, LF and CRLF each end a line, and a final break adds no empty line: "a\n\rb" is 3 lines
    // because LF followed by CR is two breaks. The last case stops at its NUL, giving 2.
    const Case cases[] = {
        {"", 0},        {"a", 1},        {"a\r\n", 1},  {"a\r\nb", 2},
        {"a\rb\nc", 3}, {"\r\n\r\n", 2}, {"a\n\rb", 3}, {std::string("a\nb\0c\nd", 7), 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(countSourceLines(c.text), c.lines) << testing::PrintToString(c.text);
}

TEST_F(MergeTest, ProperNounFilterDropsWordsThatStartWithACapital)
{
    // "Roma", "L'acqua" and "Élan" begin with a capital and are filtered out; "'tis" begins with
    // an apostrophe and stays. The words that are kept are lowered and sorted.
    const std::string source = cp("Roma L'acqua \u00C9lan roma dell'isola 'tis \u00E8ra");
    struct Case {
        bool ignoreProperNouns;
        std::vector<std::string> merged;
    };
    const Case cases[] = {
        {true, {"'tis", "dell'isola", cp("\u00E8ra"), "roma"}},
        {false, {"'tis", "dell'isola", cp("\u00E9lan"), cp("\u00E8ra"), "l'acqua", "roma"}},
    };
    for (const Case& c : cases) {
        MergeOptions options;
        options.ignoreProperNouns = c.ignoreProperNouns;
        EXPECT_EQ(mergeWords("", source, options), wordList(c.merged)) << "filter " << c.ignoreProperNouns;
    }
}

TEST_F(MergeTest, Outcomes)
{
    struct Case {
        const char* name;
        std::string existing;
        std::string source;
        bool ignoreProperNouns;
        std::string merged;
    };
    // The existing "Roma" wins over the source's "roma" and "ROMA". One-byte words such as è are
    // dropped, and "mcDonald" passes the filter because its first letter is small.
    const Case cases[] = {
        {"existing form wins over a case variant", "Roma\r\n", "roma ROMA", false, "Roma\r\n"},
        {"accent makes a different word", "", cp("pi\u00F9 piu"), false, wordList({"piu", cp("pi\u00F9")})},
        {"one-character words are dropped", "", cp("\u00E8 x ab"), false, "ab\r\n"},
        {"capital after a small letter passes the filter", "", "mcDonald", true, "mcdonald\r\n"},
        {"accented capital is lowered", "", cp("\u00C0NGSTR\u00D6M"), false, cp("\u00E0ngstr\u00F6m") + "\r\n"},
        {"word met many times is added once", "", "ab ab\nab\r\nAB", false, "ab\r\n"},
        {"empty source collapses equal lemmata", "b\r\nA\r\na\r\nb\r\n", "", false, "A\r\nb\r\n"},
        {"existing lemmata are neither judged nor lowered", "Zorro\r\nX\r\n", "", true, "X\r\nZorro\r\n"},
        {"everything empty", "", "", false, ""},
        {"every line break separates", "", "ab\rcd\nef\r\ngh", false, "ab\r\ncd\r\nef\r\ngh\r\n"},
        {"source ends at its first NUL", "", std::string("ab\0cd", 5), false, "ab\r\n"},
        {"existing list ends at its first NUL", std::string("zz\r\n\0yy\r\n", 9), "", false, "zz\r\n"},
        {"new words are sorted in", "bb\r\ndd\r\n", "ee cc aa", false, "aa\r\nbb\r\ncc\r\ndd\r\nee\r\n"},
        {"first source form of a group wins", "", cp("\u00E9t\u00E9 \u00C9T\u00C9"), false,
         cp("\u00E9t\u00E9") + "\r\n"},
    };
    // MergeOptions{x} sets its first member, ignoreProperNouns.
    for (const Case& c : cases)
        EXPECT_EQ(mergeWords(c.existing, c.source, MergeOptions{c.ignoreProperNouns}), c.merged) << c.name;
}

TEST_F(MergeTest, DictionaryMergedIntoItselfAddsThePiecesOfItsLemmata)
{
    const std::string dictionary = "co-op\r\nmilk\r\nzebra\r\n";
    // Source words are cut at the hyphen while existing lemmata stay whole, so "co-op" adds "co"
    // and "op" beside itself.
    EXPECT_EQ(mergeWords(dictionary, dictionary, {}), "co\r\nco-op\r\nmilk\r\nop\r\nzebra\r\n");
}

TEST_F(MergeTest, Utf8SourceMergesLikeItsWindows1252Form)
{
    // "Café", "café" with a combining accent, "naïve", then an omega gluing two words.
    const std::string utf8 = "Caf\xC3\xA9 cafe\xCC\x81\nna\xC3\xAFve\xCE\xA9word";
    // Omega has no Windows-1252 byte and becomes a space, which splits "naïveΩword" in two; "Café"
    // and the combining "café" become one lowered word.
    EXPECT_EQ(mergeWords("", prepareTextSource(utf8), {}), wordList({"caf\xE9", "na\xEFve", "word"}));

    const std::string latin1 = "Caf\xE9 caf\xE9\nna\xEFve word";
    EXPECT_EQ(mergeWords("", prepareTextSource(latin1), {}), wordList({"caf\xE9", "na\xEFve", "word"}));
}

TEST_F(MergeTest, ProgressIsReportedBeforeEachSourceLine)
{
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    auto progress = [&](std::size_t index, std::size_t count) { calls.emplace_back(index, count); };
    // This source has four lines, the empty third one included, and each gets a call of (index,
    // count) before it is read.
    mergeWords("", "ab\ncd\r\n\r\nef", {}, progress);
    EXPECT_EQ(calls, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 4}, {1, 4}, {2, 4}, {3, 4}}));

    calls.clear();
    // An empty source makes no calls, even when there are existing lemmata.
    mergeWords("ab\r\n", "", {}, progress);
    EXPECT_TRUE(calls.empty());
}

// ---- readers of text sources ----

// Bytes handed out as a file (it can be read again) or as a pipe (it cannot)
// would hand them out: at most `piece` bytes per read, then `more` for ever
// when given, failing with `failure` once `failAfter` bytes are read.
class FakeReader : public SourceReader {
public:
    // `piece` caps the bytes handed out per read; SIZE_MAX means no cap.
    FakeReader(std::string bytes, bool rewindable, std::size_t piece = SIZE_MAX)
        : m_bytes(std::move(bytes)), m_rewindable(rewindable), m_piece(piece)
    {
    }

    // Endless text after the bytes: `more` again and again.
    void repeatForEver(std::function<void(std::string&)> more) { m_more = std::move(more); }
    // Reads fail once `bytes` are read, from the `pass`-th pass on (1: the first).
    void failAfter(std::uint64_t bytes, int pass = 1)
    {
        m_failAfter = bytes;
        m_failingPass = pass;
    }

    // A read of 0 bytes with no error marks the end. Once the bytes run out and `more` is set,
    // they are replaced by what `more` produces.
    IoResult read(char* buffer, std::size_t size, std::size_t& got) override
    {
        got = 0;
        // m_position counts the bytes of the current pass only, since rewind resets it; the
        // failure therefore fires once failAfter bytes into any pass from m_failingPass on.
        if (m_pass >= m_failingPass && m_position >= m_failAfter)
            return IoResult{EIO};
        if (m_offset == m_bytes.size() && m_more) {
            m_bytes.clear();
            m_more(m_bytes);
            m_offset = 0;
        }
        got = std::min({size, m_piece, m_bytes.size() - m_offset});
        std::memcpy(buffer, m_bytes.data() + m_offset, got);
        m_offset += got;
        m_position += got;
        return {};
    }

    bool canRewind() const override { return m_rewindable; }

    // A pipe refuses with ESPIPE. Each rewind starts a new pass, so a failure set for pass 2 fires
    // only in the reading that follows the first rewind.
    IoResult rewind() override
    {
        if (!m_rewindable)
            return IoResult{ESPIPE};
        m_offset = 0;
        m_position = 0;
        ++m_pass;
        return {};
    }

    std::uint64_t position() const { return m_position; }

private:
    std::string m_bytes;
    bool m_rewindable;
    std::size_t m_piece;
    std::function<void(std::string&)> m_more;
    std::size_t m_offset = 0;
    std::uint64_t m_position = 0;
    std::uint64_t m_failAfter = UINT64_MAX;
    int m_failingPass = 1;
    int m_pass = 1;
};

// The source's text by the rule that looks at the whole text at once.
std::string wholeTextReading(std::string_view raw)
{
    // The decision is made on the whole text up to its NUL; the block-wise readers must come to
    // this same text even when the deciding bytes come late.
    const std::string_view text = textUpToNul(raw);
    return isMultiByteUtf8(text) ? utf8ToCp1252Lossy(text, ' ') : std::string(text);
}

// FirstBlock: a block bigger than the text. TwoPasses: a rewindable source in small blocks.
// OnePass: a source that cannot be rewound.
enum class Reading { FirstBlock, TwoPasses, OnePass };

std::string readingName(Reading reading)
{
    switch (reading) {
    case Reading::FirstBlock:
        return "first block";
    case Reading::TwoPasses:
        return "two passes";
    case Reading::OnePass:
        return "one pass";
    }
    // Reached only by a value outside the enumerators.
    return "";
}

// Opens `raw` as a text source read in blocks of `blockSize`.
MergeText openText(const std::string& raw, Reading reading, std::size_t blockSize, std::size_t piece = SIZE_MAX)
{
    MergeText text;
    const bool rewindable = reading != Reading::OnePass;
    // For FirstBlock the block is one byte longer than the text, so the first block already
    // reaches its end.
    const std::size_t size = reading == Reading::FirstBlock ? raw.size() + 1 : blockSize;
    // EXPECT reports a failed open without stopping the test.
    EXPECT_TRUE(text.open(std::make_unique<FakeReader>(raw, rewindable, piece), size));
    return text;
}

// ---- differential check against a plain sorted insertion ----

// The words a merge takes from a source, lowered, in source order: cut line
// by line with ExtractWord, one-character words and (with the filter) those
// that begin with a capital dropped.
std::vector<std::string> referenceSourceWords(std::string_view source, bool ignoreProperNouns)
{
    std::vector<std::string> words;
    for (std::string_view lineView : splitLines(source)) {
        const std::string line(lineView); // NUL-terminated: position n is readable
        const auto n = static_cast<std::int32_t>(line.size());
        std::int32_t h = 0;
        while (h < n) {
            std::int32_t wordStart = 0;
            std::int32_t stopPos = 0;
            std::string word = ExtractWord(line.c_str(), h, n, wordStart, stopPos);
            // Scanning resumes one past the stopPos that ExtractWord reports.
            h = stopPos + 1;
            if (word.size() <= 1)
                continue;
            const auto first = static_cast<unsigned char>(word[0]);
            // Capitals are ASCII A–Z and Windows-1252 À through Þ (0xC0–0xDE).
            if (ignoreProperNouns && ((first >= 'A' && first <= 'Z') || (first >= 0xC0 && first <= 0xDE)))
                continue;
            words.push_back(AnsiLowerCase(word));
        }
    }
    return words;
}

// Adds every item to a sorted list by binary search, refusing an item equal
// under AnsiCompareText to one already there.
std::string referenceMerge(std::string_view existing, std::string_view source, bool ignoreProperNouns)
{
    std::vector<std::string> list;
    auto add = [&](const std::string& item) {
        auto it = std::lower_bound(list.begin(), list.end(), item, [](const std::string& a, const std::string& b) {
            return AnsiCompareText(a, b) < 0;
        });
        if (it != list.end() && AnsiCompareText(*it, item) == 0)
            return;
        list.insert(it, item);
    };
    for (std::string_view lemma : splitLines(existing))
        add(std::string(lemma));
    for (const std::string& word : referenceSourceWords(source, ignoreProperNouns))
        add(word);
    return wordList(list);
}

// Windows-1252 upper case: a–z and à–þ (apart from ÷, 0xF7) move down by 0x20, four more letters
// map by the switch, and any other byte stays.
unsigned char upperByte(unsigned char b)
{
    if (b >= 'a' && b <= 'z')
        return static_cast<unsigned char>(b - 0x20);
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7)
        return static_cast<unsigned char>(b - 0x20);
    switch (b) {
    case 0x9A:
        return 0x8A;
    case 0x9C:
        return 0x8C;
    case 0x9E:
        return 0x8E;
    case 0xFF:
        return 0x9F;
    default:
        return b;
    }
}

// The parameter is the collation locale; "" is the root locale.
class MergeDifferentialTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { ASSERT_TRUE(setCollationLocale(GetParam())); }
    void TearDown() override { setCollationLocale(""); }
};

// Words of the random mixes: pairs that differ by accents only, that
// collations equate or order apart, with apostrophes, hyphens and digits.
std::vector<std::string> differentialStems()
{
    return {
        "roma",
        cp("pi\u00F9"),
        "piu",
        cp("caf\u00E9"),
        "cafe",
        cp("\u00E9lan"),
        "elan",
        "co-op",
        "l'acqua",
        "'tis",
        cp("\u00FCber"),
        "uber",
        cp("stra\u00DFe"),
        "strasse",
        cp("\u00E6ble"),
        "ab",
        "x",
        cp("na\u00EFve"),
        "mcDonald",
        cp("\u00F8re"),
        cp("\u0153uvre"),
        cp("\u0161ah"),
        cp("\u00E5r"),
        "ar",
        "aa",
        cp("r\u00F4le"),
        "role",
        cp("ni\u00F1o"),
        "nino",
        "dell'isola",
        "a2b",
        "zz",
        cp("\u00FFves"),
        "resume",
        cp("r\u00E9sum\u00E9"),
    };
}

TEST_P(MergeDifferentialTest, MatchesSortedInsertionOverRandomWordMixes)
{
    const std::vector<std::string> stems = differentialStems();
    const std::vector<std::string> separators = {" ", "  ", ",", "-", ".", "\r\n", "\n", "\r", "3", "\t", "'", "\x85"};

    // The fixed seed makes every round the same on each run.
    std::mt19937 rng(12345);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    auto variant = [&]() {
        std::string word = stems[pick(stems.size())];
        // Mode 0 leaves the word as it is, 1 raises every byte, 2 only the first, and 3 each byte
        // by chance.
        const std::size_t mode = pick(4);
        for (std::size_t i = 0; i < word.size(); ++i) {
            const bool up = mode == 1 || (mode == 2 && i == 0) || (mode == 3 && pick(2) == 0);
            if (up)
                word[i] = static_cast<char>(upperByte(static_cast<unsigned char>(word[i])));
        }
        return word;
    };

    for (int round = 0; round < 150; ++round) {
        std::string existing;
        const std::size_t existingCount = pick(20);
        for (std::size_t i = 0; i < existingCount; ++i)
            existing += variant() + "\r\n";
        std::string source;
        const std::size_t wordCount = pick(60);
        for (std::size_t i = 0; i < wordCount; ++i)
            source += variant() + separators[pick(separators.size())];
        // Blocks shorter and longer than the eight and 64 bytes that the
        // merge looks at together.
        constexpr std::array<std::size_t, 7> kBlockSizes = {1, 2, 3, 8, 61, 64, 200};
        // The block size cycles with the round: rounds 0 and 7 both use blocks of 1.
        const std::size_t blockSize = kBlockSizes[static_cast<std::size_t>(round) % kBlockSizes.size()];
        for (bool filter : {false, true}) {
            SCOPED_TRACE("round " + std::to_string(round) + (filter ? " filtered" : ""));
            const std::string expected = referenceMerge(existing, source, filter);
            ASSERT_EQ(mergeWords(existing, source, MergeOptions{filter}), expected);
            // Read in small blocks, as a file and as a pipe.
            for (const Reading reading : {Reading::TwoPasses, Reading::OnePass}) {
                MergeText text = openText(source, reading, blockSize);
                if (reading == Reading::TwoPasses) {
                    // A rewindable source knows its line count from its first pass, and it must
                    // equal that of the whole text.
                    EXPECT_EQ(text.lineCount(), countLines(source)) << "blocks of " << blockSize;
                }
                ASSERT_EQ(mergeWords(existing, text, MergeOptions{filter}), expected)
                    << readingName(reading) << ", blocks of " << blockSize;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, MergeDifferentialTest, ::testing::Values("", "de_DE", "sv_SE", "fr_FR"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // gtest test names cannot be empty, so the root locale "" is named
                             // "root".
                             std::string name = info.param[0] ? info.param : "root";
                             return name;
                         });

// ---- sources read in blocks ----

TEST_F(MergeTest, SourcesReadInBlocksGiveTheWholeTextsWordsWhereverTheBlocksEnd)
{
    // Every case is read whole, in two passes and in one, in blocks of 1 to 8 bytes, and with the
    // reader giving one byte per read or all it has; text and merge must come out as from the
    // whole-text reading.
    struct Case {
        const char* name;
        std::string existing;
        std::string raw;
        bool ignoreProperNouns;
    };
    const Case cases[] = {
        {"words and separators", "bb\r\ndd\r\n", "ee cc,aa-co-op l'acqua  'tis", false},
        {"case variants of existing lemmata", "Roma\r\n", "roma ROMA Rome", false},
        {"proper nouns", "", "Roma L'acqua \xC9lan roma dell'isola 'tis \xE8ra", true},
        {"every line break", "", "ab\rcd\nef\r\ngh\r\n\r\nij\n\rkl", false},
        {"NUL ends the text", "", std::string("ab cd\0ef gh", 11), false},
        {"Windows-1252 letters", "",
         "caf\xE9 na\xEFve \xC6"
         "ble \xC0NGSTR\xD6M",
         false},
        {"UTF-8 with a combining accent", "", "Caf\xC3\xA9 cafe\xCC\x81\r\nna\xC3\xAFve\xCE\xA9word", false},
        {"UTF-8 combining accents on one letter", "", "ab e\xCC\x81\xCC\xA7\xCC\x81 cd a\xCC\x8A\xCC\x81", false},
        {"UTF-8 of two, three and four bytes", "",
         "\xC3\xA0la \xE2\x82\xAC"
         "5 ab\xF0\x9F\x98\x80"
         "cd",
         false},
        {"byte order mark", "", "\xEF\xBB\xBFp\xC3\xA8re et fils", false},
        {"UTF-8 that turns out malformed at the end", "", "caf\xC3\xA9 na\xC3\xAFve caf\xE9", false},
        {"UTF-8 cut short at the end", "", "caf\xC3\xA9 ab\xE2\x82", false},
        {"malformed only after the NUL", "", std::string("\xC3\xA9t\xC3\xA9 ok\0\xFF", 10), false},
        {"overlong and surrogate forms are malformed", "", "caf\xC3\xA9 \xE0\x80\xAF \xED\xA0\x80 zz", false},
        {"empty", "ab\r\n", "", false},
    };
    for (const Case& c : cases) {
        const std::string expectedText = wholeTextReading(c.raw);
        const std::string expectedMerge = referenceMerge(c.existing, expectedText, c.ignoreProperNouns);
        const std::size_t lines = countLines(expectedText);
        for (const Reading reading : {Reading::FirstBlock, Reading::TwoPasses, Reading::OnePass}) {
            for (const std::size_t blockSize : {1u, 2u, 3u, 5u, 8u}) {
                for (const std::size_t piece : {std::size_t{1}, SIZE_MAX}) {
                    SCOPED_TRACE(std::string(c.name) + ", " + readingName(reading) + ", blocks of " +
                                 std::to_string(blockSize) + (piece == 1 ? ", read a byte at a time" : ""));
                    MergeText text = openText(c.raw, reading, blockSize, piece);
                    std::string read;
                    ASSERT_TRUE(readMergeText(text, read));
                    EXPECT_EQ(read, expectedText);

                    text = openText(c.raw, reading, blockSize, piece);
                    // Lines are known in advance unless a one-pass source runs past its first block.
                    const bool known = reading != Reading::OnePass || textUpToNul(c.raw).size() < blockSize;
                    EXPECT_EQ(text.lineCount(), known ? std::optional<std::size_t>(lines) : std::nullopt);
                    std::vector<std::pair<std::size_t, std::size_t>> calls;
                    auto progress = [&](std::size_t index, std::size_t count) { calls.emplace_back(index, count); };
                    EXPECT_EQ(mergeWords(c.existing, text, MergeOptions{c.ignoreProperNouns}, progress), expectedMerge);
                    // A full read leaves no error behind.
                    EXPECT_TRUE(text.readResult());
                    std::vector<std::pair<std::size_t, std::size_t>> expectedCalls;
                    for (std::size_t i = 0; i < lines; ++i)
                        expectedCalls.emplace_back(i, known ? lines : 0);
                    EXPECT_EQ(calls, expectedCalls);
                }
            }
        }
    }
}

TEST_F(MergeTest, LongRunsOfCombiningMarksComposeTheirLetterAsTheWholeTextDoes)
{
    auto repeat = [](const std::string& unit, int times) {
        std::string out;
        for (int i = 0; i < times; ++i)
            out += unit;
        return out;
    };
    const std::string acute = "\xCC\x81";       // U+0301, class 230
    const std::string cedilla = "\xCC\xA7";     // U+0327, class 202: sorted before the acutes
    const std::string oriyaAa = "\xE0\xAC\xBE"; // U+0B3E, class 0, combines backwards
    struct Case {
        const char* name;
        std::string raw;
    };
    const Case cases[] = {
        {"the first acute composes", "abe" + repeat(acute, 6000) + "cd"},
        {"a late cedilla composes first, and the acute then makes a letter Windows-1252 lacks",
         "abc" + repeat(acute, 6000) + cedilla + "de"},
        {"a late cedilla composes first, and no acute can follow", "abe" + repeat(acute, 6000) + cedilla + "de"},
        {"marks at the very start", repeat(acute, 6000) + "word"},
        {"a character of class 0 that does not compose", "abe" + acute + repeat(oriyaAa, 3000) + "cd xy"},
    };
    // The expected result comes from the whole text, so composing must not depend on where the
    // 1000-byte blocks cut the runs of marks.
    for (const Case& c : cases) {
        const std::string expected = referenceMerge("", wholeTextReading(c.raw), false);
        for (const Reading reading : {Reading::FirstBlock, Reading::TwoPasses, Reading::OnePass}) {
            SCOPED_TRACE(std::string(c.name) + ", " + readingName(reading));
            MergeText text = openText(c.raw, reading, 1000);
            EXPECT_EQ(mergeWords("", text, {}), expected);
        }
    }
}

TEST_F(MergeTest, AReadErrorPartWayIsReportedAndGivesNoResult)
{
    std::string raw;
    // Builds about 16890 bytes ("word0 " through "word1999 "), so the failure at 5000 bytes falls
    // well inside the text.
    for (int i = 0; i < 2000; ++i)
        raw += "word" + std::to_string(i) + " ";
    for (const bool rewindable : {true, false}) {
        SCOPED_TRACE(rewindable ? "two passes" : "one pass");
        auto reader = std::make_unique<FakeReader>(raw, rewindable, 100);
        reader->failAfter(5000, rewindable ? 2 : 1); // during the merge's own reading
        MergeText text;
        ASSERT_TRUE(text.open(std::move(reader), 1024));
        // A merge whose read fails returns no text at all, not a partial list, and the error stays
        // in readResult.
        EXPECT_EQ(mergeWords("ab\r\n", text, {}), "");
        EXPECT_EQ(text.readResult().error, EIO);
    }
    // A failure in the first pass comes back from opening.
    auto reader = std::make_unique<FakeReader>(raw, true, 100);
    reader->failAfter(5000);
    MergeText text;
    EXPECT_EQ(text.open(std::move(reader), 1024).error, EIO);
}

// An endless text of words that never repeat: word1 word2 word3...
std::function<void(std::string&)> endlessNewWords()
{
    // The counter is shared, so every copy of the function keeps counting from where the last one
    // stopped. n is written in base 26, least significant first, and each number gives its own
    // word: 1 gives "wb", 26 gives "wab", 27 gives "wbb".
    auto next = std::make_shared<std::uint64_t>(0);
    return [next](std::string& out) {
        for (int i = 0; i < 1000; ++i) {
            std::uint64_t n = ++*next;
            out += "w";
            for (; n > 0; n /= 26)
                out += static_cast<char>('a' + n % 26);
            out += ' ';
        }
    };
}

TEST_F(MergeTest, AnEndlessSourceStopsOnceTheResultCannotBeStored)
{
    struct Case {
        const char* name;
        std::function<void(std::string&)> more;
    };
    const Case cases[] = {
        {"ever new words", endlessNewWords()},
        {"one endless word", [](std::string& out) { out.assign(4096, 'a'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A pipe that yields "start " and then endless text, read in blocks of 4096.
        auto reader = std::make_unique<FakeReader>("start ", false);
        reader->repeatForEver(c.more);
        const FakeReader* fake = reader.get();
        MergeText text;
        ASSERT_TRUE(text.open(std::move(reader), 4096));
        const std::string merged = mergeWords("ab\r\n", text, {});
        EXPECT_TRUE(text.readResult());
        // The merge stops with a result too long to pack instead of reading for ever.
        EXPECT_EQ(checkPackable(merged), PackStatus::TooLong);
        // It stopped soon after the longest storable text or word.
        EXPECT_LT(fake->position(), 2 * kMaxMergeWordLength);
        // What was read is gone: the source cannot be merged again.
        EXPECT_EQ(mergeWords("ab\r\n", text, {}), "");
        // A one-pass source cannot be rewound for a second merge, so the second merge fails with
        // ESPIPE.
        EXPECT_EQ(text.readResult().error, ESPIPE);
    }
}

TEST_F(MergeTest, AWordTooLongToStoreEndsTheMergeUnlessTheFilterDropsIt)
{
    // The word is kMaxMergeWordLength + 3 bytes long and begins with a capital.
    const std::string raw = "Abc" + std::string(kMaxMergeWordLength, 'a') + " word";
    for (const Reading reading : {Reading::TwoPasses, Reading::OnePass}) {
        SCOPED_TRACE(readingName(reading));
        MergeText text = openText(raw, reading, 64 * 1024);
        EXPECT_EQ(checkPackable(mergeWords("ab\r\n", text, {})), PackStatus::TooLong);
        text = openText(raw, reading, 64 * 1024);
        // With the filter, the capital drops the long word before its length matters, so "word" is
        // still added.
        EXPECT_EQ(mergeWords("ab\r\n", text, MergeOptions{true}), "ab\r\nword\r\n");
    }
}

// Words without a line break, far beyond 2 GiB, long ones so that the
// test stays quick: "alphabetagamma... zetaetatheta... munuxiomicron... ".
const char* const kLongWords[] = {"alphabetagammadeltaepsilon", "zetaetathetaiotakappalambda",
                                  "munuxiomicronpirhosigmatau"};

// Yields one endless line of the three words, repeated with spaces and never broken, then "omega",
// then end-of-text reads of 0 bytes.
class LongLineReader : public SourceReader {
public:
    // At least `length` bytes of the words, then "omega".
    explicit LongLineReader(std::uint64_t length)
    {
        for (int i = 0; i < 1024; ++i)
            m_pattern += std::string(kLongWords[i % 3]) + " ";
        // Rounded up to whole patterns, always past `length`: for example, a pattern of 100 bytes
        // and a length of 250 gives 300.
        m_wordsLength = (length / m_pattern.size() + 1) * m_pattern.size();
    }

    IoResult read(char* buffer, std::size_t size, std::size_t& got) override
    {
        static constexpr std::string_view kLast = "omega";
        got = 0;
        if (m_position >= m_wordsLength) {
            const std::uint64_t at = m_position - m_wordsLength;
            if (at < kLast.size()) {
                got = std::min(size, kLast.size() - static_cast<std::size_t>(at));
                std::memcpy(buffer, kLast.data() + at, got);
            }
        } else {
            // The position modulo the pattern size picks the place in the repeating pattern, so
            // the pattern is never built at full length.
            const auto offset = static_cast<std::size_t>(m_position % m_pattern.size());
            got = std::min(size, m_pattern.size() - offset);
            std::memcpy(buffer, m_pattern.data() + offset, got);
        }
        m_position += got;
        return {};
    }

    bool canRewind() const override { return true; }

    IoResult rewind() override
    {
        m_position = 0;
        return {};
    }

private:
    std::string m_pattern;
    std::uint64_t m_wordsLength = 0;
    std::uint64_t m_position = 0;
};

TEST_F(MergeTest, ALineLongerThan2GiBIsCutIntoItsWords)
{
    MergeText text;
    // Reads 2^31 bytes and more; with no line break they form a single line.
    ASSERT_TRUE(text.open(std::make_unique<LongLineReader>(std::uint64_t{1} << 31)));
    EXPECT_EQ(text.lineCount(), std::optional<std::size_t>(1));
    // Each word is taken once, lowered and sorted: the existing "zeta" comes before "zetaeta…",
    // and "omega" sorts between the "mu…" word and "zeta".
    EXPECT_EQ(mergeWords("zeta\r\n", text, {}),
              wordList({kLongWords[0], kLongWords[2], "omega", "zeta", kLongWords[1]}));
}

// ---- candidates ----

TEST_P(MergeDifferentialTest, CandidatesAreTheWordsTheMergeAddsCountedAndOrdered)
{
    const std::vector<std::string> stems = differentialStems();
    const std::vector<std::string> separators = {" ", ",", "-", "\r\n", "3", "'", "\x85"};
    std::mt19937 rng(54321);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    auto variant = [&]() {
        std::string word = stems[pick(stems.size())];
        const std::size_t mode = pick(3);
        for (std::size_t i = 0; i < word.size(); ++i)
            if (mode == 1 || (mode == 2 && i == 0))
                word[i] = static_cast<char>(upperByte(static_cast<unsigned char>(word[i])));
        return word;
    };

    for (int round = 0; round < 100; ++round) {
        std::string existing;
        for (std::size_t i = pick(15); i > 0; --i)
            existing += variant() + "\r\n";
        std::string source;
        for (std::size_t i = pick(80); i > 0; --i)
            source += variant() + separators[pick(separators.size())];
        for (bool filter : {false, true}) {
            SCOPED_TRACE("round " + std::to_string(round) + (filter ? " filtered" : ""));
            const std::vector<MergeCandidate> candidates = mergeCandidates(existing, source, MergeOptions{filter});

            // The merge's result is the existing lemmata and the candidates, nothing else.
            std::vector<std::string> words;
            for (const MergeCandidate& c : candidates)
                words.push_back(c.word);
            const std::string merged = mergeWords(existing, source, MergeOptions{filter});
            // Merging the existing lemmata with the candidate words and an empty source must give
            // the merge's result, so the candidates are exactly what the merge adds.
            ASSERT_EQ(merged, referenceMerge(existing + wordList(words), "", false));

            // Each source word counts for the candidate it joins, if any.
            for (const MergeCandidate& c : candidates) {
                std::size_t count = 0;
                for (const std::string& word : referenceSourceWords(source, filter))
                    count += AnsiCompareText(word, c.word) == 0;
                EXPECT_EQ(c.count, count) << c.word;
            }
            // Most frequent first, then in collation order.
            for (std::size_t i = 1; i < candidates.size(); ++i) {
                const MergeCandidate& a = candidates[i - 1];
                const MergeCandidate& b = candidates[i];
                EXPECT_TRUE(a.count > b.count || (a.count == b.count && AnsiCompareText(a.word, b.word) < 0))
                    << a.word << " before " << b.word;
            }

            // The same when read in small blocks, as a file and as a pipe.
            for (const Reading reading : {Reading::TwoPasses, Reading::OnePass}) {
                // Blocks of 1 to 5 bytes, chosen by the round.
                MergeText text = openText(source, reading, 1 + static_cast<std::size_t>(round % 5));
                ASSERT_EQ(mergeCandidates(existing, text, MergeOptions{filter}), candidates) << readingName(reading);
            }
        }
    }
}

TEST_F(MergeTest, CandidatesCountTheSourceWordsThatBecomeEachOne)
{
    const std::string source = cp("The cat, the CAT; cat dog Dog bird ant a \u00C9t\u00E9 \u00E9t\u00E9 x");
    struct Case {
        const char* name;
        std::string existing;
        bool ignoreProperNouns;
        std::vector<MergeCandidate> expected;
    };
    // With no filter, "cat" gets 3 (cat, CAT, cat), and "a" and "x" are too short. With the
    // filter, "The", "Dog" and "Été" drop out, so each of these words counts once. Ties are in
    // collation order, été between dog and the.
    const Case cases[] = {
        {"all words",
         "",
         false,
         {{"cat", 3}, {"dog", 2}, {cp("\u00E9t\u00E9"), 2}, {"the", 2}, {"ant", 1}, {"bird", 1}}},
        {"present lemmata are no candidates",
         "Dog\r\nthe\r\n",
         false,
         {{"cat", 3}, {cp("\u00E9t\u00E9"), 2}, {"ant", 1}, {"bird", 1}}},
        {"proper nouns dropped",
         "",
         true,
         {{"cat", 2}, {"ant", 1}, {"bird", 1}, {"dog", 1}, {cp("\u00E9t\u00E9"), 1}, {"the", 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mergeCandidates(c.existing, source, MergeOptions{c.ignoreProperNouns}), c.expected) << c.name;
}

TEST_F(MergeTest, CandidatesReadTheWholeSourceAndLeaveOutWordsNoDictionaryCanStore)
{
    // More new words than a dictionary holds (the merge stops early), a word
    // too long to store, then a word met twice.
    std::string raw;
    std::size_t distinct = 0;
    // Distinct words are added until the text passes kMaxTextLength bytes, which is more than a
    // dictionary can store.
    for (; raw.size() <= kMaxTextLength; ++distinct) {
        raw += 'w';
        for (std::size_t n = distinct + 1; n > 0; n /= 26)
            raw += static_cast<char>('a' + n % 26);
        raw += ' ';
    }
    // A word one byte too long to store, then "zebra" twice.
    raw += std::string(kMaxMergeWordLength + 1, 'q') + " zebra zebra";
    for (const Reading reading : {Reading::TwoPasses, Reading::OnePass}) {
        SCOPED_TRACE(readingName(reading));
        MergeText text = openText(raw, reading, 64 * 1024);
        EXPECT_EQ(checkPackable(mergeWords("", text, {})), PackStatus::TooLong);
        text = openText(raw, reading, 64 * 1024);
        const std::vector<MergeCandidate> candidates = mergeCandidates("", text, {});
        EXPECT_TRUE(text.readResult());
        // Every distinct word is a candidate with a count of 1, plus "zebra"; the overlong q word
        // is left out even though the whole source is read.
        ASSERT_EQ(candidates.size(), distinct + 1);
        // "zebra" is the only word met twice, so it ranks first.
        EXPECT_EQ(candidates.front(), (MergeCandidate{"zebra", 2}));
    }
}

} // namespace
} // namespace lexido
