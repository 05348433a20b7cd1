#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/cp1252.h"
#include "base/lines.h"
#include "base/localetext.h"
#include "operations/extractword.h"
#include "operations/merge.h"

namespace lexido {
namespace {

// Windows-1252 bytes of a UTF-8 literal.
std::string cp(const char* utf8)
{
    Cp1252Conversion converted = utf8ToCp1252(utf8);
    EXPECT_TRUE(converted.ok) << utf8;
    return converted.text;
}

// Word-list text of the given Windows-1252 items.
std::string wordList(const std::vector<std::string>& items)
{
    std::string out;
    appendWordListText(out, items);
    return out;
}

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
    const Case cases[] = {
        {"", 0},        {"a", 1},        {"a\r\n", 1},  {"a\r\nb", 2},
        {"a\rb\nc", 3}, {"\r\n\r\n", 2}, {"a\n\rb", 3}, {std::string("a\nb\0c\nd", 7), 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(countSourceLines(c.text), c.lines) << testing::PrintToString(c.text);
}

TEST_F(MergeTest, ProperNounFilterDropsWordsThatStartWithACapital)
{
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
    for (const Case& c : cases)
        EXPECT_EQ(mergeWords(c.existing, c.source, MergeOptions{c.ignoreProperNouns}), c.merged) << c.name;
}

TEST_F(MergeTest, DictionaryMergedIntoItselfAddsThePiecesOfItsLemmata)
{
    const std::string dictionary = "co-op\r\nmilk\r\nzebra\r\n";
    EXPECT_EQ(mergeWords(dictionary, dictionary, {}), "co\r\nco-op\r\nmilk\r\nop\r\nzebra\r\n");
}

TEST_F(MergeTest, Utf8SourceMergesLikeItsWindows1252Form)
{
    // "Café", "café" with a combining accent, "naïve", then an omega gluing two words.
    const std::string utf8 = "Caf\xC3\xA9 cafe\xCC\x81\nna\xC3\xAFve\xCE\xA9word";
    EXPECT_EQ(mergeWords("", prepareTextSource(utf8), {}), wordList({"caf\xE9", "na\xEFve", "word"}));

    const std::string latin1 = "Caf\xE9 caf\xE9\nna\xEFve word";
    EXPECT_EQ(mergeWords("", prepareTextSource(latin1), {}), wordList({"caf\xE9", "na\xEFve", "word"}));
}

TEST_F(MergeTest, ProgressIsReportedBeforeEachSourceLine)
{
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    auto progress = [&](std::size_t index, std::size_t count) { calls.emplace_back(index, count); };
    mergeWords("", "ab\ncd\r\n\r\nef", {}, progress);
    EXPECT_EQ(calls, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 4}, {1, 4}, {2, 4}, {3, 4}}));

    calls.clear();
    mergeWords("ab\r\n", "", {}, progress);
    EXPECT_TRUE(calls.empty());
}

// ---- differential check against a plain sorted insertion ----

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
    for (std::string_view lineView : splitLines(source)) {
        const std::string line(lineView); // NUL-terminated: position n is readable
        const auto n = static_cast<std::int32_t>(line.size());
        std::int32_t h = 0;
        while (h < n) {
            std::int32_t wordStart = 0;
            std::int32_t stopPos = 0;
            std::string word = ExtractWord(line.c_str(), h, n, wordStart, stopPos);
            h = stopPos + 1;
            if (word.size() <= 1)
                continue;
            const auto first = static_cast<unsigned char>(word[0]);
            if (ignoreProperNouns && ((first >= 'A' && first <= 'Z') || (first >= 0xC0 && first <= 0xDE)))
                continue;
            add(AnsiLowerCase(word));
        }
    }
    return wordList(list);
}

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

class MergeDifferentialTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { ASSERT_TRUE(setCollationLocale(GetParam())); }
    void TearDown() override { setCollationLocale(""); }
};

TEST_P(MergeDifferentialTest, MatchesSortedInsertionOverRandomWordMixes)
{
    const std::vector<std::string> stems = {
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
    const std::vector<std::string> separators = {" ", "  ", ",", "-", ".", "\r\n", "\n", "\r", "3", "\t", "'", "\x85"};

    std::mt19937 rng(12345);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    auto variant = [&]() {
        std::string word = stems[pick(stems.size())];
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
        for (bool filter : {false, true}) {
            SCOPED_TRACE("round " + std::to_string(round) + (filter ? " filtered" : ""));
            ASSERT_EQ(mergeWords(existing, source, MergeOptions{filter}), referenceMerge(existing, source, filter));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, MergeDifferentialTest, ::testing::Values("", "de_DE", "sv_SE", "fr_FR"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param[0] ? info.param : "root";
                             return name;
                         });

} // namespace
} // namespace lexido
