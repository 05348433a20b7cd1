/*
 * Reads word lists in several spell-checker formats into lemmata, and writes lemmata back out in
 * those formats. On import, planWordListImport reads a head of up to 64 KiB and surveys the bytes
 * for UTF-8. A WordListParser built on these settles the format and encoding once, in decide. It
 * then cuts the fed bytes into lines and turns each line into a WordListEntry, which
 * ImportPlanner.take files as added, already present or refused; take stops the import when the
 * text would grow past kMaxTextLength. On export, writeWordList refuses each lemma the target
 * format would misread, then adds the format's header and encodes the text.
 */
#include "operations/wordlists.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>
#include <unordered_set>

#include "base/fileio.h"
#include "base/invisible.h"
#include "base/lines.h"
#include "base/localetext.h"
#include "base/textcodec.h"
#include "operations/aspellrules.h"
#include "operations/dictionary.h"

namespace lexido {

namespace {

// The one table that wordListFormatName, parseWordListFormat and wordListFormatNames all walk: its
// order is the order of the list of names, and a format left out of it gets an empty name.
constexpr std::array<std::pair<WordListFormat, std::string_view>, 8> kFormatNames = {{
    {WordListFormat::Lines, "lines"},
    {WordListFormat::LibreOffice, "libreoffice"},
    {WordListFormat::Hunspell, "hunspell"},
    {WordListFormat::HunspellPersonal, "hunspell-personal"},
    {WordListFormat::Aspell, "aspell"},
    {WordListFormat::Word, "word"},
    {WordListFormat::Firefox, "firefox"},
    {WordListFormat::Vim, "vim"},
}};

// A first line equal to this is a header this reader takes; a first line that only begins with the
// family prefix below is refused as an unread version.
constexpr std::string_view kLibreOfficeMark = "OOoUserDict1";
// Any first line with this prefix that is not exactly the mark above names a version:
// "OOoUserDict2" gives a detail ending in "version 2".
constexpr std::string_view kLibreOfficeFamily = "OOoUserDict";
// Tested against the raw bytes before any line is cut, so a binary file is refused before its
// bytes are read as text.
constexpr std::string_view kLibreOfficeBinary = "WBSWG";
// The header prefix of a word list; the replacement-list prefix below has its own status and is
// refused.
constexpr std::string_view kAspellMark = "personal_ws-";
constexpr std::string_view kAspellReplacementMark = "personal_repl-";
// The byte order marks that byteOrderMark maps to encodings, and that looksLikeHeader keeps out of
// the first line of a written list.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";
// Built with an explicit length because of the NULs it holds: a view made from the literal alone
// would end at the first NUL.
constexpr std::string_view kUtf32LeBom = std::string_view("\xFF\xFE\0\0", 4);
constexpr std::string_view kUtf32BeBom = std::string_view("\0\0\xFE\xFF", 4);

// How much of a file decides its format and whether it is text at all.
constexpr std::size_t kHeadSize = 64 * 1024;
// A line longer than this is no entry of a word list.
constexpr std::size_t kLongestLine = 1024 * 1024;
// So many control characters may be strays in a short list of words.
constexpr std::size_t kStrayControls = 2;
// How much of an entry a refusal quotes.
constexpr std::size_t kQuotedCharacters = 60;

// substr clamps the length at pos 0, so a text shorter than the prefix compares unequal instead of
// throwing.
bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// Only A to Z change: bytes above 0x7F keep their case, so a letter of Windows-1252 or UTF-8
// outside ASCII never matches a lower-case name.
std::string lowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Only space and tab are blanks, so trimBlanks and fieldsOf leave any other byte in place.
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Empty text is no number, so a blank first line never passes as a count line; "12a" is not one
// either.
bool isDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Where a blank followed by what hunspell takes for a morphological field
// ("po:noun") starts in a dictionary line, or npos.
std::size_t morphologicalField(std::string_view line)
{
    // ASCII letters only; the field is a blank, two letters and a colon, so " po:noun" matches and
    // a three-letter tag before the colon does not.
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    // The i + 3 bound lets the colon be the last byte: in "cat po:noun" the blank at 3 matches,
    // and the word is cut to "cat".
    for (std::size_t i = 0; i + 3 < line.size(); ++i)
        if (line[i] == ' ' && letter(line[i + 1]) && letter(line[i + 2]) && line[i + 3] == ':')
            return i;
    return std::string_view::npos;
}

// forEachLine stops at the first false, so this returns the first line as a view into `text`
// (empty for empty text); the caller keeps `text` alive.
std::string_view firstLine(std::string_view text)
{
    std::string_view first;
    forEachLine(text, [&](std::string_view line) {
        first = line;
        return false;
    });
    return first;
}

// The fields of a line, split at blanks.
std::vector<std::string_view> fieldsOf(std::string_view line)
{
    // "personal_ws-1.1 en 3 utf-8" gives four fields; runs of blanks and blanks at either end give
    // no empty fields.
    std::vector<std::string_view> fields;
    while (!(line = trimBlanks(line)).empty()) {
        std::size_t end = 0;
        while (end < line.size() && !isBlank(line[end]))
            ++end;
        fields.push_back(line.substr(0, end));
        line.remove_prefix(end);
    }
    return fields;
}

// The encoding of the .aff's SET line, "" when it has none.
std::string affEncoding(std::string_view aff)
{
    // Only the first SET line counts; the blank after "SET" keeps a line such as "SETX foo" out,
    // and a bare "SET" gives no encoding.
    std::string found;
    forEachLine(aff, [&](std::string_view line) {
        line = trimBlanks(line);
        if (startsWith(line, "SET") && line.size() > 3 && isBlank(line[3])) {
            found = std::string(trimBlanks(line.substr(4)));
            return false;
        }
        return true;
    });
    return found;
}

// Vim's "/encoding=NAME" line, "" when the list has none.
std::string vimEncoding(std::string_view head)
{
    // 10 is the length of "/encoding="; only the head is searched, so a declaration past its first
    // 64 KiB is not seen.
    std::string found;
    forEachLine(head, [&](std::string_view line) {
        line = trimBlanks(line);
        if (startsWith(line, "/encoding=")) {
            found = std::string(trimBlanks(line.substr(10)));
            return false;
        }
        return true;
    });
    return found;
}

// A byte order mark at the start of the bytes, and the encoding it names.
struct ByteOrderMark {
    // size is the bytes to skip before the text; shown is the name put into the result's encoding
    // and into refusal messages.
    std::size_t size = 0;
    std::optional<TextEncoding> encoding;
    std::string shown;
};

// The four-byte little-endian mark is tested before the two-byte one because it begins with those
// same two bytes and would otherwise be taken for it.
ByteOrderMark byteOrderMark(std::string_view bytes)
{
    if (startsWith(bytes, kUtf8Bom))
        return {kUtf8Bom.size(), TextEncoding::utf8(), "utf-8 with BOM"};
    if (startsWith(bytes, kUtf32LeBom))
        return {4, TextEncoding::utf32le(), "utf-32le"};
    if (startsWith(bytes, kUtf32BeBom))
        return {4, TextEncoding::utf32be(), "utf-32be"};
    if (startsWith(bytes, kUtf16LeBom))
        return {2, TextEncoding::utf16le(), "utf-16le"};
    if (startsWith(bytes, kUtf16BeBom))
        return {2, TextEncoding::utf16be(), "utf-16be"};
    return {};
}

// The head of a file as text: after the byte order mark, wide encodings
// decoded (leniently: this only looks for headers and syntax).
std::string headText(std::string_view head, const ByteOrderMark& bom)
{
    const std::string_view rest = head.substr(bom.size);
    // An encoding with one byte per line break (UTF-8 and the 8-bit ones) is returned as it
    // stands; only a wide encoding is decoded into text the header tests can read.
    if (!bom.encoding || bom.encoding->bytePerLine())
        return std::string(rest);
    std::string text;
    WideDecoder decoder(bom.encoding->kind());
    decoder.feed(rest, text);
    return text;
}

// The file name's extension, lower case, with its dot: ".dic".
std::string extensionOf(std::string_view name)
{
    // Only "/" separates folders; a dot at the start of the name gives no extension, so "dir/.dic"
    // has none and "dir/en_US.DIC" gives ".dic".
    const std::size_t slash = name.rfind('/');
    if (slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? std::string() : lowerAscii(name.substr(dot));
}

std::string baseNameOf(std::string_view name)
{
    const std::size_t slash = name.rfind('/');
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

// Word's lists of words it must flag: "*.exc", "ExcludeDictionary*.lex".
bool isWordExclusionName(std::string_view name)
{
    // Either test alone decides: "Custom.exc", or "ExcludeDictionaryEN.lex" by its base name in
    // any case.
    return extensionOf(name) == ".exc" || startsWith(lowerAscii(baseNameOf(name)), "excludedictionary");
}

// A hunspell dictionary begins with the count of its words.
bool hasCountLine(std::string_view text)
{
    // Blank lines before it are skipped; the first other line decides, and a text of only blank
    // lines has no count line.
    bool count = false;
    forEachLine(text, [&](std::string_view line) {
        line = trimBlanks(line);
        if (line.empty())
            return true;
        count = isDigits(line);
        return false;
    });
    return count;
}

// reason is the "from ..." phrase describeWordListRead shows; detail completes a refusal's
// sentence.
struct Recognition {
    WordListRead::Status status = WordListRead::Status::Ok;
    WordListFormat format = WordListFormat::Lines;
    std::string reason;
    std::string detail;
};

// The format from the content's own headers, when it has one.
std::optional<Recognition> recogniseHeader(std::string_view raw, std::string_view text, const ByteOrderMark& bom)
{
    // Header tests come in order: the binary prefix on the raw bytes, then the exact mark before
    // its family, so version 1 is read and others are refused.
    const std::string_view first = trimBlanks(firstLine(text));
    if (startsWith(raw, kLibreOfficeBinary))
        return Recognition{WordListRead::Status::UnreadVersion, WordListFormat::LibreOffice, "from its header",
                           "an old binary LibreOffice dictionary"};
    if (first == kLibreOfficeMark)
        return Recognition{WordListRead::Status::Ok, WordListFormat::LibreOffice, "from its header", {}};
    if (startsWith(first, kLibreOfficeFamily))
        return Recognition{WordListRead::Status::UnreadVersion, WordListFormat::LibreOffice, "from its header",
                           "a LibreOffice dictionary of version " +
                               std::string(first.substr(kLibreOfficeFamily.size()))};
    if (startsWith(first, kAspellMark))
        return Recognition{WordListRead::Status::Ok, WordListFormat::Aspell, "from its header", {}};
    if (startsWith(first, kAspellReplacementMark))
        return Recognition{WordListRead::Status::ReplacementList, WordListFormat::Aspell, "from its header", {}};
    // A two-byte little-endian UTF-16 mark alone marks the Word format; a UTF-32 mark has size 4
    // and does not.
    if (bom.size == 2 && bom.encoding && bom.encoding->kind() == TextEncoding::Kind::Utf16Le)
        return Recognition{WordListRead::Status::Ok, WordListFormat::Word, "from its byte order mark", {}};
    return std::nullopt;
}

Recognition recognise(std::string_view raw, std::string_view text, const ByteOrderMark& bom, std::string_view name,
                      bool affBeside)
{
    // A Word file recognised by its mark but named as an exclusion list is refused as Negative,
    // since its words are meant as wrong.
    std::optional<Recognition> byHeader = recogniseHeader(raw, text, bom);
    if (byHeader && byHeader->format == WordListFormat::Word && isWordExclusionName(name))
        return {WordListRead::Status::Negative, WordListFormat::Word, "from the name",
                "a Word exclusion list: its words are marked as wrong"};
    if (byHeader)
        return *byHeader;
    const std::string extension = extensionOf(name);
    const std::string base = lowerAscii(baseNameOf(name));
    // The name alone also makes an exclusion list, for a file with no header or mark.
    if (isWordExclusionName(name))
        return {WordListRead::Status::Negative, WordListFormat::Word, "from the name",
                "a Word exclusion list: its words are marked as wrong"};
    // A ".dic" with a count line, or with an .aff given beside it, is a dictionary; without either
    // it is read as a personal list, whose "*word" lines mark words wrong.
    if (extension == ".dic") {
        if (hasCountLine(text) || affBeside)
            return {WordListRead::Status::Ok, WordListFormat::Hunspell, "from the name and content", {}};
        // Without a count line: what hunspell -p keeps, plain words among
        // them.
        return {WordListRead::Status::Ok, WordListFormat::HunspellPersonal, "from the name and content", {}};
    }
    if (extension == ".add")
        return {WordListRead::Status::Ok, WordListFormat::Vim, "from the name", {}};
    // The extension names no single format here, so the caller is told to give one.
    if (extension == ".pws")
        return {WordListRead::Status::CannotTell, WordListFormat::Lines, {}, {}};
    if (base == "persdict.dat")
        return {WordListRead::Status::Ok, WordListFormat::Firefox, "from the name", {}};
    // Anything else is read as one word per line.
    return {WordListRead::Status::Ok, WordListFormat::Lines, "by default", {}};
}

// Whether the content contradicts the format asked for.
std::string contradiction(WordListFormat asked, std::string_view raw, std::string_view text, const ByteOrderMark& bom)
{
    // An empty string means the content agrees with the format asked for; anything else is the
    // reason that follows "is not ...".
    const std::optional<Recognition> header = recogniseHeader(raw, text, bom);
    const bool wide = bom.encoding && !bom.encoding->bytePerLine();
    switch (asked) {
    case WordListFormat::Lines:
        return {};
    case WordListFormat::LibreOffice:
    case WordListFormat::Aspell:
        // These two formats have a header that must be there, of the same format.
        if (!header || header->format != asked)
            return "it has no " + std::string(wordListFormatName(asked)) + " header";
        return {};
    case WordListFormat::Hunspell:
    case WordListFormat::HunspellPersonal:
    case WordListFormat::Firefox:
    case WordListFormat::Vim:
        // A personal dictionary read as a dictionary would turn its forbidden
        // "*word" lines into words.
        if (asked == WordListFormat::Hunspell && !hasCountLine(text) && !raw.empty())
            return "it has no count line (a personal dictionary is hunspell-personal)";
        // A Word header is only a byte order mark, so it does not contradict these line formats;
        // an aspell or a LibreOffice header does, including one of an unread version.
        if (header && header->format != WordListFormat::Word)
            return "it is " + std::string(header->format == WordListFormat::Aspell ? "an aspell" : "a LibreOffice") +
                   " list";
        // Of these formats, only the two hunspell ones are read after a wide byte order mark.
        if (wide && asked != WordListFormat::Hunspell && asked != WordListFormat::HunspellPersonal)
            return "it is in " + bom.shown + ", not utf-8";
        return {};
    case WordListFormat::Word:
        // When size is 2, byteOrderMark has set encoding, so the dereference after && is reached
        // only with a mark.
        if (!raw.empty() && !(bom.size == 2 && bom.encoding->kind() == TextEncoding::Kind::Utf16Le))
            return "it is not utf-16le with a byte order mark";
        return {};
    }
    return {};
}

// Does the survey of the bytes contradict the encoding a file declares?
// Returns the encoding the bytes read as, or nothing when they agree.
std::optional<std::string> contradictedBy(const TextEncoding& declared, const Utf8Check& survey)
{
    // A declared UTF-8 is contradicted only when the bytes are malformed and hold no valid
    // multi-byte character, which is what text in a single-byte encoding looks like.
    if (declared.kind() == TextEncoding::Kind::Utf8)
        return survey.malformed() && !survey.multiByte() ? std::optional<std::string>("a single-byte encoding")
                                                         : std::nullopt;
    // A declared 8-bit encoding is contradicted when the bytes are well-formed UTF-8 with
    // multi-byte characters in them.
    if (declared.bytePerLine() && survey.multiByte() && !survey.malformed())
        return std::string("utf-8");
    return std::nullopt;
}

// The character set of aspell's language, when aspell knows the language.
std::optional<AspellRules> aspellLanguage(std::string_view language)
{
    return aspellRules(language);
}

// Format and encoding of a file, decided from its head and a survey of its
// bytes, then its entries read line by line.
class WordListParser {
public:
    // Everything is decided at construction; a refusal leaves a status other than Ok in the
    // result, and feed and finish then do nothing.
    WordListParser(std::string_view head, const Utf8Check& survey, const WordListReadOptions& options,
                   WordListRead& result)
        : m_result(result)
    {
        decide(head, survey, options);
    }

    // Feeds the file's bytes in pieces, from the very start; entries go to
    // onEntry, which returns false to stop. False when reading is to stop.
    template <typename Fn>
    bool feed(std::string_view bytes, Fn&& onEntry);
    template <typename Fn>
    void finish(Fn&& onEntry);

private:
    void decide(std::string_view head, const Utf8Check& survey, const WordListReadOptions& options);
    // m_encoding drives the decoding; the shown name goes to the result for describeWordListRead
    // and refusal messages.
    void setEncoding(const TextEncoding& encoding, std::string shown)
    {
        m_encoding = encoding;
        m_result.encoding = std::move(shown);
    }
    template <typename Fn>
    bool cutLines(std::string_view text, bool last, Fn& onEntry);
    template <typename Fn>
    bool line(std::string_view bytes, Fn& onEntry);
    // More than 1% of the first characters are controls, and more than a
    // stray one or two in a short list.
    bool tooManyControls() const { return m_controls > kStrayControls && m_controls * 100 > m_characters; }
    // Clears the entries so that a refused file keeps none, and returns false so that callers can
    // return it as their own result.
    bool notText(std::string detail)
    {
        m_result.status = WordListRead::Status::NotAWordList;
        m_result.detail = std::move(detail);
        m_result.entries.clear();
        return false;
    }

    WordListRead& m_result;
    TextEncoding m_encoding = TextEncoding::utf8();
    // After decide succeeds, exactly one of the two decoders is set, by whether the encoding has
    // one byte per line break.
    std::optional<LineDecoder> m_lineDecoder;
    std::optional<WideDecoder> m_wideDecoder;
    // Counted down across pieces, so a mark split over the first pieces is still skipped whole.
    std::size_t m_skip = 0; // bytes of the byte order mark still to skip
    std::string m_decoded;  // a wide piece decoded
    LineCutter m_cutter;
    // Carried between pieces, so a line spread over many pieces is still measured whole against
    // kLongestLine.
    std::size_t m_sinceBreak = 0; // bytes after the last line break seen
    std::size_t m_lineNumber = 0;
    std::size_t m_characters = 0; // of the head, counted for the share of controls
    std::size_t m_controls = 0;
    // Set once kHeadSize characters are counted; after that the share of controls is never checked
    // again.
    bool m_headChecked = false;
    bool m_inHeader = false; // LibreOffice's header, before "---"
    bool m_sawSeparator = false;
    bool m_stopped = false;
    bool m_cutOff = false; // the file ends within a character: its last line is cut off
};

void WordListParser::decide(std::string_view head, const Utf8Check& survey, const WordListReadOptions& options)
{
    using Status = WordListRead::Status;
    // The mark is read from the head, and every header test below sees the bytes after it.
    const ByteOrderMark bom = byteOrderMark(head);
    const std::string text = headText(head, bom);
    m_skip = bom.size;
    if (options.format) {
        m_result.format = *options.format;
        m_result.formatReason = "given";
        // With a format given, the header is still read, to refuse a replacement list or an unread
        // version.
        const std::optional<Recognition> header = recogniseHeader(head.substr(bom.size), text, bom);
        // A header that refuses the file (a replacement list, a version not
        // read here) refuses it as the format it names, or as lines.
        if (header && header->status != Status::Ok && header->status != Status::Negative &&
            (header->format == *options.format || *options.format == WordListFormat::Lines)) {
            m_result.status = header->status;
            m_result.detail = header->detail;
            return;
        }
        if (const std::string why = contradiction(*options.format, head.substr(bom.size), text, bom); !why.empty()) {
            m_result.status = Status::NotThisFormat;
            m_result.detail = why;
            return;
        }
        // A Word format given by the caller still refuses an exclusion list by its name, as
        // recognition does.
        if (*options.format == WordListFormat::Word && isWordExclusionName(options.name)) {
            m_result.status = Status::Negative;
            m_result.detail = "a Word exclusion list: its words are marked as wrong";
            return;
        }
    } else {
        // The .aff being given counts as lying beside the file.
        const Recognition found =
            recognise(head.substr(bom.size), text, bom, options.name, options.hunspellAff.has_value());
        m_result.format = found.format;
        m_result.formatReason = found.reason;
        if (found.status != Status::Ok) {
            m_result.status = found.status;
            m_result.detail = found.detail;
            return;
        }
    }
    const WordListFormat format = m_result.format;
    // Only the LibreOffice format starts inside a header; line() leaves it at the "---" line.
    m_inHeader = format == WordListFormat::LibreOffice;

    // The encoding, by the first rule that says one.
    if (bom.encoding) {
        setEncoding(*bom.encoding, bom.shown);
    } else if (format == WordListFormat::Firefox || format == WordListFormat::LibreOffice) {
        setEncoding(TextEncoding::utf8(), "utf-8");
    } else if (format == WordListFormat::Word) {
        setEncoding(TextEncoding::utf16le(), "utf-16le");
    } else {
        std::string declared;
        std::string shownSuffix;
        // A hunspell list is declared by its .aff's SET line; a Vim list by its "/encoding=" line.
        if ((format == WordListFormat::Hunspell || format == WordListFormat::HunspellPersonal) && options.hunspellAff)
            declared = affEncoding(*options.hunspellAff);
        else if (format == WordListFormat::Vim)
            declared = vimEncoding(text);
        std::optional<AspellRules> language;
        if (format == WordListFormat::Aspell) {
            // "personal_ws-1.1 en 3 iso8859-1" declares its encoding in the fourth field; with two
            // or three fields, the language's character set stands for it.
            const std::vector<std::string_view> fields = fieldsOf(firstLine(text));
            if (fields.size() >= 4)
                declared = std::string(fields[3]);
            else if (fields.size() >= 2) {
                language = aspellLanguage(fields[1]);
                // An unknown language is refused only when --encoding does not say how to read the
                // list.
                if (!language && !options.encoding) {
                    m_result.status = Status::UnknownLanguage;
                    m_result.detail = std::string(fields[1]);
                    return;
                }
                if (language) {
                    declared = language->charset;
                    shownSuffix = " (aspell's " + language->language + ")";
                }
            }
        }
        std::optional<TextEncoding> encoding;
        if (!declared.empty()) {
            // A declared name that is not known gives UnknownEncoding, with the name kept in the
            // result's encoding for the message.
            encoding = TextEncoding::named(declared);
            if (!encoding) {
                m_result.status = Status::UnknownEncoding;
                m_result.encoding = declared;
                return;
            }
            // A conflict between declaration and bytes is refused unless --encoding was given;
            // then the declaration is dropped and the given encoding used.
            if (const std::optional<std::string> bytes = contradictedBy(*encoding, survey)) {
                if (!options.encoding) {
                    m_result.status = Status::ConflictingEncodings;
                    m_result.encoding = encoding->name();
                    m_result.detail = "it declares " + encoding->name() + shownSuffix + " but its bytes read as " +
                                      *bytes + "; --encoding says which to use";
                    return;
                }
                encoding.reset();
            }
        }
        if (encoding) {
            setEncoding(*encoding, encoding->name() + shownSuffix);
        } else if (options.encoding) {
            setEncoding(*options.encoding, options.encoding->name());
        } else if (format == WordListFormat::Vim) {
            // Vim reads a list without "/encoding=" in its own 'encoding',
            // UTF-8 on today's systems.
            setEncoding(TextEncoding::utf8(), "utf-8");
        } else if (!survey.multiByte() && survey.malformed()) {
            setEncoding(TextEncoding::cp1252(), "cp1252");
        } else {
            setEncoding(TextEncoding::utf8(), "utf-8");
        }
    }
    if (m_encoding.bytePerLine())
        m_lineDecoder.emplace(m_encoding);
    else
        m_wideDecoder.emplace(m_encoding.kind());
}

template <typename Fn>
bool WordListParser::feed(std::string_view bytes, Fn&& onEntry)
{
    // Once stopped or refused, no further piece is read.
    if (m_stopped || m_result.status != WordListRead::Status::Ok)
        return false;
    // Skips what is left of the byte order mark in this piece; a piece shorter than the mark
    // leaves the rest for the next.
    const std::size_t skipped = std::min(m_skip, bytes.size());
    bytes.remove_prefix(skipped);
    m_skip -= skipped;
    if (m_wideDecoder) {
        // m_decoded is reused for each piece, so the views handed to the cutter are valid only
        // during this call.
        m_decoded.clear();
        m_wideDecoder->feed(bytes, m_decoded);
        return cutLines(m_decoded, false, onEntry);
    }
    return cutLines(bytes, false, onEntry);
}

template <typename Fn>
void WordListParser::finish(Fn&& onEntry)
{
    if (m_stopped || m_result.status != WordListRead::Status::Ok)
        return;
    bool whole = true;
    if (m_wideDecoder) {
        m_decoded.clear();
        // whole is false when the file ends within a wide character.
        whole = m_wideDecoder->finish(m_decoded);
        // The decoded rest goes through the cutter first, not as the last piece, so that the final
        // cut below handles only what follows the last break.
        if (!cutLines(m_decoded, false, onEntry))
            return;
    }
    // A last character that lost bytes leaves its entry not what was
    // written: that entry is refused, or a refusal of its own stands for it
    // when the lost bytes followed a line break.
    m_cutOff = !whole;
    // Measured before the final cut: bytes after the last break mean the cut-off character belongs
    // to that last line, which line() marks itself.
    const bool tail = m_sinceBreak > 0;
    if (!cutLines({}, true, onEntry))
        return;
    // When the file ended right after a break, the lost bytes get an entry of their own, one line
    // past the last.
    if (m_cutOff && !tail) {
        WordListEntry cut;
        cut.line = m_lineNumber + 1;
        cut.problem = "cut off at the end of the file";
        if (!onEntry(std::move(cut)))
            return;
    }
    // A file shorter than the head gets its share of controls checked here, over all it held.
    if (!m_headChecked && tooManyControls())
        notText("more than 1% of its characters are control characters");
    else if (m_result.format == WordListFormat::LibreOffice && !m_sawSeparator) {
        m_result.status = WordListRead::Status::NotThisFormat;
        m_result.detail = "it has no \"---\" line";
        m_result.entries.clear();
    }
}

template <typename Fn>
bool WordListParser::cutLines(std::string_view text, bool last, Fn& onEntry)
{
    // Both checks look at each piece before the cutter: a NUL, or more than kLongestLine bytes
    // with no line break, refuses the file.
    if (!text.empty()) {
        // A NUL is no character of a word list; the cutter would end the
        // text there.
        if (std::memchr(text.data(), '\0', text.size()))
            return notText("it holds a NUL character");
        // A line that never ends would be held whole.
        const auto* lf = static_cast<const char*>(::memrchr(text.data(), '\n', text.size()));
        const auto* cr = static_cast<const char*>(::memrchr(text.data(), '\r', text.size()));
        const char* lastBreak = std::max(lf, cr);
        // "ab\ncd" leaves 2 bytes after the last break; a piece with no break at all adds its
        // whole size to the count carried from before.
        m_sinceBreak = lastBreak ? static_cast<std::size_t>(text.data() + text.size() - lastBreak - 1)
                                 : m_sinceBreak + text.size();
        if (m_sinceBreak > kLongestLine)
            return notText("a line is longer than 1 MB");
    }
    bool going = true;
    // going keeps line()'s answer, since the cutter's own return is not looked at here.
    auto onLine = [&](std::string_view bytes) {
        going = line(bytes, onEntry);
        return going;
    };
    if (last)
        m_cutter.finish(text, onLine);
    else
        m_cutter.feed(text, onLine);
    return going;
}

template <typename Fn>
bool WordListParser::line(std::string_view bytes, Fn& onEntry)
{
    ++m_lineNumber;
    // The same limit as in cutLines, for a line the cutter hands over whole.
    if (bytes.size() > kLongestLine)
        return notText("a line is longer than 1 MB");
    // The share of control characters in the first 64 KiB.
    if (!m_headChecked) {
        for (const char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            // In UTF-8 a continuation byte is no character of its own, so a two-byte letter counts
            // once.
            if (m_encoding.kind() == TextEncoding::Kind::Utf8 && (byte & 0xC0) == 0x80)
                continue;
            ++m_characters;
            // A tab is text, not a control; a line break counts as one plain character below.
            if ((byte < 0x20 && byte != '\t') || byte == 0x7F)
                ++m_controls;
        }
        m_characters += 1; // the line break
        // Decided once the head is counted: 70000 characters with 701 controls is over 1% and
        // refused.
        if (m_characters >= kHeadSize) {
            m_headChecked = true;
            if (tooManyControls())
                return notText("more than 1% of its characters are control characters");
        }
    }

    WordListEntry entry;
    entry.line = m_lineNumber;
    std::string_view raw = trimBlanks(bytes);
    const WordListFormat format = m_result.format;
    // Headers and syntax first: they are ASCII in every encoding read here.
    if (m_lineNumber == 1 && format == WordListFormat::Aspell)
        return true;
    if (m_lineNumber == 1 && format == WordListFormat::Hunspell && isDigits(raw))
        return true;
    if (format == WordListFormat::LibreOffice) {
        if (m_inHeader) {
            // Only the "---" line ends the header; the lines before it are header fields and never
            // words.
            if (raw == "---") {
                m_inHeader = false;
                m_sawSeparator = true;
            } else if (startsWith(lowerAscii(raw), "type:") && trimBlanks(lowerAscii(raw).substr(5)) == "negative") {
                m_result.status = WordListRead::Status::Negative;
                m_result.detail = "a negative dictionary: its words are marked as wrong";
                m_result.entries.clear();
                return false;
            }
            return true;
        }
        if (startsWith(raw, "#"))
            return true;
    }
    // Vim's "#" comments and "/" lines such as "/encoding=" are no words.
    if (format == WordListFormat::Vim && (startsWith(raw, "#") || startsWith(raw, "/")))
        return true;
    if (raw.empty())
        return true;

    std::string_view word = raw;
    std::string unescaped;
    switch (format) {
    case WordListFormat::Hunspell: {
        // Fields after a tab, or after a blank followed by a morphological
        // field ("po:noun"); "\/" is a slash of the word, the first other
        // "/" starts the flags.
        word = word.substr(0, word.find('\t'));
        word = word.substr(0, morphologicalField(word));
        for (std::size_t i = 0; i < word.size(); ++i) {
            if (word[i] == '\\' && i + 1 < word.size() && word[i + 1] == '/') {
                unescaped.push_back('/');
                ++i;
            } else if (word[i] == '/') {
                break;
            } else {
                unescaped.push_back(word[i]);
            }
        }
        word = unescaped;
        break;
    }
    case WordListFormat::HunspellPersonal:
        // raw is not empty here, so front() is safe; "*bad/good" gives "bad" marked wrong.
        if (word.front() == '*') {
            entry.markedWrong = true;
            word.remove_prefix(1);
        }
        word = word.substr(0, word.find('/'));
        break;
    case WordListFormat::Vim: {
        // Vim has no escape: the first "/" starts the flags. "!" marks a
        // wrong word; "?" a rare one, which is still correct; "=" (keep
        // case) and region numbers leave the word as it is.
        const std::size_t slash = word.find('/');
        if (slash != std::string_view::npos) {
            // "word/!" is marked wrong; "word/?" and "word/=" stay correct words.
            entry.markedWrong = word.substr(slash + 1).find('!') != std::string_view::npos;
            word = word.substr(0, slash);
        }
        break;
    }
    case WordListFormat::LibreOffice: {
        // A replacement or a model word follows "==" (or "//" in newer
        // files); in the word, "=" marks a hyphenation point and "[...]" a
        // hyphenation pattern.
        word = word.substr(0, std::min(word.find("=="), word.find("//")));
        bool inPattern = false;
        for (const char c : word) {
            if (c == '[')
                inPattern = true;
            else if (c == ']')
                inPattern = false;
            else if (!inPattern && c != '=')
                unescaped.push_back(c);
        }
        word = unescaped;
        break;
    }
    default:
        break;
    }
    // Cutting at a flag or field can leave blanks before it, so the word is trimmed again.
    word = trimBlanks(word);
    // An empty word marked wrong is still passed on, but an empty word is otherwise no entry.
    if (word.empty() && !entry.markedWrong)
        return true;

    if (m_lineDecoder) {
        // A word that does not decode is kept as Windows-1252 would show it, with a problem that
        // refuses it.
        if (!m_lineDecoder->decode(word, entry.text)) {
            entry.text = cp1252ToUtf8(word); // shown as Windows-1252 would show it
            entry.problem = "not valid " + m_encoding.name();
        }
    } else {
        entry.text = std::string(word);
    }
    // m_cutOff is set only in finish, before the final cut, so only the last line can get this
    // problem.
    if (m_cutOff && entry.problem.empty())
        entry.problem = "cut off at the end of the file";
    // onEntry's false stops the read, and later pieces and finish then do nothing.
    if (!onEntry(std::move(entry))) {
        m_stopped = true;
        return false;
    }
    return true;
}

// The survey runs over all bytes before the parser is built, because decide needs it; keepEntries
// false decides the format and encoding and drops every entry.
WordListRead readWhole(std::string_view bytes, const WordListReadOptions& options, bool keepEntries)
{
    WordListRead result;
    Utf8Check survey;
    survey.feed(bytes);
    survey.finish();
    WordListParser parser(bytes.substr(0, kHeadSize), survey, options, result);
    auto keep = [&](WordListEntry&& entry) {
        if (keepEntries)
            result.entries.push_back(std::move(entry));
        return true;
    };
    // finish runs only when feeding did not stop or refuse.
    if (parser.feed(bytes, keep))
        parser.finish(keep);
    return result;
}

} // namespace

std::string_view wordListFormatName(WordListFormat format)
{
    for (const auto& [value, name] : kFormatNames)
        if (value == format)
            return name;
    return {};
}

// Names match exactly, in lower case as listed; "Lines" is not found.
std::optional<WordListFormat> parseWordListFormat(std::string_view name)
{
    for (const auto& [value, known] : kFormatNames)
        if (known == name)
            return value;
    return std::nullopt;
}

std::string wordListFormatNames()
{
    std::string names;
    for (const auto& [value, name] : kFormatNames)
        names += (names.empty() ? "" : ", ") + std::string(name);
    return names;
}

// No .aff is assumed beside, and the status is dropped, so a ".pws" file reports lines and an
// exclusion list reports the Word format.
WordListFormat recogniseWordList(std::string_view bytes, std::string_view name)
{
    const ByteOrderMark bom = byteOrderMark(bytes);
    const std::string text = headText(bytes.substr(0, kHeadSize), bom);
    return recognise(bytes.substr(bom.size), text, bom, name, false).format;
}

std::string affixFilePath(const std::string& dicPath)
{
    const std::size_t slash = dicPath.rfind('/');
    const std::size_t dot = dicPath.rfind('.');
    // A dot in a folder name is no extension: "dir/en.US/words" gives "dir/en.US/words.aff", and
    // "a/en_US.dic" gives "a/en_US.aff".
    const std::string stem =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dicPath.substr(0, dot) : dicPath;
    return stem + ".aff";
}

WordListRead readWordList(std::string_view bytes, const WordListReadOptions& options)
{
    return readWhole(bytes, options, true);
}

std::string describeWordListRead(const WordListRead& read)
{
    // "Format: hunspell (utf-8, from the name and content)"; an empty reason shows "given".
    std::string text = "Format: " + std::string(wordListFormatName(read.format)) + " (";
    if (!read.encoding.empty())
        text += read.encoding + ", ";
    return text + (read.formatReason.empty() ? std::string("given") : read.formatReason) + ")";
}

namespace {

// "a LibreOffice dictionary", as a sentence names a format.
std::string describedFormat(WordListFormat format)
{
    switch (format) {
    case WordListFormat::Lines:
        return "a list of lines";
    case WordListFormat::LibreOffice:
        return "a LibreOffice dictionary";
    case WordListFormat::Hunspell:
        return "a hunspell dictionary";
    case WordListFormat::HunspellPersonal:
        return "a hunspell personal dictionary";
    case WordListFormat::Aspell:
        return "an aspell personal list";
    case WordListFormat::Word:
        return "a Word custom dictionary";
    case WordListFormat::Firefox:
        return "a Firefox dictionary";
    case WordListFormat::Vim:
        return "a Vim word list";
    }
    return {};
}

} // namespace

std::string describeWordListRefusal(const WordListRead& read, const std::string& shownSource)
{
    using Status = WordListRead::Status;
    const std::string format(wordListFormatName(read.format));
    // Ok gives an empty string; every refusal but CannotTell and UnknownLanguage ends "nothing
    // imported".
    switch (read.status) {
    case Status::Ok:
        return {};
    case Status::NotThisFormat:
        return shownSource + " is not " + describedFormat(read.format) +
               (read.detail.empty() ? "" : ": " + read.detail) + "; nothing imported";
    case Status::Negative:
        return shownSource + " is " + read.detail + "; nothing imported";
    case Status::UnknownEncoding:
        return shownSource + ": the encoding " + read.encoding + " is not one Lexido reads; nothing imported";
    case Status::ConflictingEncodings:
        return shownSource + ": " + read.detail + "; nothing imported";
    case Status::NotAWordList:
        return shownSource + " is not a word list (" + read.detail + "); nothing imported";
    case Status::CannotTell:
        return "cannot tell the format of " + shownSource + "; use --format";
    case Status::ReplacementList:
        return shownSource + " is an aspell replacement list, not a word list; nothing imported";
    case Status::UnreadVersion:
        return shownSource + " is " + read.detail + ", which Lexido does not read; nothing imported";
    // The languages are read when the message is built, so the list is what aspell knows at that
    // moment.
    case Status::UnknownLanguage: {
        std::string known;
        for (const std::string& language : aspellLanguages())
            known += (known.empty() ? "" : ", ") + language;
        return shownSource + ": aspell does not know the language \"" + read.detail + "\" (it knows " + known +
               "); --encoding says how to read it";
    }
    }
    return {};
}

// ---- Importing ----

ImportPlanner::ImportPlanner(const LemmaList& lemmata, ImportReporting reporting)
    : m_lemmata(lemmata), m_reporting(std::move(reporting))
{
    // Each lemma counts its bytes plus 2, as does each one take adds: lemmata "ab" and "c" start
    // the length at 4 + 3 = 7.
    for (std::size_t i = 0; i < lemmata.count(); ++i)
        m_length += lemmata.get(i).size() + 2;
}

// Every refusal is reported and counted, but only the first kKeptRefusals are kept in the plan.
void ImportPlanner::refuse(std::size_t line, std::string_view entry, std::string reason)
{
    ImportRefusal refusal{line, shortenedText(entry, kQuotedCharacters), std::move(reason)};
    if (m_reporting.refused)
        m_reporting.refused(refusal);
    ++m_plan.refusedCount;
    if (m_plan.refused.size() < kKeptRefusals)
        m_plan.refused.push_back(std::move(refusal));
}

bool ImportPlanner::take(const WordListEntry& entry)
{
    // Checks go in order: a problem the reader found, an empty entry, a word marked wrong, then
    // typedLemma's rules.
    const std::string_view text = trimBlanks(entry.text);
    if (!entry.problem.empty()) {
        refuse(entry.line, text, entry.problem);
        return true;
    }
    if (text.empty())
        return true;
    if (entry.markedWrong) {
        refuse(entry.line, text, "marked wrong");
        return true;
    }
    TypedLemma lemma = typedLemma(text);
    if (!lemma.ok()) {
        // A report shows the entry, where an invisible character shows as
        // nothing: the reason names it (a C0 control is shown escaped).
        std::string reason = std::move(lemma.problem);
        // Only an invisible character of code point 0x20 or above, other than 0x7F, is named; C0
        // controls and 0x7F get no name added.
        if (const std::optional<InvisibleCharacter> invisible = findInvisible(text);
            invisible && invisible->codePoint >= 0x20 && invisible->codePoint != 0x7F)
            reason += " (" + codePointName(invisible->codePoint) + ")";
        refuse(entry.line, text, std::move(reason));
        return true;
    }
    // A lemma already in the dictionary, case ignored, is counted present; same is called only
    // when the spelling differs from the one stored.
    const std::ptrdiff_t found = m_lemmata.findIgnoringCase(lemma.text);
    if (found >= 0) {
        ++m_plan.present;
        const std::string_view met = m_lemmata.get(static_cast<std::size_t>(found));
        if (m_reporting.same && met != lemma.text)
            m_reporting.same(entry.line, std::string(text), cp1252ToUtf8(met));
        return true;
    }
    m_key.clear();
    // Entries of the import that share a sort key count as one: the later ones are present,
    // compared with the spelling first added.
    appendSortKey(lemma.text, m_key);
    const auto [at, inserted] = m_seen.try_emplace(m_key, m_plan.added.size());
    if (!inserted) {
        ++m_plan.present;
        const std::string& met = m_plan.added[at->second];
        if (m_reporting.same && met != lemma.text)
            m_reporting.same(entry.line, std::string(text), cp1252ToUtf8(met));
        return true;
    }
    m_length += lemma.text.size() + 2;
    m_plan.added.push_back(std::move(lemma.text));
    // The lemma that passed the limit stays in added; its line is kept and the false return ends
    // the reading.
    if (m_length > kMaxTextLength) {
        m_overflowLine = entry.line;
        return false;
    }
    return true;
}

ImportPlan planImport(const LemmaList& lemmata, const std::vector<WordListEntry>& entries)
{
    ImportPlanner planner(lemmata);
    for (const WordListEntry& entry : entries)
        planner.take(entry);
    return planner.takePlan();
}

void replanImport(ImportPlan& plan, const LemmaList& lemmata)
{
    // remove_if keeps the order of the lemmata left; those the dictionary now holds move to the
    // present count.
    const auto kept = std::remove_if(plan.added.begin(), plan.added.end(),
                                     [&](const std::string& lemma) { return lemmata.findIgnoringCase(lemma) >= 0; });
    plan.present += static_cast<std::size_t>(plan.added.end() - kept);
    plan.added.erase(kept, plan.added.end());
}

WordListImport planWordListImport(const std::string& sourcePath, const LemmaList& lemmata,
                                  const WordListReadOptions& given, const ImportReporting& reporting)
{
    WordListImport result;
    WordListReadOptions options = given;
    // The path stands in as the name, so recognition can go by its extension.
    if (options.name.empty())
        options.name = sourcePath;

    constexpr std::size_t kBlock = 1 << 20;
    std::string block(kBlock, '\0');
    InputFile file;
    if (const IoResult opened = file.open(sourcePath); !opened) {
        result.error = opened.error;
        return result;
    }
    // A regular file can be read twice from the start; anything else is read once, and its head is
    // fed again before the rest.
    const bool regular = file.isRegular();
    // The head decides the format; a regular file is surveyed whole for its
    // encoding, then read again from the start.
    std::string head;
    Utf8Check survey;
    bool ended = false;
    // A regular file is surveyed to its end; another stops once its head is full, and its survey
    // covers only what was read.
    while (!ended) {
        std::size_t got = 0;
        if (const IoResult read = file.read(block.data(), block.size(), got); !read) {
            result.error = read.error;
            return result;
        }
        ended = got == 0;
        const std::string_view piece(block.data(), got);
        if (head.size() < kHeadSize)
            head.append(piece.substr(0, kHeadSize - head.size()));
        survey.feed(piece);
        if (!regular && head.size() >= kHeadSize)
            break;
    }
    survey.finish();

    ImportPlanner planner(lemmata, reporting);
    WordListParser parser(head, survey, options, result.read);
    auto take = [&](WordListEntry&& entry) { return planner.take(entry); };
    // A refused read returns an empty plan, with the reason in result.read for
    // describeWordListRefusal.
    if (!result.read) {
        result.plan = planner.takePlan();
        return result;
    }
    if (reporting.decided)
        reporting.decided(result.read);
    std::string_view first;
    InputFile again;
    InputFile* source = &file;
    if (regular) {
        // The second pass reads the file again from its first byte, byte order mark included: feed
        // skips the mark itself.
        if (const IoResult opened = again.open(sourcePath); !opened) {
            result.error = opened.error;
            return result;
        }
        source = &again;
    } else {
        first = head;
    }
    // For a regular file first is empty, and feeding it only returns whether reading may go on.
    bool going = parser.feed(first, take);
    while (going) {
        std::size_t got = 0;
        if (const IoResult read = source->read(block.data(), block.size(), got); !read) {
            result.error = read.error;
            return result;
        }
        if (got == 0) {
            parser.finish(take);
            break;
        }
        going = parser.feed(std::string_view(block.data(), got), take);
    }
    // Taken before the plan, for describeImportStop when the text would have passed its limit.
    result.stoppedAtLine = planner.overflowLine();
    result.plan = planner.takePlan();
    return result;
}

std::string describeImportStop(const WordListImport& import, const std::string& shownSource)
{
    return "needs more than " + std::to_string(kMaxTextLength) + " characters (stopped at line " +
           std::to_string(import.stoppedAtLine) + " of " + shownSource + "); nothing imported";
}

ImportFit importFit(const TextFit& current, const std::vector<std::string>& added)
{
    // Works on a copy, so the caller's fit stays as it was; each added lemma counts as one more
    // line.
    TextFit text = current;
    for (const std::string& lemma : added)
        text.addLine(lemma);
    return {text.length(), text.distinctBytes(), text.status()};
}

std::string describeImportFit(const ImportFit& fit)
{
    if (fit.status == PackStatus::TooManySymbols)
        return "needs " + std::to_string(fit.distinctBytes) + " of " + std::to_string(kMaxDistinctBytes) +
               " byte values";
    return "needs " + std::to_string(fit.length) + " of " + std::to_string(kMaxTextLength) + " characters";
}

std::string importOutcomeText(const ImportPlan& plan)
{
    // The larger of the two, for a plan whose count was not kept beside its refusals.
    const std::size_t refused = std::max(plan.refusedCount, plan.refused.size());
    return "Imported " + std::to_string(plan.added.size()) + " lemmata (" + std::to_string(plan.present) +
           " already present, " + std::to_string(refused) + " refused)";
}

// ---- Writing ----

namespace {

// What our reader would take for a header when it stands first in a list of
// lines.
bool looksLikeHeader(std::string_view line)
{
    // The written list's first line is refused when the reader would take it for a header or a
    // byte order mark, and its words would then be lost.
    return startsWith(line, kLibreOfficeFamily) || startsWith(line, kAspellMark) ||
           startsWith(line, kAspellReplacementMark) || startsWith(line, kLibreOfficeBinary) ||
           startsWith(line, kUtf8Bom) || startsWith(line, kUtf16LeBom) || startsWith(line, kUtf16BeBom);
}

// Vim's :mkspell cuts a longer word (in UTF-8) to this many bytes, and drops
// one of 254 bytes or more.
constexpr std::size_t kVimWordBytes = 234;

// hunspell accepts no word of this many characters or more when its
// dictionary is in an 8-bit encoding (with a UTF-8 one, none of 300 bytes or
// more); a personal list may serve with either.
constexpr std::size_t kHunspellWordCharacters = 100;

// "a/b" becomes "a\/b", which the hunspell reader reads back as "a/b".
std::string escapeSlashes(std::string_view lemma)
{
    std::string out;
    out.reserve(lemma.size());
    for (const char c : lemma) {
        if (c == '/')
            out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

bool isControl(char c)
{
    // NUL is not tested here; 0x01 to 0x1F and 0x7F are.
    return (c >= 0x01 && c <= 0x1F) || c == 0x7F;
}

std::string knownLanguages(const std::vector<std::string>& dataDirs)
{
    std::string known;
    for (const std::string& language : dataDirs.empty() ? aspellLanguages() : aspellLanguages(dataDirs))
        known += (known.empty() ? "" : ", ") + language;
    return known;
}

} // namespace

WordListWrite writeWordList(const LemmaList& lemmata, const WordListWriteOptions& options)
{
    WordListWrite result;
    const WordListFormat format = options.format;
    std::optional<AspellRules> aspell;
    if (format == WordListFormat::Aspell) {
        // An empty language writes for "en"; an unknown one writes nothing and lists the known
        // languages in rules.
        const std::string language = options.language.empty() ? std::string("en") : options.language;
        aspell = options.aspellDataDirs.empty() ? aspellRules(language) : aspellRules(language, options.aspellDataDirs);
        if (!aspell) {
            result.unknownLanguage = true;
            result.rules = knownLanguages(options.aspellDataDirs);
            return result;
        }
        result.rules = aspell->source;
    }
    std::vector<std::string> lines; // as they go into the file, before the encoding
    auto refuse = [&](std::string_view lemma, std::string reason) {
        // The lemma is stored in Windows-1252 and shown in UTF-8.
        result.refused.push_back({cp1252ToUtf8(lemma), std::move(reason)});
    };
    for (std::size_t i = 0; i < lemmata.count(); ++i) {
        const std::string_view lemma = lemmata.get(i);
        // Checks that hold for every format come first, then the format's own reading rules.
        if (lemma.empty()) {
            refuse(lemma, "an empty lemma");
            continue;
        }
        if (std::any_of(lemma.begin(), lemma.end(), isControl)) {
            refuse(lemma, "holds a control character");
            continue;
        }
        if (findInvisibleCp1252(lemma)) {
            refuse(lemma, "holds an invisible character");
            continue;
        }
        if (lemma.front() == ' ' || lemma.back() == ' ') {
            refuse(lemma, "begins or ends with a blank");
            continue;
        }
        std::string reason;
        switch (format) {
        case WordListFormat::Lines:
            // Only the first lemma actually written is tested: after a refused one, the next is
            // the first line.
            if (lines.empty() && looksLikeHeader(lemma))
                reason = "would be read as a header in the first line";
            break;
        case WordListFormat::Word:
        case WordListFormat::Firefox:
            break;
        case WordListFormat::LibreOffice:
            // Each refusal mirrors how the LibreOffice reader cuts a word: comments, hyphenation
            // marks and a "//" tail.
            if (lemma.front() == '#')
                reason = "LibreOffice skips a line that begins with \"#\"";
            else if (lemma.find('=') != std::string_view::npos)
                reason = "LibreOffice reads \"=\" as a hyphenation point";
            else if (lemma.find_first_of("[]") != std::string_view::npos)
                reason = "LibreOffice reads \"[...]\" as a hyphenation pattern";
            else if (lemma.find("//") != std::string_view::npos)
                reason = "\"//\" would end the word there";
            break;
        case WordListFormat::Aspell:
            reason = aspellRefusal(*aspell, cp1252ToUtf8(lemma));
            break;
        case WordListFormat::Vim:
            if (lemma.front() == '#')
                reason = "Vim reads it as a comment";
            else if (lemma.find('/') != std::string_view::npos)
                reason = "Vim reads \"/\" as the start of flags";
            else if (cp1252ToUtf8(lemma).size() > kVimWordBytes)
                reason = "Vim keeps only the first " + std::to_string(kVimWordBytes) + " bytes of a word";
            break;
        case WordListFormat::Hunspell:
            if (lines.empty() && isDigits(lemma))
                break; // the count line comes first, so a number stays a word
            if (morphologicalField(lemma) != std::string_view::npos)
                reason = "hunspell reads the part after the blank as a morphological field";
            break;
        case WordListFormat::HunspellPersonal:
            if (lemma.front() == '*')
                reason = "hunspell reads \"*\" at the start as a forbidden word";
            else if (lemma.find('/') != std::string_view::npos)
                reason = "hunspell reads \"/\" as the start of a model word";
            else if (lemma.size() >= kHunspellWordCharacters)
                reason = "hunspell checks no word of " + std::to_string(kHunspellWordCharacters) +
                         " characters or more with an 8-bit dictionary";
            break;
        }
        if (!reason.empty()) {
            refuse(lemma, std::move(reason));
            continue;
        }
        std::string line = format == WordListFormat::Hunspell ? escapeSlashes(lemma) : std::string(lemma);
        if (format == WordListFormat::Lines) {
            std::string encoded;
            char32_t offending = 0;
            // The encoded text is thrown away: this only tells whether the lemma fits the chosen
            // encoding, before the whole list is encoded below.
            if (!encodeText(options.encoding, line, encoded, &offending)) {
                refuse(lemma, "has a character that " + options.encoding.name() + " cannot hold");
                continue;
            }
        }
        lines.push_back(std::move(line));
    }
    // The count of lemmata written; aspell's header and the count line report the same number.
    result.written = lines.size();

    std::string text; // Windows-1252, LF after each line
    const std::string count = std::to_string(lines.size());
    switch (format) {
    case WordListFormat::LibreOffice:
        text = std::string(kLibreOfficeMark) + "\nlang: " + (options.language.empty() ? "<none>" : options.language) +
               "\ntype: positive\n---\n";
        break;
    case WordListFormat::Hunspell:
        text = count + "\n";
        break;
    case WordListFormat::Aspell:
        text = "personal_ws-1.1 " + aspell->language + " " + count + " utf-8\n";
        break;
    case WordListFormat::Vim:
        // Vim reads an undeclared list in its own 'encoding', Latin-1 under
        // a C locale; declared, it converts the words to that encoding.
        text = "/encoding=utf-8\n";
        break;
    default:
        break;
    }
    // The Word format has no header: its mark, then every line with CR LF, in little-endian
    // UTF-16.
    if (format == WordListFormat::Word) {
        result.bytes = std::string(kUtf16LeBom);
        for (const std::string& line : lines)
            encodeText(TextEncoding::utf16le(), line + "\r\n", result.bytes);
        return result;
    }
    for (const std::string& line : lines)
        text.append(line).push_back('\n');
    // Only the lines format uses the chosen encoding; every other one is written in UTF-8, as the
    // headers declare.
    encodeText(format == WordListFormat::Lines ? options.encoding : TextEncoding::utf8(), text, result.bytes);
    return result;
}

ExportResult exportWordList(const LemmaList& lemmata, const std::string& dictPath, const std::string& outPath,
                            const WordListWriteOptions& options)
{
    ExportResult result;
    FileIdentity dictionaryFile;
    FileIdentity outFile;
    // The same device and inode mean one file under two names; when either file cannot be
    // identified, for instance an output not yet there, the export goes ahead.
    if (identifyFile(dictPath, dictionaryFile) && identifyFile(outPath, outFile) &&
        dictionaryFile.device == outFile.device && dictionaryFile.inode == outFile.inode) {
        result.status = ExportStatus::SameFile;
        return result;
    }
    result.written = writeWordList(lemmata, options);
    if (result.written.unknownLanguage) {
        result.status = ExportStatus::UnknownLanguage;
        return result;
    }
    // Written atomically, so a failed write leaves any older output file as it was.
    if (const IoResult saved = writeFileAtomically(outPath, result.written.bytes.data(), result.written.bytes.size());
        !saved) {
        result.status = ExportStatus::WriteFailed;
        result.error = saved.error;
    }
    return result;
}

std::string exportOutcomeText(const WordListWrite& written)
{
    return "Exported " + std::to_string(written.written) + " lemmata (" + std::to_string(written.refused.size()) +
           " refused)";
}

std::string describeExportFailure(const ExportResult& result, const std::string& shownOut, const std::string& shownDict)
{
    if (result.status == ExportStatus::SameFile)
        return "'" + shownOut + "' and '" + shownDict + "' are the same file; nothing was written";
    if (result.status == ExportStatus::UnknownLanguage)
        return "aspell does not know that language (it knows " + result.written.rules + "); nothing was written";
    // Any other failure is the write's, shown with the system's text for its errno.
    return shownOut + ": " + systemErrorText(result.error);
}

} // namespace lexido
