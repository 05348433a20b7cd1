// Lines of a text, Windows-1252 conversions and the locale text operations.

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "base/fileio.h"
#include "base/lines.h"
#include "base/localetext.h"
#include "base/textcodec.h"

using namespace lexido;

namespace {

// Restores the root collation when a test that changed it ends.
struct RootCollationAfter {
    // Runs even when an ASSERT ends the test early, so later tests see the root collation.
    ~RootCollationAfter() { setCollationLocale(""); }
};

int sign(int v)
{
    // Reduces a comparison result to -1, 0 or 1: -7 gives 0 - 1 = -1, since the comparisons
    // promise only the sign.
    return (v > 0) - (v < 0);
}

} // namespace

TEST(Lines, BreaksAtCrLfLoneCrAndLoneLf)
{
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // CR LF is one break, LF CR two; a trailing break adds no empty line; a NUL ends the text, so
    // "b\0c" stops after "b" and a leading NUL gives no lines.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {std::string("a\r\nb\0c\r\nd", 9), {"a", "b"}},
        {std::string("\0abc", 4), {}},
        {"last\r", {"last"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        for (auto line : splitLines(c.text))
            got.emplace_back(line);
        EXPECT_EQ(got, c.lines) << "text: " << c.text;
        // countLines must agree with the number of lines splitLines gives.
        EXPECT_EQ(countLines(c.text), c.lines.size());
    }
}

namespace {

// Texts with breaks and NULs in every position a chunk boundary can take,
// with their lines.
struct LinesCase {
    std::string text;
    std::vector<std::string> lines;
};

std::vector<LinesCase> chunkBoundaryCases()
{
    using namespace std::string_literals;
    return {
        {"", {}},
        {"a", {"a"}},
        {"\r", {""}},
        {"\n", {""}},
        {"\r\n", {""}},
        {"\n\r", {"", ""}},
        {"\r\r", {"", ""}},
        {"\n\n", {"", ""}},
        {"\r\n\r\n", {"", ""}},
        {"\n\r\n\r", {"", "", ""}},
        {"a\r\nb", {"a", "b"}},
        {"abc\r", {"abc"}},
        {"a\r\rb\n\nc", {"a", "", "b", "", "c"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"abc\r\ndef\r", {"abc", "def"}},
        {"longer line here\r\nand another\rand one more\n", {"longer line here", "and another", "and one more"}},
        {"\0"s, {}},
        {"abc\0"s, {"abc"}},
        {"x\0y\r\nz"s, {"x"}},
        {"ab\r\0\ncd"s, {"ab"}},
        {"ab\0\r\ncd"s, {"ab"}},
        {"a\r\n\0b\n"s, {"a"}},
        {"a\rb\0\0c"s, {"a", "b"}},
    };
}

// How the chunks are handed to the cutter.
enum class Feeding {
    StopWhenDone,       // no more chunks once feed says the text ended
    FeedEverything,     // every chunk, even after the text ended
    EmptyChunksBetween, // an empty chunk before and after each one
    LastChunkToFinish,  // the last chunk given to finish itself
};

// Feeds the text in chunks of `chunkSize`: "a\r\nb" in twos gives "a\r" and "\nb", and the cutter
// must hold the CR until it sees whether LF follows, or an extra empty line would appear.
std::vector<std::string> cutInChunks(std::string_view text, std::size_t chunkSize, Feeding feeding)
{
    std::vector<std::string> lines;
    auto onLine = [&](std::string_view line) { lines.emplace_back(line); };
    LineCutter cutter;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::string_view chunk = text.substr(pos, chunkSize);
        pos += chunk.size();
        // The final chunk goes to finish(chunk, onLine) instead of feed followed by finish.
        if (feeding == Feeding::LastChunkToFinish && pos == text.size()) {
            cutter.finish(chunk, onLine);
            return lines;
        }
        // Empty chunks must change nothing, above all a CR still waiting for its LF.
        if (feeding == Feeding::EmptyChunksBetween)
            cutter.feed(std::string_view(), onLine);
        const bool done = cutter.feed(chunk, onLine);
        if (feeding == Feeding::EmptyChunksBetween)
            cutter.feed(std::string_view(), onLine);
        // Only StopWhenDone stops; the other feedings keep going to show that feeding after the
        // end adds no lines.
        if (done && feeding == Feeding::StopWhenDone)
            break;
    }
    // Flushes the last line when the text ends without a break.
    cutter.finish(onLine);
    return lines;
}

} // namespace

TEST(Lines, EveryChunkSizeGivesTheLinesOfTheWholeText)
{
    for (const LinesCase& c : chunkBoundaryCases()) {
        SCOPED_TRACE("text " + testing::PrintToString(c.text));
        std::vector<std::string> whole;
        forEachLine(c.text, [&](std::string_view line) { whole.emplace_back(line); });
        EXPECT_EQ(whole, c.lines);
        // Sizes from 1 to one past the length cover every split point and a single chunk longer
        // than the text.
        for (std::size_t size = 1; size <= c.text.size() + 1; ++size) {
            for (Feeding feeding : {Feeding::StopWhenDone, Feeding::FeedEverything, Feeding::EmptyChunksBetween,
                                    Feeding::LastChunkToFinish}) {
                EXPECT_EQ(cutInChunks(c.text, size, feeding), c.lines)
                    << "chunks of " << size << ", feeding " << static_cast<int>(feeding);
            }
        }
    }
}

TEST(Lines, RandomTextsCutInRandomChunksGiveTheLinesOfTheWholeText)
{
    // Fixed seed, so a failing text is reproducible.
    std::mt19937 rng(7);
    const char alphabet[] = {'a', 'b', '\r', '\n', '\r', '\n', '\0'};
    for (int round = 0; round < 300; ++round) {
        std::string text(std::uniform_int_distribution<std::size_t>(0, 40)(rng), 'x');
        for (char& c : text)
            c = alphabet[std::uniform_int_distribution<std::size_t>(0, round % 4 == 0 ? 6 : 5)(rng)];
        const std::vector<std::string_view> whole = splitLines(text);
        std::vector<std::string> lines;
        LineCutter cutter;
        for (std::size_t pos = 0; pos < text.size();) {
            // A size of 0 gives empty chunks; a size past the end is clamped by substr.
            const std::size_t size = std::uniform_int_distribution<std::size_t>(0, 6)(rng);
            cutter.feed(std::string_view(text).substr(pos, size), [&](std::string_view l) { lines.emplace_back(l); });
            pos += size;
        }
        cutter.finish([&](std::string_view l) { lines.emplace_back(l); });
        ASSERT_EQ(lines, std::vector<std::string>(whole.begin(), whole.end())) << testing::PrintToString(text);
    }
}

TEST(Lines, CuttingStopsAtTheLineTheCallbackRefuses)
{
    const std::string text = "a\nbb\r\nccc\rdddd";
    const std::vector<std::string> all = {"a", "bb", "ccc", "dddd"};
    for (std::size_t refused = 0; refused < all.size(); ++refused) {
        for (std::size_t size = 1; size <= text.size(); ++size) {
            SCOPED_TRACE("refused " + std::to_string(refused) + ", chunks of " + std::to_string(size));
            std::vector<std::string> offered;
            auto onLine = [&](std::string_view line) {
                offered.emplace_back(line);
                return offered.size() <= refused;
            };
            LineCutter cutter;
            for (std::size_t pos = 0; pos < text.size(); pos += size) {
                if (cutter.feed(std::string_view(text).substr(pos, size), onLine)) {
                    break;
                }
            }
            // After a stop, neither finish nor finish with more text may offer another line.
            cutter.finish(onLine);
            cutter.finish("more\n", onLine);
            EXPECT_TRUE(cutter.stopped());
            EXPECT_EQ(offered, std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(refused) + 1));
        }
    }
    std::vector<std::string> walked;
    forEachLine(text, [&](std::string_view line) {
        walked.emplace_back(line);
        // forEachLine stops the same way, after offering the refused line "bb".
        return line != "bb";
    });
    EXPECT_EQ(walked, (std::vector<std::string>{"a", "bb"}));
}

