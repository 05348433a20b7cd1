/*
 * Converts text between Windows-1252, UTF-8 and UTF-16 through byte tables read once from ICU's
 * windows-1252 converter, and reads and writes other encodings. tables() fills the
 * byte-to-code-point array and its inverse map on first use; the Windows-1252 helpers and the
 * precomputed UTF-8 table draw on them. Incoming UTF-8 is checked, normalized, then mapped back
 * one code point at a time, stopping at the first one with no byte. TextEncoding::named turns a
 * user's encoding name into a kind or an ICU converter name. LineDecoder decodes whole lines of
 * single-byte encodings, WideDecoder decodes UTF-16 and UTF-32 chunk by chunk, and encodeText
 * writes Windows-1252 text out in any of these.
 */
#include "base/textcodec.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include <unicode/normalizer2.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace lexido {

// ---- Windows-1252 ----

namespace {

// toUnicode is indexed by byte; fromUnicode is its inverse, code point to byte.
struct Tables {
    std::array<char32_t, 256> toUnicode{};
    std::unordered_map<char32_t, unsigned char> fromUnicode;
};

// The byte-to-code-point table, read once from ICU's Windows-1252 converter.
const Tables& tables()
{
    // The static is initialized once even with concurrent callers; if the converter is missing,
    // the throw leaves it uninitialized and the next call tries again.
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
            // Exactly one UTF-16 unit must come back for a byte; anything else counts as undefined
            // and falls into the fallback below.
            int32_t n = ucnv_toUChars(conv, out, 4, &in, 1, &st);
            char32_t cp = (U_SUCCESS(st) && n == 1) ? out[0] : 0xFFFD;
            // Undefined in the code page: the C1 control of the same number,
            // so that every byte survives a trip through Unicode.
            if (cp == 0xFFFD || cp == 0x1A)
                cp = static_cast<char32_t>(b);
            // Byte 0 is pinned to code point 0 whatever ICU returned for it.
            if (b == 0)
                cp = 0;
            result.toUnicode[b] = cp;
        }
        ucnv_close(conv);
        // emplace keeps the first entry, so if two bytes ever gave the same code point the lower
        // byte wins.
        for (int b = 0; b < 256; ++b)
            result.fromUnicode.emplace(result.toUnicode[b], static_cast<unsigned char>(b));
        return result;
    }();
    return t;
}

// Returns the UTF-16 text as normalized by nfcNormalizer(). The isNormalized check skips the copy
// for text that is already normalized, and a normalization failure falls back to the text as
// decoded.
icu::UnicodeString normalizedFromUtf8(std::string_view utf8)
{
    icu::UnicodeString s =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2& n = nfcNormalizer();
    if (n.isNormalized(s, status) && U_SUCCESS(status))
        return s;
    status = U_ZERO_ERROR;
    icu::UnicodeString out = n.normalize(s, status);
    return U_SUCCESS(status) ? out : s;
}

// ASCII bytes are skipped without decoding; U8_NEXT yields a negative value for any ill-formed
// sequence. hasMultiByte is written only when the whole text is well formed.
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

// ASCII is answered without the map; -1 means the code point has no byte, e.g. U+00E9 gives 0xE9
// but U+0100 gives -1.
int codePointToCp1252(char32_t cp)
{
    if (cp < 0x80)
        return static_cast<int>(cp);
    const auto& map = tables().fromUnicode;
    auto it = map.find(cp);
    return it == map.end() ? -1 : it->second;
}

const std::array<Utf8Sequence, 256>& cp1252Utf8Table()
{
    // toUnicode holds only 16-bit values, so three bytes always suffice. Byte 0xE9 (U+00E9)
    // becomes 0xC0|(0xE9>>6) = 0xC3 and 0x80|(0xE9&0x3F) = 0xA9.
    static const std::array<Utf8Sequence, 256> table = [] {
        std::array<Utf8Sequence, 256> result{};
        for (int b = 0; b < 256; ++b) {
            const char32_t cp = tables().toUnicode[static_cast<std::size_t>(b)];
            Utf8Sequence& s = result[static_cast<std::size_t>(b)];
            if (cp < 0x80) {
                s.bytes[0] = static_cast<char>(cp);
                s.length = 1;
            } else if (cp < 0x800) {
                s.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
                s.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
                s.length = 2;
            } else {
                s.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
                s.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                s.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
                s.length = 3;
            }
        }
        return result;
    }();
    return table;
}

