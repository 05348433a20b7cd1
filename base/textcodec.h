#pragma once

// Windows-1252 is the code page of every lemma and every text the core handles.
// These conversions sit at the edges (terminal, GUI, UTF-8 sources). All 256
// byte values round-trip through Unicode: the five values that Windows-1252
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 controls
// U+0081, U+008D, U+008F, U+0090 and U+009D.

// The encodings of text files at the program's edges: naming them, decoding
// their bytes to UTF-8 and encoding Windows-1252 text into them.
//
// Byte-per-line encodings (UTF-8, Windows-1252, the ISO-8859 family, KOI8-R
// and the like) keep CR and LF as those bytes, so a file in one of them is cut
// into lines first and each line decoded alone: a line whose bytes are not
// valid in the encoding is refused by itself, never the rest garbled. The
// wide encodings (UTF-16 and UTF-32) are decoded as a stream first.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

struct UConverter;

namespace lexido {

// ---- Windows-1252 ----

// The Unicode code point of a Windows-1252 byte.
char32_t cp1252ToCodePoint(unsigned char byte);

// The Windows-1252 byte of a code point, or -1 when the code page has none.
int codePointToCp1252(char32_t cp);

// Windows-1252 bytes to UTF-8.
std::string cp1252ToUtf8(std::string_view text);

// The UTF-8 form of each Windows-1252 byte, for writers that convert byte by
// byte as they go.
struct Utf8Sequence {
    char bytes[3] = {};
    std::uint8_t length = 0;
};
const std::array<Utf8Sequence, 256>& cp1252Utf8Table();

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

// ---- Other encodings ----

class TextEncoding {
public:
    enum class Kind { Utf8, Cp1252, Utf16Le, Utf16Be, Utf32Le, Utf32Be, Other };

    static TextEncoding utf8() { return {Kind::Utf8, "utf-8", {}}; }
    static TextEncoding cp1252() { return {Kind::Cp1252, "cp1252", {}}; }
    static TextEncoding latin1() { return {Kind::Other, "iso-8859-1", "ISO-8859-1"}; }
    static TextEncoding latin9() { return {Kind::Other, "iso-8859-15", "ISO-8859-15"}; }
    static TextEncoding utf16le() { return {Kind::Utf16Le, "utf-16le", {}}; }
    static TextEncoding utf16be() { return {Kind::Utf16Be, "utf-16be", {}}; }
    static TextEncoding utf32le() { return {Kind::Utf32Le, "utf-32le", {}}; }
    static TextEncoding utf32be() { return {Kind::Utf32Be, "utf-32be", {}}; }

    // The encoding a file or a user names ("UTF-8", "ISO8859-1", "iso-8859-15",
    // "KOI8-R", "windows-1252", "latin1"...), or nothing for a name that is no
    // encoding read here.
    static std::optional<TextEncoding> named(std::string_view name);

    Kind kind() const { return m_kind; }
    // As shown to the user: "utf-8", "cp1252", "iso-8859-15", "koi8-r", "utf-16le".
    std::string name() const { return m_name.data(); }
    // CR and LF are those single bytes and every line decodes alone.
    bool bytePerLine() const { return m_kind == Kind::Utf8 || m_kind == Kind::Cp1252 || m_kind == Kind::Other; }
    // ICU's name of the converter, for Kind::Other.
    const char* converterName() const { return m_converter.data(); }

    bool operator==(const TextEncoding& other) const { return name() == other.name(); }

private:
    // The names are held in place, so that an encoding copies as plain bytes.
    static constexpr std::size_t kNameSize = 24;
    using Name = std::array<char, kNameSize>;

    TextEncoding(Kind kind, std::string_view name, std::string_view converter) : m_kind(kind)
    {
        name.copy(m_name.data(), kNameSize - 1);
        converter.copy(m_converter.data(), kNameSize - 1);
    }
    Kind m_kind = Kind::Utf8;
    Name m_name{};
    Name m_converter{};
};

// True when the bytes are well-formed UTF-8 (ICU's U8_NEXT rules).
bool isWellFormedUtf8(std::string_view text);

// Decodes the lines of one byte-per-line encoding to UTF-8.
class LineDecoder {
public:
    explicit LineDecoder(const TextEncoding& encoding);
    ~LineDecoder();
    LineDecoder(const LineDecoder&) = delete;
    LineDecoder& operator=(const LineDecoder&) = delete;