TEST(Lines, LinesOfAWholeTextAreViewsIntoIt)
{
    // The Lemma list keeps its lines as offsets into the text it was given.
    const std::string text = "alpha\r\nbeta\rgamma\ndelta";
    std::vector<std::size_t> offsets;
    forEachLine(text, [&](std::string_view line) {
        EXPECT_GE(line.data(), text.data());
        EXPECT_LE(line.data() + line.size(), text.data() + text.size());
        offsets.push_back(static_cast<std::size_t>(line.data() - text.data()));
    });
    // "alpha\r\n" is 7 bytes, so beta starts at 7; "beta\r" adds 5 for 12; "gamma\n" adds 6 for
    // 18.
    EXPECT_EQ(offsets, (std::vector<std::size_t>{0, 7, 12, 18}));
}

TEST(Lines, WordListTextEndsEveryItemWithCrLf)
{
    std::string out;
    // An empty item still gets its CR LF.
    appendWordListText(out, std::vector<std::string>{"ab", "", "b"});
    EXPECT_EQ(out, "ab\r\n\r\nb\r\n");
    out.clear();
    appendWordListText(out, std::vector<std::string>{});
    // No items give no text at all.
    EXPECT_EQ(out, "");
}

TEST(Cp1252, EveryByteRoundTripsThroughUnicode)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const auto back = utf8ToCp1252(cp1252ToUtf8(all));
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.text, all);
    EXPECT_EQ(cp1252ToCodePoint(0x80), U'\u20AC');
    EXPECT_EQ(cp1252ToCodePoint(0x9F), U'\u0178');
    // Each of these undefined positions maps to the code point with the same number, which is how
    // the round trip keeps them.
    for (int undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(cp1252ToCodePoint(static_cast<unsigned char>(undefined)), static_cast<char32_t>(undefined));
    EXPECT_EQ(cp1252ToUtf16("\xE9"), u"\u00E9");
}