std::string cp1252ToUtf8(std::string_view text)
{
    const std::array<Utf8Sequence, 256>& table = cp1252Utf8Table();
    std::string out;
    // The reserve guesses one extra byte per eight input bytes; longer output just grows the
    // string.
    out.reserve(text.size() + text.size() / 8);
    for (const unsigned char b : text) {
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            continue;
        }
        out.append(table[b].bytes, table[b].length);
    }
    return out;
}

std::u16string cp1252ToUtf16(std::string_view text)
{
    const auto& t = tables().toUnicode;
    // One UTF-16 unit per byte, since every table value fits in 16 bits.
    std::u16string out(text.size(), u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i] = static_cast<char16_t>(t[static_cast<unsigned char>(text[i])]);
    return out;
}

// Ill-formed input sets invalidUtf8 and returns at once. Otherwise the normalized text is mapped
// code point by code point. The first one that has no byte, or is NUL, is stored in offending, the
// text is cleared, and ok stays false.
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
        // NUL has byte 0 but is refused anyway: under the line rules in lines.h, a text ends at
        // its first NUL.
        if (b < 0 || c == 0) {
            result.offending = static_cast<char32_t>(c);
            result.text.clear();
            return result;
        }
        result.text.push_back(static_cast<char>(b));
        // Advances one unit for a BMP character and two for a surrogate pair.
        i += U16_LENGTH(c);
    }
    result.ok = true;
    return result;
}

// Printable characters are quoted and followed by their code; control characters (below 0x20, and
// 0x7F) show only the code. For 0x7 that reads "The character U+0007 cannot be stored...". %04X
// pads to at least four digits, so 0x1F600 prints as U+1F600.
std::string describeCp1252Failure(const Cp1252Conversion& failed)
{
    if (failed.invalidUtf8)
        return "The text is not valid UTF-8.";
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(failed.offending));
    std::string shown;
    if (failed.offending >= 0x20 && failed.offending != 0x7F) {
        icu::UnicodeString one(static_cast<UChar32>(failed.offending));
        one.toUTF8String(shown);
        shown = "\"" + shown + "\" (" + code + ")";
    } else {
        shown = code;
    }
    return "The character " + shown + " cannot be stored in a dictionary: dictionaries hold Windows-1252 text only.";
}

// True only for well-formed text that holds at least one multi-byte sequence; pure ASCII gives
// false.
bool isMultiByteUtf8(std::string_view text)
{
    bool multi = false;
    return wellFormedUtf8(text, &multi) && multi;
}