    // Replaces `utf8` with the line decoded; false when its bytes are not
    // valid in the encoding.
    bool decode(std::string_view bytes, std::string& utf8);

private:
    TextEncoding::Kind m_kind;
    UConverter* m_converter = nullptr;
    std::u16string m_units;
};

// Decodes UTF-16 or UTF-32 that comes in pieces to UTF-8. A unit that is no
// character (an unpaired surrogate, a value past U+10FFFF) becomes U+FFFD,
// which no lemma can hold.
class WideDecoder {
public:
    explicit WideDecoder(TextEncoding::Kind kind) : m_kind(kind) {}

    // Appends the characters of `bytes` to `utf8`; an incomplete unit at the
    // end waits for the next piece.
    void feed(std::string_view bytes, std::string& utf8);
    // Appends what is left; false when bytes were left over that form no
    // whole unit (a file cut off in the middle of a character).
    bool finish(std::string& utf8);

private:
    std::size_t unitSize() const;
    void put(char32_t c, std::string& utf8);

    TextEncoding::Kind m_kind;
    std::string m_carry;          // bytes of an incomplete unit
    char16_t m_highSurrogate = 0; // a high surrogate awaiting its low one
};

// Appends the Windows-1252 text in the encoding; false, with the first
// character the encoding lacks in `offending`, when it cannot hold it all.
bool encodeText(const TextEncoding& encoding, std::string_view cp1252, std::string& out, char32_t* offending = nullptr);

// The first `limit` characters of UTF-8 text, with "..." when it was longer.
std::string shortenedText(std::string_view utf8, std::size_t limit);

// ---- UTF-8 that comes in pieces ----

// Bytes scanned at a time: ICU counts in 32 bits.
inline constexpr std::size_t kScanWindow = 64 * 1024;

// The length of the sequence a byte starts: 1 for ASCII, 0 for a byte that
// starts none.
inline std::size_t sequenceLength(std::uint8_t b)
{
    if (b < 0x80)
        return 1;
    if (b < 0xC2)
        return 0;
    if (b < 0xE0)
        return 2;
    if (b < 0xF0)
        return 3;
    return b < 0xF5 ? 4 : 0;
}

inline bool isTrailByte(std::uint8_t b)
{
    return (b & 0xC0) == 0x80;
}

// Position of the first byte at or after `from` that is not ASCII, or n.
inline std::size_t asciiEnd(const std::uint8_t* s, std::size_t from, std::size_t n)
{
    std::size_t i = from;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t v;
        std::memcpy(&v, s + i, 8);
        if (v & 0x8080808080808080ULL)
            break;
    }
    while (i < n && s[i] < 0x80)
        ++i;
    return i;
}

inline std::size_t firstNonAscii(std::string_view bytes)
{
    return asciiEnd(reinterpret_cast<const std::uint8_t*>(bytes.data()), 0, bytes.size());
}

// Reads UTF-8 that comes in pieces, by the rules of ICU's U8_NEXT: a
// sequence that the end of a piece cuts is completed from the next one.
class Utf8Scanner {
public:
    // Calls onAscii(const char* bytes, std::size_t n) for each run of ASCII
    // bytes and onCodePoint(UChar32 c) for each other sequence, with c < 0 for
    // a malformed one. Either returns false to stop; feed then returns false.
    template <typename Ascii, typename CodePoint>
    bool feed(std::string_view bytes, Ascii&& onAscii, CodePoint&& onCodePoint)
    {
        const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
        for (std::size_t i = 0; i < bytes.size(); i += kScanWindow) {
            const std::size_t size = std::min(bytes.size() - i, kScanWindow);
            if (!feedWindow(s + i, static_cast<std::int32_t>(size), onAscii, onCodePoint))
                return false;
        }
        return true;
    }

