/*
 * Converts between Windows-1252 bytes and Unicode through a 256-entry byte-to-code-point table and
 * its reverse map, both built once from ICU's converter on first use and shared by every function
 * here. Strict UTF-8 input is first checked for well-formedness, then NFC-normalised, then mapped
 * one code point at a time, stopping at the first one the reverse map lacks. The lossy conversion
 * follows the same path without the check and substitutes a replacement byte instead of stopping.
 * A missing converter or normaliser surfaces as std::runtime_error from the first call that needs
 * it.
 */
#include "base/cp1252.h"

#include <array>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include <unicode/normalizer2.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace lexido {
namespace {

struct Tables {
    std::array<char32_t, 256> toUnicode{};
    std::unordered_map<char32_t, unsigned char> fromUnicode;
};

// The byte-to-code-point table, read once from ICU's Windows-1252 converter.
const Tables& tables()
{
    // If the lambda throws, the static stays uninitialised and the next call tries again.
    static const Tables t = [] {
        Tables result;
        UErrorCode status = U_ZERO_ERROR;
        UConverter* conv = ucnv_open("windows-1252", &status);
        if (U_FAILURE(status))
            throw std::runtime_error("ICU has no windows-1252 converter");
        for (int b = 0; b < 256; ++b) {
            char in = static_cast<char>(b);
            UChar out[4];
            UErrorCode st = U_ZERO_ERROR;
            int32_t n = ucnv_toUChars(conv, out, 4, &in, 1, &st);
            char32_t cp = (U_SUCCESS(st) && n == 1) ? out[0] : 0xFFFD;
            // Undefined in the code page: the C1 control of the same number,
            // so that every byte survives a trip through Unicode.
            if (cp == 0xFFFD || cp == 0x1A)
                cp = static_cast<char32_t>(b);
            // Byte 0 always maps to U+0000, whatever the converter returned for it.
            if (b == 0)
                cp = 0;
            result.toUnicode[b] = cp;
        }
        ucnv_close(conv);
        // emplace keeps the first entry for a code point, so if two bytes ever shared one, the
        // lower byte would win.
        for (int b = 0; b < 256; ++b)
            result.fromUnicode.emplace(result.toUnicode[b], static_cast<unsigned char>(b));
        return result;
    }();
    return t;
}

const icu::Normalizer2& nfc()
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || !n)
        throw std::runtime_error("ICU has no NFC normaliser");
    return *n;
}

icu::UnicodeString normalizedFromUtf8(std::string_view utf8)
{
    icu::UnicodeString s =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2& n = nfc();
    // Already-normalised text is returned as is. If normalisation fails, the un-normalised text is
    // used rather than nothing.
    if (n.isNormalized(s, status) && U_SUCCESS(status))
        return s;
    status = U_ZERO_ERROR;
    icu::UnicodeString out = n.normalize(s, status);
    return U_SUCCESS(status) ? out : s;
}

bool wellFormedUtf8(std::string_view text, bool* hasMultiByte)
{
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    bool multi = false;
    int32_t i = 0;
    while (i < length) {
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c;
        // U8_NEXT advances i past the sequence and gives a negative c for a malformed one.
        // hasMultiByte is written only when the whole text passes.
        U8_NEXT(s, i, length, c);
        if (c < 0)
            return false;
        multi = true;
    }
    if (hasMultiByte)
        *hasMultiByte = multi;
    return true;
}

} // namespace

char32_t cp1252ToCodePoint(unsigned char byte)
{
    return tables().toUnicode[byte];
}

int codePointToCp1252(char32_t cp)
{
    if (cp < 0x80)
        return static_cast<int>(cp);
    const auto& map = tables().fromUnicode;
    auto it = map.find(cp);
    return it == map.end() ? -1 : it->second;
}

std::string cp1252ToUtf8(std::string_view text)
{
    const auto& t = tables().toUnicode;
    std::string out;
    // One extra byte in eight is a guess for the two- and three-byte sequences; the string grows
    // further if needed.
    out.reserve(text.size() + text.size() / 8);
    for (unsigned char b : text) {
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            continue;
        }
        char32_t cp = t[b];
        // Table values are single UTF-16 units, so at most three bytes are needed. For example,
        // code point 0xE9 gives 0xC3 0xA9.
        if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::u16string cp1252ToUtf16(std::string_view text)
{
    const auto& t = tables().toUnicode;
    // Exactly one unit per byte, since every table entry fits in 16 bits.
    std::u16string out(text.size(), u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i] = static_cast<char16_t>(t[static_cast<unsigned char>(text[i])]);
    return out;
}

Cp1252Conversion utf8ToCp1252(std::string_view utf8)
{
    Cp1252Conversion result;
    if (!wellFormedUtf8(utf8, nullptr)) {
        result.invalidUtf8 = true;
        return result;
    }
    icu::UnicodeString s = normalizedFromUtf8(utf8);
    result.text.reserve(static_cast<std::size_t>(s.length()));
    for (int32_t i = 0; i < s.length();) {
        UChar32 c = s.char32At(i);
        int b = codePointToCp1252(static_cast<char32_t>(c));
        // NUL is refused even though byte 0 maps to it. An unpaired surrogate has no entry and is
        // refused too. Clearing the text keeps bytes only in successful results.
        if (b < 0 || c == 0) {
            result.offending = static_cast<char32_t>(c);
            result.text.clear();
            return result;
        }
        result.text.push_back(static_cast<char>(b));
        i += U16_LENGTH(c);
    }
    result.ok = true;
    return result;
}

std::string describeCp1252Failure(const Cp1252Conversion& failed)
{
    if (failed.invalidUtf8)
        return "The text is not valid UTF-8.";
    char code[16];
    // The format pads to at least four hex digits: 0x9 gives "U+0009" and 0x1F600 gives "U+1F600".
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(failed.offending));
    std::string shown;
    // C0 controls and DEL are shown by code only, not as a raw character.
    if (failed.offending >= 0x20 && failed.offending != 0x7F) {
        icu::UnicodeString one(static_cast<UChar32>(failed.offending));
        one.toUTF8String(shown);
        shown = "\"" + shown + "\" (" + code + ")";
    } else {
        shown = code;
    }
    return "The character " + shown + " cannot be stored in a dictionary: dictionaries hold Windows-1252 text only.";
}

bool isMultiByteUtf8(std::string_view text)
{
    bool multi = false;
    return wellFormedUtf8(text, &multi) && multi;
}

std::string utf8ToCp1252Lossy(std::string_view utf8, char replacement)
{
    // No well-formedness check is made here. NUL passes through as byte 0, unlike in the strict
    // conversion.
    icu::UnicodeString s = normalizedFromUtf8(utf8);
    std::string out;
    out.reserve(static_cast<std::size_t>(s.length()));
    const auto& map = tables().fromUnicode;
    for (int32_t i = 0; i < s.length();) {
        UChar32 c = s.char32At(i);
        i += U16_LENGTH(c);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        auto it = map.find(static_cast<char32_t>(c));
        out.push_back(it == map.end() ? replacement : static_cast<char>(it->second));
    }
    return out;
}

} // namespace lexido
