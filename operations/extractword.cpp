#include "operations/extractword.h"

#include <array>

namespace lexido {

// The accented letters of Windows-1252 that count as word characters, then the
// apostrophe. The order is the stored one: 0xF8 stands between 0xF1 and 0xF2.
constexpr char ExtraWordChars[] = "\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF"
                                  "\xD1\xD2\xD3\xD4\xD5\xD6"
                                  "\xD9\xDA\xDB\xDC\xDD"
                                  "\xDF"
                                  "\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF"
                                  "\xF0\xF1\xF8\xF2\xF3\xF4\xF5\xF6"
                                  "\xF9\xFA\xFB\xFC\xFD"
                                  "\xFF"
                                  "'";

namespace {

// Membership of every byte value, built once from the letters above.
constexpr std::array<bool, 256> makeWordCharTable()
{
    std::array<bool, 256> table{};
    for (int c = 'A'; c <= 'Z'; ++c)
        table[static_cast<std::size_t>(c)] = true;
    for (int c = 'a'; c <= 'z'; ++c)
        table[static_cast<std::size_t>(c)] = true;
    for (const char* p = ExtraWordChars; *p; ++p)
        table[static_cast<unsigned char>(*p)] = true;
    return table;
}

constexpr std::array<bool, 256> kWordChar = makeWordCharTable();

} // namespace

bool isWordChar(unsigned char byte)
{
    return kWordChar[byte];
}

std::string_view extractWordView(const char* text, std::int32_t start, std::int32_t end, std::int32_t& wordStart,
                                 std::int32_t& stopPos)
{
    // 64-bit positions: end may be the largest 32-bit value.
    const std::int64_t last = end;
    std::int64_t p = start;
    while (p <= last && !kWordChar[static_cast<unsigned char>(text[p])])
        ++p;
    if (p > last) {
        // No word: the scan stopped past end, or at start when start > end.
        stopPos = static_cast<std::int32_t>(p - 1);
        return {};
    }
    const std::int64_t first = p;
    while (p <= last && kWordChar[static_cast<unsigned char>(text[p])])
        ++p;
    wordStart = static_cast<std::int32_t>(first);
    stopPos = static_cast<std::int32_t>(p - 1);
    return {text + first, static_cast<std::size_t>(p - first)};
}

std::string ExtractWord(const char* text, std::int32_t start, std::int32_t end, std::int32_t& wordStart,
                        std::int32_t& stopPos)
{
    return std::string(extractWordView(text, start, end, wordStart, stopPos));
}

} // namespace lexido