    // The text has ended: a sequence left unfinished is malformed.
    template <typename CodePoint>
    bool finish(CodePoint&& onCodePoint)
    {
        if (m_carryLength == 0)
            return true;
        m_carryLength = 0;
        return onCodePoint(-1);
    }

private:
    template <typename Ascii, typename CodePoint>
    bool feedWindow(const std::uint8_t* s, std::int32_t n, Ascii& onAscii, CodePoint& onCodePoint)
    {
        std::int32_t i = 0;
        // First the end of a sequence that the previous piece cut.
        while (m_carryLength > 0 && i < n) {
            if (!isTrailByte(s[i])) {
                m_carryLength = 0;
                if (!onCodePoint(-1))
                    return false;
                break; // s[i] is read afresh below
            }
            m_carry[m_carryLength++] = s[i++];
            const auto need = static_cast<std::int32_t>(sequenceLength(m_carry[0]));
            if (static_cast<std::int32_t>(m_carryLength) == need) {
                std::int32_t k = 0;
                UChar32 c = 0;
                U8_NEXT(m_carry.data(), k, need, c);
                m_carryLength = 0;
                if (!onCodePoint(k == need ? c : -1))
                    return false;
            }
        }
        const auto size = static_cast<std::size_t>(n);
        while (i < n) {
            const auto j = static_cast<std::int32_t>(asciiEnd(s, static_cast<std::size_t>(i), size));
            if (j > i) {
                if (!onAscii(reinterpret_cast<const char*>(s + i), static_cast<std::size_t>(j - i)))
                    return false;
                i = j;
                if (i == n)
                    break;
            }
            const auto need = static_cast<std::int32_t>(sequenceLength(s[i]));
            if (need == 0) {
                ++i;
                if (!onCodePoint(-1))
                    return false;
                continue;
            }
            if (n - i < need) {
                // Cut by the end of the piece: kept while it can still become a sequence.
                bool open = true;
                for (std::int32_t k = i + 1; k < n; ++k)
                    open = open && isTrailByte(s[k]);
                if (open) {
                    for (; i < n; ++i)
                        m_carry[m_carryLength++] = s[i];
                    return true;
                }
            }
            UChar32 c = 0;
            U8_NEXT(s, i, n, c);
            if (!onCodePoint(c))
                return false;
        }
        return true;
    }

    std::array<std::uint8_t, 4> m_carry{};
    std::size_t m_carryLength = 0;
};

// Whether a text that comes in pieces is well-formed UTF-8 holding at least
// one multi-byte sequence (the rule of isMultiByteUtf8 above).
class Utf8Check {
public:
    void feed(std::string_view bytes)
    {
        if (m_malformed)
            return;
        m_scanner.feed(
            bytes, [](const char*, std::size_t) { return true; },
            [this](UChar32 c) {
                if (c < 0) {
                    m_malformed = true;
                    return false;
                }
                m_multiByte = true;
                return true;
            });
    }

    void finish()
    {
        if (!m_malformed)
            m_scanner.finish([this](UChar32) {
                m_malformed = true;
                return false;
            });
    }

    bool isMultiByteUtf8() const { return !m_malformed && m_multiByte; }
    // What was seen before the first malformed sequence: well-formed
    // multi-byte sequences, and whether one was malformed.
    bool multiByte() const { return m_multiByte; }
    bool malformed() const { return m_malformed; }

private:
    Utf8Scanner m_scanner;
    bool m_malformed = false;
    bool m_multiByte = false;
};

inline const icu::Normalizer2& nfcNormalizer()
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || !n)
        throw std::runtime_error("ICU has no NFC normaliser");
    return *n;
}

inline const icu::Normalizer2& nfdNormalizer()
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status) || !n)
        throw std::runtime_error("ICU has no NFD normaliser");
    return *n;
}

// A run too long to hold: what can still change its first character. (At
// namespace scope: its member initialisers must be known where the converter
// constructs it.)
struct LongRun {
    icu::UnicodeString kept; // decomposed: the first character, then what may compose with it
    std::array<std::uint8_t, 256> perClass{};
    bool settled = false; // nothing more can compose with the first character
    bool leftOut = false; // characters were left out: they become one space
};

