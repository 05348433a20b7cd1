#pragma once

// Windows-1252 is the code page of every lemma and every text the core handles.
// These conversions sit at the edges (terminal, GUI, UTF-8 sources). All 256
// byte values round-trip through Unicode: the five values that Windows-1252
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 controls
// U+0081, U+008D, U+008F, U+0090 and U+009D.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lexido {

// The Unicode code point of a Windows-1252 byte.
char32_t cp1252ToCodePoint(unsigned char byte);

// The Windows-1252 byte of a code point, or -1 when the code page has none.
int codePointToCp1252(char32_t cp);

// Windows-1252 bytes to UTF-8.
std::string cp1252ToUtf8(std::string_view text);

// Windows-1252 bytes to UTF-16.
std::u16string cp1252ToUtf16(std::string_view text);

// Result of a strict conversion into Windows-1252.
struct Cp1252Conversion {
    std::string text; // the converted bytes (valid only when ok)
    bool ok = false;
    char32_t offending = 0;   // the first character that has no Windows-1252 byte
    bool invalidUtf8 = false; // the input was not well-formed UTF-8
};

// UTF-8 to Windows-1252, refusing any character the code page cannot hold.
// The input is normalised to NFC first, so "e" + combining acute becomes 0xE9.
Cp1252Conversion utf8ToCp1252(std::string_view utf8);

// A sentence for the user about a failed strict conversion, in UTF-8.
std::string describeCp1252Failure(const Cp1252Conversion& failed);

// True when the bytes are well-formed UTF-8 that holds at least one multi-byte
// sequence (pure ASCII and malformed UTF-8 both give false).
bool isMultiByteUtf8(std::string_view text);

// UTF-8 (already checked well-formed) to Windows-1252 after NFC normalisation;
// every character the code page cannot hold becomes `replacement`.
std::string utf8ToCp1252Lossy(std::string_view utf8, char replacement);

} // namespace lexido