TEST(Cp1252, StrictConversionRefusesWhatTheCodePageCannotHold)
{
    struct Case {
        std::string utf8;
        bool ok;
        std::string cp1252;
    };
    const Case cases[] = {
        {"caf\xC3\xA9", true, "caf\xE9"},
        {"cafe\xCC\x81", true, "caf\xE9"},  // e + combining acute, composed first
        {"\xE2\x82\xAC", true, "\x80"},     // euro sign
        {"\xC5\x93uvre", true, "\x9Cuvre"}, // oe ligature
        {"\xD0\xB4\xD0\xB0", false, ""},    // Cyrillic
        {"\xE2\x80\x8B", false, ""},        // zero-width space
        {"ab\xFF", false, ""},              // not UTF-8
    };
    for (const auto& c : cases) {
        const auto r = utf8ToCp1252(c.utf8);
        EXPECT_EQ(r.ok, c.ok) << c.utf8;
        if (c.ok)
            EXPECT_EQ(r.text, c.cp1252);
        else
            EXPECT_FALSE(describeCp1252Failure(r).empty());
    }
    // `offending` holds the first code point the code page cannot hold, and the description names
    // it in U+ form.
    const auto cyr = utf8ToCp1252("x\xD0\xB4");
    EXPECT_EQ(cyr.offending, U'\u0434');
    EXPECT_NE(describeCp1252Failure(cyr).find("U+0434"), std::string::npos);
}

