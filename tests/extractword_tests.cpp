/*
 * Tests ExtractWord and extractWordView, which find the next word in a byte buffer between a start
 * and an end position and report where the word begins and where scanning stopped. The tests also
 * pin the word-character table ExtraWordChars and isWordChar. The walk helper repeats calls across
 * a whole text, resuming one past each stop position, and expectCalls compares every field of each
 * call. Single-call cases hold both functions to the same expected results.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "operations/extractword.h"

namespace lexido {
namespace {

// One recorded call: the start it was given and the three results it produced.
struct Call {
    std::int32_t start;
    std::string word;
    std::int32_t wordStart; // -1: left untouched
    std::int32_t stopPos;
};

// Walks a whole text the way the merge does: end is the text's length, where
// the terminating NUL stands.
std::vector<Call> walk(const std::string& text)
{
    std::vector<Call> calls;
    const auto n = static_cast<std::int32_t>(text.size());
    std::int32_t h = 0;
    while (h < n) {
        std::int32_t wordStart = -1;
        // -99 is never a valid position, so a call that leaves stopPos unset is caught by the
        // comparison.
        std::int32_t stopPos = -99;
        // n is passed as end, so the scan may read text[n], the NUL that c_str guarantees.
        std::string word = ExtractWord(text.c_str(), h, n, wordStart, stopPos);
        calls.push_back({h, word, wordStart, stopPos});
        // The next call resumes one past the stop position. In the mixed-line test the first call
        // stops at 6, so the second starts at 7 and skips the two spaces itself, giving wordStart
        // 9.
        h = stopPos + 1;
    }
    return calls;
}

void expectCalls(const std::vector<Call>& actual, const std::vector<Call>& expected)
{
    // ASSERT rather than EXPECT, so a size mismatch ends the check before the loop indexes past
    // the shorter vector.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("call " + std::to_string(i));
        EXPECT_EQ(actual[i].start, expected[i].start);
        EXPECT_EQ(actual[i].word, expected[i].word);
        EXPECT_EQ(actual[i].wordStart, expected[i].wordStart);
        EXPECT_EQ(actual[i].stopPos, expected[i].stopPos);
    }
}

TEST(ExtractWord, WalkOfAMixedLineStopsWhereEachWordEnds)
{
    // "L'acqua  dell'isola è più-bella: 3x" with è = E8 and ù = F9.
    const std::string text = "L'acqua  dell'isola \xE8 pi\xF9-bella: 3x";
    ASSERT_EQ(text.size(), 35u);
    // The digit yields no word of its own: the last call starts at 31, passes over ':', the space
    // and '3', and returns "x" at 34.
    expectCalls(walk(text), {
                                {0, "L'acqua", 0, 6},
                                {7, "dell'isola", 9, 18},
                                {19, "\xE8", 20, 20},
                                {21, "pi\xF9", 22, 24},
                                {25, "bella", 26, 30},
                                {31, "x", 34, 34},
                            });
}

TEST(ExtractWord, SingleCalls)
{
    struct Case {
        const char* name;
        std::string text; // must hold every position from start to end
        std::int32_t start;
        std::int32_t end;
        std::string word;
        std::int32_t wordStart; // -1: left untouched
        std::int32_t stopPos;
    };
    // When start is past end the word is empty and stopPos is start minus one (start 10 gives 9).
    // When only separators lie before end, stopPos is end itself.
    const Case cases[] = {
        {"only separators", "  ", 0, 2, "", -1, 2},
        {"word filling the text", "ab", 0, 2, "ab", 0, 1},
        {"start after end reads nothing", "ab", 3, 2, "", -1, 2},
        {"start far after end", "", 10, 4, "", -1, 9},
        {"word cut at end inside the text", "abcdef", 1, 3, "bcd", 1, 3},
        {"separator at end ends the word", "ab cd", 0, 2, "ab", 0, 1},
        {"word after separators", "--word--", 0, 7, "word", 2, 5},
        {"start inside a word", "hello world", 2, 10, "llo", 2, 4},
        {"elision at the end", "l' ", 0, 2, "l'", 0, 1},
        {"apostrophe at the start", "'tis", 0, 4, "'tis", 0, 3},
        {"apostrophe inside", "dell'isola", 0, 10, "dell'isola", 0, 9},
        {"digit splits", "b2c", 0, 3, "b", 0, 0},
        {"digit before a word", "3x", 0, 2, "x", 1, 1},
        {"OE ligature 0x8C separates", "\x8Cuvre", 0, 5, "uvre", 1, 4},
        {"capital O slash separates", "\xD8re", 0, 3, "re", 1, 2},
        {"small o slash is a letter", "\xF8re", 0, 3, "\xF8re", 0, 2},
        {"AE then O slash", "\xC6\xD8\xC5", 0, 3, "\xC6", 0, 0},
        {"NUL separates", std::string("ab\0cd", 5), 0, 5, "ab", 0, 1},
        {"CR separates", "ab\rcd", 0, 5, "ab", 0, 1},
        {"LF separates", "ab\ncd", 0, 5, "ab", 0, 1},
        {"hyphen separates", "co-op", 0, 5, "co", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string buffer = c.text;
        // Pads with NULs to at least end+1 bytes so the byte at end is readable. For "start far
        // after end" the empty text becomes five NULs, and std::max(c.end, 0) keeps a negative end
        // from wrapping in the size_t cast.
        buffer.resize(std::max<std::size_t>(buffer.size(), static_cast<std::size_t>(std::max(c.end, 0)) + 1), '\0');
        std::int32_t wordStart = -1;
        std::int32_t stopPos = -99;
        EXPECT_EQ(ExtractWord(buffer.data(), c.start, c.end, wordStart, stopPos), c.word);
        EXPECT_EQ(wordStart, c.wordStart);
        EXPECT_EQ(stopPos, c.stopPos);

        std::int32_t viewStart = -1;
        std::int32_t viewStop = -99;
        // The view variant runs on the same buffer and must agree with ExtractWord field for
        // field.
        EXPECT_EQ(extractWordView(buffer.data(), c.start, c.end, viewStart, viewStop), c.word);
        EXPECT_EQ(viewStart, c.wordStart);
        EXPECT_EQ(viewStop, c.stopPos);
    }
}

TEST(ExtractWord, WalksSplitWordsAtSeparators)
{
    struct Case {
        std::string text;
        std::vector<std::string> words; // non-empty words in order
    };
    const Case cases[] = {
        {"\xC6\xD8\xC5", {"\xC6", "\xC5"}},
        {"\xF8re \xD8re", {"\xF8re", "re"}},
        {"b2c 3x", {"b", "c", "x"}},
        {"\x8Cuvre \x9C", {"uvre"}},
        {"l'acqua 'tis dell'isola l'", {"l'acqua", "'tis", "dell'isola", "l'"}},
        {"\xDE\xFE\xD7\xF7\xD0\xF0", {"\xF0"}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> words;
        for (const Call& call : walk(c.text)) {
            // Calls that only passed over separators return empty words and are dropped, so just
            // the words found are compared. The empty text makes no calls at all.
            if (!call.word.empty())
                words.push_back(call.word);
        }
        EXPECT_EQ(words, c.words);
    }
}

TEST(ExtractWord, ViewPointsIntoTheText)
{
    const char text[] = "  word ";
    std::int32_t wordStart = 0;
    std::int32_t stopPos = 0;
    std::string_view word = extractWordView(text, 0, 7, wordStart, stopPos);
    // Comparing pointers shows the view is into text, two bytes in after the spaces, rather than
    // into a separate buffer.
    EXPECT_EQ(word.data(), text + 2);
    EXPECT_EQ(word, "word");
}

TEST(WordChars, ExtraCharsAreTheAccentedLettersThenTheApostrophe)
{
    const std::string expected = "\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF"
                                 "\xD1\xD2\xD3\xD4\xD5\xD6"
                                 "\xD9\xDA\xDB\xDC\xDD"
                                 "\xDF"
                                 "\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF"
                                 "\xF0\xF1\xF8\xF2\xF3\xF4\xF5\xF6"
                                 "\xF9\xFA\xFB\xFC\xFD"
                                 "\xFF"
                                 "'";
    // strlen stops at the first NUL, so a count of 59 also shows the table has no NUL before its
    // end. The string comparison then pins the order, including \xF8 between \xF1 and \xF2.
    EXPECT_EQ(std::strlen(ExtraWordChars), 59u);
    EXPECT_EQ(std::string(ExtraWordChars), expected);
}

TEST(WordChars, EveryByteValueIsClassified)
{
    struct Range {
        int first;
        int last;
    };
    const Range letters[] = {{'A', 'Z'},   {'a', 'z'},   {0xC0, 0xCF}, {0xD1, 0xD6}, {0xD9, 0xDD},
                             {0xDF, 0xF6}, {0xF8, 0xFD}, {0xFF, 0xFF}, {'\'', '\''}};
    // Each of the 256 byte values is checked against the union of the ranges, with the apostrophe
    // as a one-byte range.
    for (int b = 0; b < 256; ++b) {
        bool expected = false;
        for (const Range& r : letters)
            expected = expected || (b >= r.first && b <= r.last);
        EXPECT_EQ(isWordChar(static_cast<unsigned char>(b)), expected) << "byte " << b;
    }
}

} // namespace
} // namespace lexido