// UTF-8 that comes in pieces to Windows-1252 after NFC normalisation, each
// character that Windows-1252 cannot hold becoming a space: the conversion
// of utf8ToCp1252Lossy above, in bounded memory.
//
// The decoded text waits until a character arrives that never combines with
// what precedes it (ICU's boundary before it): everything before that one is
// normalised and converted, independently of what follows.
//
// A run of characters without such a boundary (combining marks, characters
// that combine backwards) longer than kMaxPendingUnits is not held. Nothing
// that such a run yields but the character that starts it can be in
// Windows-1252 (none of the run's characters decomposes into a character
// with a boundary, and every character of Windows-1252 starts with one), so
// only that first character's composition matters. The run is taken
// decomposed (NFD): of its combining marks of one class only the first
// kKeptPerClass count, since a mark of a class composes only when every mark
// of that class before it did, and no character decomposes into more than
// three marks; a character of class 0 ends the composing unless it composes
// itself. What is left out becomes one space.
class Utf8ToCp1252 {
public:
    using Run = LongRun;
    // `strict`: malformed UTF-8 ends the conversion (feed and finish return
    // false); otherwise each malformed sequence becomes U+FFFD.
    explicit Utf8ToCp1252(bool strict) : m_nfc(nfcNormalizer()), m_nfd(nfdNormalizer()), m_strict(strict) {}

    bool feed(std::string_view bytes, std::string& out)
    {
        m_out = &out;
        for (std::size_t i = 0; i < bytes.size(); i += kScanWindow) {
            if (!m_scanner.feed(bytes.substr(i, kScanWindow), AppendAscii{this}, AppendCodePoint{this}))
                return false;
            flush(out, false);
        }
        return true;
    }

    bool finish(std::string& out)
    {
        m_out = &out;
        if (!m_scanner.finish(AppendCodePoint{this}))
            return false;
        flush(out, true);
        return true;
    }

private:
    static constexpr std::size_t kMaxPendingUnits = 4096;
    static constexpr std::uint8_t kKeptPerClass = 8;