TEST(Cp1252, LossyConversionAndUtf8Detection)
{
    EXPECT_TRUE(isMultiByteUtf8("pi\xC3\xB9"));
    EXPECT_FALSE(isMultiByteUtf8("plain ascii"));
    // A high byte not followed by continuation bytes is not multibyte UTF-8.
    EXPECT_FALSE(isMultiByteUtf8("pi\xF9")); // Windows-1252 text
    // Characters the code page lacks each become the given ' ', while characters it has are
    // converted.
    EXPECT_EQ(utf8ToCp1252Lossy("a\xD0\xB4"
                                "b pi\xC3\xB9",
                                ' '),
              "a b pi\xF9");
}

TEST(LocaleText, CaseIgnoredAccentsSignificant)
{
    struct Case {
        std::string a;
        std::string b;
        int caseless; // sign of AnsiCompareText
    };
    const Case cases[] = {
        {"Roma", "roma", 0},     {"ROMA", "roma", 0},    {"pi\xF9", "piu", 1},
        {"apple", "banana", -1}, {"\xE9lan", "elan", 1}, {"zebra", "\xC9lan", 1},
        {"", "a", -1},           {"co-op", "coop", -1}, // punctuation counts, before letters
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sign(AnsiCompareText(c.a, c.b)), c.caseless) << c.a << " / " << c.b;
        // Both orders are checked, so swapping the arguments must flip the sign.
        EXPECT_EQ(sign(AnsiCompareText(c.b, c.a)), -c.caseless) << c.b << " / " << c.a;
    }
    // The finder's comparison tells case apart only where all else is equal.
    EXPECT_NE(AnsiCompareStr("Roma", "roma"), 0);
    // Case decides only last: "apple" sorts before "Banana" despite the capital.
    EXPECT_LT(AnsiCompareStr("apple", "Banana"), 0);
    EXPECT_EQ(AnsiCompareStr("roma", "roma"), 0);
}

TEST(LocaleText, SortKeysOrderAsTheComparison)
{
    const std::vector<std::string> words = {"apple", "Apple", "b",     "B\xE9", "be",      "\xE9t\xE9", "ete",     "z",
                                            "",      "'tis",  "co-op", "coop",  "\xC6sir", "aesir",     "\x8Auvre"};
    for (const auto& a : words) {
        for (const auto& b : words) {
            std::string ka;
            std::string kb;
            appendSortKey(a, ka);
            appendSortKey(b, kb);
            // A key ends in one NUL and holds no other, so comparing keys as bytes is well
            // defined.
            EXPECT_EQ(ka.back(), '\0');
            EXPECT_EQ(ka.find('\0'), ka.size() - 1);
            // Every pair, each word with itself included, must order by key as by AnsiCompareText.
            EXPECT_EQ(sign(ka.compare(kb)), sign(AnsiCompareText(a, b))) << a << " / " << b;
        }
    }
}

TEST(LocaleText, LocaleFromEnvironmentAndTailoredOrder)
{
    RootCollationAfter restore;
    struct Env {
        const char* lcAll;
        const char* lcCollate;
        const char* lang;
        std::string locale;
    };
    // LC_ALL "C" wins and gives the root; an empty LC_ALL is skipped so LC_COLLATE is used, with
    // codeset and modifier cut off ("de_DE.UTF-8@euro" to "de_DE"); POSIX also gives the root.
    const Env cases[] = {
        {nullptr, nullptr, nullptr, ""},
        {"C", "de_DE.UTF-8", "sv_SE", ""},
        {"", "de_DE.UTF-8@euro", "sv_SE", "de_DE"},
        {nullptr, nullptr, "sv_SE.UTF-8", "sv_SE"},
        {nullptr, nullptr, "POSIX", ""},
    };
    for (const auto& c : cases) {
        auto set = [](const char* name, const char* value) {
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        };
        set("LC_ALL", c.lcAll);
        set("LC_COLLATE", c.lcCollate);
        set("LANG", c.lang);
        EXPECT_EQ(collationLocaleFromEnvironment(), c.locale);
    }
    // Leaves the environment in a known state for the collation checks below.
    unsetenv("LC_ALL");
    unsetenv("LC_COLLATE");
    setenv("LANG", "C.UTF-8", 1);

    // Swedish sorts a-ring after z; the root collation beside a.
    ASSERT_TRUE(setCollationLocale("sv_SE"));
    EXPECT_GT(AnsiCompareText("\xE5ngest", "zebra"), 0);
    ASSERT_TRUE(setCollationLocale(""));
    EXPECT_LT(AnsiCompareText("\xE5ngest", "zebra"), 0);
}