// Unlike utf8ToCp1252, this skips the well-formedness check and keeps NUL. Every code point
// without a byte becomes one `replacement` char, so the output has one byte per code point.
std::string utf8ToCp1252Lossy(std::string_view utf8, char replacement)
{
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

// ---- Other encodings ----

namespace {

// U8_APPEND flags surrogates, values above 0x10FFFF and lack of room; each of these is written as
// U+FFFD instead. Four bytes hold any valid sequence.
void appendUtf8(std::string& out, char32_t c)
{
    char buffer[4];
    int32_t n = 0;
    UBool error = false;
    U8_APPEND(buffer, n, 4, static_cast<UChar32>(c), error);
    if (error) {
        n = 0;
        U8_APPEND_UNSAFE(buffer, n, 0xFFFD);
    }
    out.append(buffer, static_cast<std::size_t>(n));
}

// "ISO8859-1", "iso_8859-1", "Latin-1" -> "iso88591", "latin1".
std::string nameKey(std::string_view name)
{
    std::string key;
    for (char c : name) {
        if (c == '-' || c == '_' || c == ' ')
            continue;
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        key.push_back(c);
    }
    return key;
}

} // namespace

// Names are compared by nameKey, so "UTF-8", "utf_8" and "Utf8" all match. An empty key or one
// over 16 chars is refused before any lookup.
std::optional<TextEncoding> TextEncoding::named(std::string_view name)
{
    const std::string key = nameKey(name);
    if (key.empty() || key.size() > 16)
        return std::nullopt;
    if (key == "utf8")
        return utf8();
    if (key == "cp1252" || key == "windows1252" || key == "microsoftcp1252")
        return cp1252();
    if (key == "utf16le")
        return utf16le();
    if (key == "utf16be")
        return utf16be();
    if (key == "utf32le")
        return utf32le();
    if (key == "utf32be")
        return utf32be();
    if (key == "latin1")
        return latin1();
    if (key == "latin9")
        return latin9();
    // "iso88592" and the like: ICU knows them as "ISO-8859-2".
    std::string shown;
    std::string converter;
    // Only digits may follow "iso8859", and at least one must, so "ISO_8859-2" gives key
    // "iso88592", shown "iso-8859-2" and converter "ISO-8859-2". "KOI8-R" gives "KOI8-R", and
    // "cp1251" gives "windows-1251"; cp1252 has already matched above.
    if (key.rfind("iso8859", 0) == 0 && key.size() > 7 && key.find_first_not_of("0123456789", 7) == std::string::npos) {
        shown = "iso-8859-" + key.substr(7);
        converter = "ISO-8859-" + key.substr(7);
    } else if (key.rfind("koi8", 0) == 0 && key.size() == 5) {
        shown = "koi8-" + key.substr(4);
        converter = "KOI8-" + std::string(1, static_cast<char>(key[4] - 'a' + 'A'));
    } else if (key.rfind("cp125", 0) == 0 && key.size() == 6) {
        shown = key;
        converter = "windows-" + key.substr(2);
    } else {
        return std::nullopt;
    }
    // Only what ICU can read, and only encodings that keep ASCII's bytes (a
    // line break is a line break in every one of them).
    UErrorCode status = U_ZERO_ERROR;
    // The converter is opened only as a probe. A maximum of one byte per character marks a
    // single-byte encoding; anything else is refused.
    UConverter* probe = ucnv_open(converter.c_str(), &status);
    if (U_FAILURE(status) || !probe)
        return std::nullopt;
    const bool singleByte = ucnv_getMaxCharSize(probe) == 1;
    ucnv_close(probe);
    if (!singleByte)
        return std::nullopt;
    return TextEncoding(Kind::Other, shown, converter);
}

bool isWellFormedUtf8(std::string_view text)
{
    return wellFormedUtf8(text, nullptr);
}

// ---- LineDecoder ----

LineDecoder::LineDecoder(const TextEncoding& encoding) : m_kind(encoding.kind())
{
    // Only Kind::Other needs an ICU converter. If opening fails, m_converter stays null and every
    // decode returns false.
    if (m_kind != TextEncoding::Kind::Other)
        return;
    UErrorCode status = U_ZERO_ERROR;
    m_converter = ucnv_open(encoding.converterName(), &status);
    if (U_FAILURE(status)) {
        m_converter = nullptr;
        return;
    }
    // A byte the code page leaves undefined is an error, not a substitute.
    ucnv_setToUCallBack(m_converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
}

LineDecoder::~LineDecoder()
{
    if (m_converter)
        ucnv_close(m_converter);
}

// utf8 is cleared first and appended to only after the checks pass, so on false it is empty. The
// UTF-16 and UTF-32 kinds fall to default and return false here.
bool LineDecoder::decode(std::string_view bytes, std::string& utf8)
{
    utf8.clear();
    switch (m_kind) {
    case TextEncoding::Kind::Utf8:
        if (!isWellFormedUtf8(bytes))
            return false;
        utf8.assign(bytes);
        return true;
    case TextEncoding::Kind::Cp1252:
        utf8 = cp1252ToUtf8(bytes);
        return true;
    case TextEncoding::Kind::Other: {
        if (!m_converter)
            return false;
        // One unit per input byte plus one spare, which leaves ICU room for its terminating NUL.
        m_units.resize(bytes.size() + 1);
        UErrorCode status = U_ZERO_ERROR;
        // The reset drops any state left by an earlier line, so each line decodes on its own.
        ucnv_reset(m_converter);
        const int32_t n = ucnv_toUChars(m_converter, m_units.data(), static_cast<int32_t>(m_units.size()), bytes.data(),
                                        static_cast<int32_t>(bytes.size()), &status);
        // With the STOP callback set in the constructor, one undefined byte fails the whole line.
        if (U_FAILURE(status))
            return false;
        // Units are rejoined into code points; a lone surrogate comes out as itself and appendUtf8
        // writes it as U+FFFD.
        for (int32_t i = 0; i < n;) {
            UChar32 c;
            U16_NEXT(m_units.data(), i, n, c);
            appendUtf8(utf8, static_cast<char32_t>(c));
        }
        return true;
    }
    default:
        return false;
    }
}

// ---- WideDecoder ----

std::size_t WideDecoder::unitSize() const
{
    // Any kind other than the two UTF-32 ones is treated as two-byte UTF-16.
    return m_kind == TextEncoding::Kind::Utf32Le || m_kind == TextEncoding::Kind::Utf32Be ? 4 : 2;
}

// UTF-32 values above 0x10FFFF or in the surrogate range become U+FFFD. For UTF-16, a lead unit
// waits in m_highSurrogate for the next call: D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200
// = U+1F600. A lead followed by a non-trail emits U+FFFD, then the new unit is handled normally; a
// lone trail gives U+FFFD.
void WideDecoder::put(char32_t c, std::string& utf8)
{
    if (m_kind == TextEncoding::Kind::Utf32Le || m_kind == TextEncoding::Kind::Utf32Be) {
        appendUtf8(utf8, c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ? 0xFFFD : c);
        return;
    }
    const auto unit = static_cast<char16_t>(c);
    if (m_highSurrogate) {
        const char16_t high = m_highSurrogate;
        m_highSurrogate = 0;
        if (U16_IS_TRAIL(unit)) {
            appendUtf8(utf8, static_cast<char32_t>(U16_GET_SUPPLEMENTARY(high, unit)));
            return;
        }
        appendUtf8(utf8, 0xFFFD);
    }
    if (U16_IS_LEAD(unit))
        m_highSurrogate = unit;
    else
        appendUtf8(utf8, U16_IS_TRAIL(unit) ? 0xFFFD : unit);
}

void WideDecoder::feed(std::string_view bytes, std::string& utf8)
{
    const std::size_t size = unitSize();
    const bool little = m_kind == TextEncoding::Kind::Utf16Le || m_kind == TextEncoding::Kind::Utf32Le;
    // Assembles one unit by endianness: big-endian bytes 00 41 give p[1] << 0 | p[0] << 8 = 0x41.
    auto unitAt = [&](const unsigned char* p) {
        char32_t value = 0;
        for (std::size_t k = 0; k < size; ++k)
            value |= static_cast<char32_t>(p[little ? k : size - 1 - k]) << (8 * k);
        return value;
    };
    // A unit split by the previous chunk is completed byte by byte first, so units stay aligned
    // whatever the chunk sizes.
    while (!m_carry.empty() && !bytes.empty()) {
        m_carry.push_back(bytes.front());
        bytes.remove_prefix(1);
        if (m_carry.size() == size) {
            put(unitAt(reinterpret_cast<const unsigned char*>(m_carry.data())), utf8);
            m_carry.clear();
        }
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    for (; i + size <= bytes.size(); i += size)
        put(unitAt(p + i), utf8);
    // The zero to size-1 trailing bytes of an incomplete unit wait in m_carry for the next feed.
    m_carry.append(bytes.substr(i));
}

// A pending lead surrogate is flushed as U+FFFD. False means a partial unit was left over, which
// is dropped. Both states are cleared, so the decoder can start a new text.
bool WideDecoder::finish(std::string& utf8)
{
    if (m_highSurrogate) {
        m_highSurrogate = 0;
        appendUtf8(utf8, 0xFFFD);
    }
    const bool whole = m_carry.empty();
    m_carry.clear();
    return whole;
}

// ---- Encoding ----

bool encodeText(const TextEncoding& encoding, std::string_view cp1252, std::string& out, char32_t* offending)
{
    // Appends to out without clearing it.
    switch (encoding.kind()) {
    case TextEncoding::Kind::Cp1252:
        out.append(cp1252);
        return true;
    case TextEncoding::Kind::Utf8:
        out += cp1252ToUtf8(cp1252);
        return true;
    case TextEncoding::Kind::Utf16Le:
    case TextEncoding::Kind::Utf16Be: {
        const bool little = encoding.kind() == TextEncoding::Kind::Utf16Le;
        // Each unit is written low byte first for LE, high first for BE: 0xE9 gives E9 00 or 00
        // E9.
        for (const char16_t unit : cp1252ToUtf16(cp1252)) {
            const auto lo = static_cast<char>(unit & 0xFF);
            const auto hi = static_cast<char>(unit >> 8);
            out.push_back(little ? lo : hi);
            out.push_back(little ? hi : lo);
        }
        return true;
    }
    case TextEncoding::Kind::Utf32Le:
    case TextEncoding::Kind::Utf32Be: {
        const bool little = encoding.kind() == TextEncoding::Kind::Utf32Le;
        for (const char c : cp1252) {
            const char32_t cp = cp1252ToCodePoint(static_cast<unsigned char>(c));
            // Four bytes per character, low byte first for LE.
            for (int k = 0; k < 4; ++k)
                out.push_back(static_cast<char>(cp >> (8 * (little ? k : 3 - k))));
        }
        return true;
    }
    case TextEncoding::Kind::Other: {
        // A converter is opened for each call. The STOP callback turns an unmappable character
        // into a failure instead of a substitute.
        UErrorCode status = U_ZERO_ERROR;
        UConverter* converter = ucnv_open(encoding.converterName(), &status);
        if (U_FAILURE(status))
            return false;
        ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        bool ok = true;
        for (const char c : cp1252) {
            const char32_t cp = cp1252ToCodePoint(static_cast<unsigned char>(c));
            // ASCII bytes are copied unchanged; only the other characters go through ICU, one unit
            // per call.
            if (cp < 0x80) {
                out.push_back(c);
                continue;
            }
            const auto unit = static_cast<UChar>(cp);
            char byte[4];
            status = U_ZERO_ERROR;
            ucnv_reset(converter);
            const int32_t n = ucnv_fromUChars(converter, byte, sizeof byte, &unit, 1, &status);
            // Exactly one output byte is required. On failure the character goes to offending and
            // the loop stops, and out keeps the bytes appended before it.
            if (U_FAILURE(status) || n != 1) {
                if (offending)
                    *offending = cp;
                ok = false;
                break;
            }
            out.push_back(byte[0]);
        }
        ucnv_close(converter);
        return ok;
    }
    }
    // Reached only for a kind that none of the cases lists.
    return false;
}

// limit counts code points, not bytes: U8_FWD_1 steps over one whole sequence. "héllo" with limit
// 2 keeps "hé" (three bytes) and returns "hé...". Text within the limit comes back unchanged, so
// an empty text stays empty, while limit 0 on non-empty text gives just "...".
std::string shortenedText(std::string_view utf8, std::size_t limit)
{
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    int32_t i = 0;
    for (std::size_t count = 0; i < length && count < limit; ++count)
        U8_FWD_1(s, i, length);
    if (i >= length)
        return std::string(utf8);
    return std::string(utf8.substr(0, static_cast<std::size_t>(i))) + "...";
}

} // namespace lexido
