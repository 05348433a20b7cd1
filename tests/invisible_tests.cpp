// The characters that are never part of a word: the one definition that typed,
// given, imported and stored lemmata are all judged by.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <unicode/unistr.h>

#include "base/invisible.h"
#include "base/textcodec.h"

using namespace lexido;

// Covers C0 and C1 controls, the soft hyphen, zero-width and direction marks, the byte order mark
// and a tag character as invisible, against letters, spaces, the no-break space, a combining
// accent, a hyphen and an emoji as visible.
TEST(Invisible, ControlAndFormatCharactersAreInvisibleLettersAndSpacesAreNot)
{
    struct Case {
        char32_t cp;
        bool invisible;
    };
    const Case cases[] = {
        {0x0000, true},  {0x0009, true},  {0x001F, true},  {0x007F, true},   {0x0080, true},  {0x0081, true},
        {0x008D, true},  {0x008F, true},  {0x0090, true},  {0x009D, true},   {0x009F, true},  {0x00AD, true},
        {0x200B, true},  {0x200C, true},  {0x200D, true},  {0x200E, true},   {0x200F, true},  {0x2060, true},
        {0xFEFF, true},  {0x061C, true},  {0x202E, true},  {0x2066, true},   {0xE0001, true}, {U'a', false},
        {U' ', false},   {U'~', false},   {0x00A0, false}, {0x00A1, false},  {0x00E9, false}, {0x20AC, false},
        {0x0301, false}, {0x3000, false}, {0x2010, false}, {0x1F600, false},
    };
    for (const Case& c : cases) {
        // The name gives the code as "U+XXXX", so a failure shows which character it was.
        SCOPED_TRACE(codePointName(c.cp));
        EXPECT_EQ(isInvisibleCharacter(c.cp), c.invisible);
    }
}

TEST(Invisible, TheWindows1252BytesThatAreNeverPartOfAWord)
{
    // The C0 controls, DEL, the five bytes the code page leaves undefined and
    // the soft hyphen; the no-break space only at an end.
    std::set<int> expected = {0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D, 0xAD};
    for (int b = 0x00; b <= 0x1F; ++b)
        expected.insert(b);
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        // The byte sits between two letters, so the no-break space (0xA0), which counts as
        // invisible only at an end, must not be found here.
        const std::string inside = std::string("a") + static_cast<char>(b) + "b";
        const std::optional<InvisibleCharacter> found = findInvisibleCp1252(inside);
        EXPECT_EQ(found.has_value(), expected.count(b) == 1);
        if (found) {
            // One Windows-1252 byte is one character, found at its own position; its code point is
            // what that byte decodes to, e.g. 0x81 gives U+0081.
            EXPECT_EQ(found->offset, 1u);
            EXPECT_EQ(found->length, 1u);
            EXPECT_EQ(found->codePoint, cp1252ToCodePoint(static_cast<unsigned char>(b)));
        }
    }
}