TEST(LocaleText, LowerCaseOfTheCodePage)
{
    std::string upper;
    std::string expected;
    for (int b = 1; b < 256; ++b) {
        upper.push_back(static_cast<char>(b));
        int lower = b;
        // Traces the expected lower case: 'A' (0x41) plus 0x20 gives 0x61, and 0xC9 gives 0xE9 as
        // the last check also shows; 0xD7 is left out of that range.
        if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7))
            lower = b + 0x20;
        else if (b == 0x8A || b == 0x8C || b == 0x8E)
            lower = b + 0x10;
        else if (b == 0x9F)
            lower = 0xFF;
        expected.push_back(static_cast<char>(lower));
    }
    EXPECT_EQ(AnsiLowerCase(upper), expected);
    EXPECT_EQ(AnsiLowerCase("L'Acqua \xC9LAN"), "l'acqua \xE9lan");
}

TEST(FileIo, ReadWholeFileReportsTheSystemError)
{
    std::string out = "stale";
    const IoResult r = readWholeFile("/nonexistent/folder/file.txt", out);
    EXPECT_EQ(r.error, ENOENT);
    // The output is cleared on failure, so "stale" does not survive.
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(systemErrorText(ENOENT), "No such file or directory");
}

TEST(LocaleText, LetterShortcutAgreesWithTheCollatorInEveryLocale)
{
    // Texts of ASCII letters are compared without ICU where the locale leaves
    // those letters alone; the sort keys (always ICU's) must agree, also in
    // locales with contractions (cs "ch", da "aa", hu "cs") or moved letters
    // (lt "y", et "z", tr dotless i).
    RootCollationAfter restore;
    std::mt19937 rng(3);
    const char* pieces[] = {"a", "A", "aa", "ch", "CH", "cs", "y", "z", "i", "I", "s", "o", "'", "-", "\xE5", "\xE9"};
    std::vector<std::string> words;
    for (int i = 0; i < 400; ++i) {
        std::string w;
        // One to four pieces; the first comes from the first 12 entries, all letters, and later
        // ones may add punctuation or the two high bytes.
        const int parts = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < parts; ++k)
            w += pieces[rng() % (k == 0 ? 12 : std::size(pieces))];
        words.push_back(w);
    }
    for (const char* locale : {"", "en_US", "de_DE", "sv_SE", "da_DK", "cs_CZ", "hu_HU", "lt_LT", "et_EE", "tr_TR",
                               "es_ES", "cy_GB", "fr_CA"}) {
        // The locale must be available; RootCollationAfter puts the root back even if an ASSERT
        // stops the test.
        ASSERT_TRUE(setCollationLocale(locale)) << locale;
        std::vector<std::string> keys;
        for (const auto& w : words) {
            keys.emplace_back();
            appendSortKey(w, keys.back());
        }
        // Only pairs up to 39 apart are compared, about 15,000 per locale instead of all 79,800.
        for (std::size_t i = 0; i < words.size(); ++i)
            for (std::size_t j = i + 1; j < std::min(words.size(), i + 40); ++j)
                ASSERT_EQ(sign(AnsiCompareText(words[i], words[j])), sign(keys[i].compare(keys[j])))
                    << locale << ": " << words[i] << " / " << words[j];
    }
}
