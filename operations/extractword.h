#pragma once

// Cutting free text into words.
//
// A word character is A-Z, a-z or one of the bytes of ExtraWordChars (the
// accented letters of Windows-1252 that count as letters, and the apostrophe);
// every other byte separates words.

#include <cstdint>
#include <string>
#include <string_view>

namespace lexido {

// The extra word characters, NUL-terminated, in their stored order.
extern const char ExtraWordChars[];

bool isWordChar(unsigned char byte);

// Finds the first run of word characters in text[start..end] (0-based, end
// inclusive). wordStart receives the position of its first character and is
// left untouched when there is none; stopPos receives one less than the
// position at which the scan stopped (the word's last character when a
// separator ended it, `end` when the scan ran past end, start - 1 when start
// is greater than end). Every position from start to end must be readable.
std::string ExtractWord(const char* text, std::int32_t start, std::int32_t end, std::int32_t& wordStart,
                        std::int32_t& stopPos);

// The same without allocating: the word as a view into the text.
std::string_view extractWordView(const char* text, std::int32_t start, std::int32_t end, std::int32_t& wordStart,
                                 std::int32_t& stopPos);

} // namespace lexido