    // ASCII stays as it is, and each of its characters has a boundary before
    // it: what waits is converted, and the run goes out as it is but for its
    // last character, with which a combining mark that follows may compose.
    struct AppendAscii {
        Utf8ToCp1252* self;
        bool operator()(const char* bytes, std::size_t n) const
        {
            std::string& out = *self->m_out;
            self->flush(out, true);
            out.append(bytes, n - 1);
            self->m_units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[n - 1])));
            return true;
        }
    };

    struct AppendCodePoint {
        Utf8ToCp1252* self;
        bool operator()(UChar32 c) const
        {
            if (c < 0) {
                if (self->m_strict)
                    return false;
                c = 0xFFFD;
            }
            appendUnits(self->m_units, c);
            return true;
        }
    };

    static void appendUnits(std::u16string& units, UChar32 c)
    {
        if (c <= 0xFFFF) {
            units.push_back(static_cast<char16_t>(c));
        } else {
            units.push_back(static_cast<char16_t>(U16_LEAD(c)));
            units.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        }
    }

    // Normalises and converts decoded text that starts at a boundary and ends
    // before one.
    void convertSpan(const char16_t* units, std::size_t length, std::string& out) const
    {
        const auto n = static_cast<std::int32_t>(length);
        const icu::UnicodeString source(false, units, n); // read-only alias
        UErrorCode status = U_ZERO_ERROR;
        if (m_nfc.spanQuickCheckYes(source, status) == n && U_SUCCESS(status)) {
            convert(units, n, out);
            return;
        }
        status = U_ZERO_ERROR;
        const icu::UnicodeString normalized = m_nfc.normalize(source, status);
        if (U_FAILURE(status))
            convert(units, n, out);
        else
            convert(normalized.getBuffer(), normalized.length(), out);
    }

    static void convert(const char16_t* units, std::int32_t n, std::string& out)
    {
        for (std::int32_t i = 0; i < n;) {
            UChar32 c = 0;
            U16_NEXT(units, i, n, c);
            if (c < 0x80) {
                out.push_back(static_cast<char>(c));
                continue;
            }
            const int b = codePointToCp1252(static_cast<char32_t>(c));
            out.push_back(b < 0 ? ' ' : static_cast<char>(b)); // a space separates words
        }
    }

    // Position of the last character after `from` that has a boundary before
    // it, or `from`.
    std::size_t lastBoundary(std::size_t from) const
    {
        const auto begin = static_cast<std::int32_t>(from);
        auto i = static_cast<std::int32_t>(m_units.size());
        while (i > begin + 1) {
            UChar32 c = 0;
            U16_PREV(m_units.data(), begin, i, c);
            if (m_nfc.hasBoundaryBefore(c))
                return static_cast<std::size_t>(i);
        }
        return from;
    }

    void flush(std::string& out, bool atEnd)
    {
        std::size_t from = 0;
        if (m_run) {
            from = continueRun(out);
            if (m_run) {
                m_units.clear();
                if (atEnd)
                    endRun(out);
                return;
            }
        }
        const std::size_t cut = atEnd ? m_units.size() : lastBoundary(from);
        if (cut > from)
            convertSpan(m_units.data() + from, cut - from, out);
        m_units.erase(0, cut);
        if (!atEnd && m_units.size() > kMaxPendingUnits)
            startRun();
    }

    void startRun()
    {
        m_run.emplace();
        const auto n = static_cast<std::int32_t>(m_units.size());
        std::int32_t i = 0;
        UChar32 first = 0;
        U16_NEXT(m_units.data(), i, n, first);
        if (m_nfc.hasBoundaryBefore(first)) {
            addToRun(first);
        } else {
            // At the very start of the text: no character to compose with.
            m_run->settled = true;
            m_run->leftOut = true;
        }
        while (i < n) {
            UChar32 c = 0;
            U16_NEXT(m_units.data(), i, n, c);
            addToRun(c);
        }
        m_units.clear();
    }

    // Takes characters into the run up to the first one with a boundary
    // before it, which ends the run; returns that one's position.
    std::size_t continueRun(std::string& out)
    {
        const auto n = static_cast<std::int32_t>(m_units.size());
        std::int32_t i = 0;
        while (i < n) {
            const std::int32_t at = i;
            UChar32 c = 0;
            U16_NEXT(m_units.data(), i, n, c);
            if (m_nfc.hasBoundaryBefore(c)) {
                endRun(out);
                return static_cast<std::size_t>(at);
            }
            addToRun(c);
        }
        return m_units.size();
    }

    void addToRun(UChar32 c)
    {
        Run& run = *m_run;
        if (run.settled) {
            run.leftOut = true;
            return;
        }
        icu::UnicodeString decomposed;
        if (!m_nfd.getDecomposition(c, decomposed))
            decomposed = icu::UnicodeString(c);
        for (std::int32_t i = 0; i < decomposed.length() && !run.settled;) {
            const UChar32 x = decomposed.char32At(i);
            i += U16_LENGTH(x);
            if (run.kept.isEmpty()) { // the first character
                run.kept.append(x);
                continue;
            }
            const std::uint8_t cc = m_nfc.getCombiningClass(x);
            if (cc != 0) {
                if (run.perClass[cc] < kKeptPerClass) {
                    ++run.perClass[cc];
                    run.kept.append(x);
                } else {
                    run.leftOut = true;
                }
                continue;
            }
            // Class 0: it composes only with nothing left between it and the first character.
            bool composes = false;
            if (!run.leftOut) {
                icu::UnicodeString with(run.kept);
                with.append(x);
                UErrorCode status = U_ZERO_ERROR;
                const icu::UnicodeString joined = m_nfc.normalize(with, status);
                icu::UnicodeString apart = m_nfc.normalize(run.kept, status);
                apart.append(x);
                composes = U_SUCCESS(status) && joined != apart;
            }
            if (composes) {
                run.kept.append(x);
                run.perClass.fill(0); // marks after it are not reordered across it
            } else {
                run.settled = true;
                run.leftOut = true;
            }
        }
    }

    void endRun(std::string& out)
    {
        convertSpan(m_run->kept.getBuffer(), static_cast<std::size_t>(m_run->kept.length()), out);
        if (m_run->leftOut)
            out.push_back(' ');
        m_run.reset();
    }

    const icu::Normalizer2& m_nfc;
    const icu::Normalizer2& m_nfd;
    bool m_strict;
    Utf8Scanner m_scanner;
    std::string* m_out = nullptr; // where feed and finish convert to
    std::u16string m_units;       // decoded, not yet converted; starts at a boundary
    std::optional<Run> m_run;
};

} // namespace lexido