// Offsets count UTF-8 bytes. For example, the zero-width space after "café" lies at 5: three bytes
// for "caf" and two for é. Malformed bytes are passed over, so in the case with \xFF \xC3 ( the
// soft hyphen starts at 3.
TEST(Invisible, SearchFindsTheFirstInvisibleCharacterOfAWordInEitherEncoding)
{
    struct Case {
        const char* name;
        std::string utf8;
        std::optional<std::size_t> offset; // in the UTF-8 word
        char32_t codePoint;
    };
    const Case cases[] = {
        {"plain word", "naive", std::nullopt, 0},
        {"accented word", "na\xC3\xAFve", std::nullopt, 0},
        {"soft hyphen", "na\xC2\xADive", 2, 0x00AD},
        {"no-break space inside", "a\xC2\xA0priori", std::nullopt, 0},
        {"two no-break spaces inside", "a\xC2\xA0\xC2\xA0z", std::nullopt, 0},
        {"no-break space first", "\xC2\xA0word", 0, 0x00A0},
        {"no-break space last", "word\xC2\xA0", 4, 0x00A0},
        {"no-break spaces last", "word\xC2\xA0\xC2\xA0", 4, 0x00A0},
        {"no-break space alone", "\xC2\xA0", 0, 0x00A0},
        {"C1 control from an undefined Windows-1252 byte", "x\xC2\x81y", 1, 0x0081},
        {"tab", "a\tb", 1, 0x0009},
        {"zero-width space", "caf\xC3\xA9\xE2\x80\x8B", 5, 0x200B},
        {"left-to-right mark",
         "\xE2\x80\x8E"
         "bidi",
         0, 0x200E},
        {"word joiner", "x\xE2\x81\xA0y", 1, 0x2060},
        {"byte order mark", "\xEF\xBB\xBFword", 0, 0xFEFF},
        {"malformed bytes passed over", "\xFF\xC3(\xC2\xAD", 3, 0x00AD},
        {"malformed bytes only", "\xFF\xC3", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<InvisibleCharacter> found = findInvisible(c.utf8);
        ASSERT_EQ(found.has_value(), c.offset.has_value());
        if (found) {
            EXPECT_EQ(found->offset, *c.offset);
            EXPECT_EQ(found->codePoint, c.codePoint);
            std::string encoded;
            // Re-encodes the expected character and compares it with the span that was found, so
            // `length` must cover every byte of it: 2 for U+00AD, 3 for U+200B.
            icu::UnicodeString(static_cast<UChar32>(c.codePoint)).toUTF8String(encoded);
            EXPECT_EQ(c.utf8.substr(found->offset, found->length), encoded);
        }
        // The same word stored in Windows-1252 gives the same character.
        const Cp1252Conversion stored = utf8ToCp1252(c.utf8);
        // Words that do not convert to Windows-1252 are skipped for the stored check.
        if (!stored.ok)
            continue;
        const std::optional<InvisibleCharacter> foundStored = findInvisibleCp1252(stored.text);
        // A search that finds nothing yields 0, which matches the code point given in the cases
        // with no invisible character.
        EXPECT_EQ(foundStored ? foundStored->codePoint : 0, c.codePoint);
    }
}

TEST(Invisible, SearchGoesOnFromWhereTheLastOneEndedAndMaskShowsEachOne)
{
    const std::string word = "\xC2\xA0na\xC2\xADi\xE2\x80\x8Bve\xC2\xA0";
    std::vector<char32_t> found;
    // Each search starts just past the previous find; the no-break spaces count only at the two
    // ends, so the list holds four characters.
    for (auto one = findInvisible(word); one; one = findInvisible(word, one->offset + one->length))
        found.push_back(one->codePoint);
    EXPECT_EQ(found, (std::vector<char32_t>{0x00A0, 0x00AD, 0x200B, 0x00A0}));

    struct Case {
        std::string utf8;
        std::string shown;
    };
    // By default each invisible character becomes '?'; the no-break space inside a word stays, and
    // the escape byte is masked while the "[31m" after it is kept.
    const Case cases[] = {
        {word, "?na?i?ve?"},
        {"a\xC2\xA0priori", "a\xC2\xA0priori"},
        {"\x1B[31mred", "?[31mred"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(maskInvisible(c.utf8), c.shown) << c.utf8;
    // The second argument replaces the default "?" mark.
    EXPECT_EQ(maskInvisible("na\xC2\xADve", "<>"), "na<>ve");
}

TEST(Invisible, CharactersAreNamedByTheirCode)
{
    EXPECT_EQ(codePointName(0x00AD), "U+00AD");
    EXPECT_EQ(codePointName(0x0009), "U+0009");
    EXPECT_EQ(codePointName(0xFEFF), "U+FEFF");
    // Codes above U+FFFF take five hex digits; the others are padded to four.
    EXPECT_EQ(codePointName(0xE0001), "U+E0001");
}
