#include "operations/wordlists.h"

#include <algorithm>
#include <array>
#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>
#include <unordered_set>

#include "base/cp1252.h"
#include "base/localetext.h"
#include "operations/dictionary.h"

namespace lexido {

namespace {

constexpr std::array<std::pair<WordListFormat, std::string_view>, 7> kFormatNames = {{
    {WordListFormat::Lines, "lines"},
    {WordListFormat::LibreOffice, "libreoffice"},
    {WordListFormat::Hunspell, "hunspell"},
    {WordListFormat::Aspell, "aspell"},
    {WordListFormat::Word, "word"},
    {WordListFormat::Firefox, "firefox"},
    {WordListFormat::Vim, "vim"},
}};

constexpr std::array<std::pair<TextEncoding, std::string_view>, 4> kEncodingNames = {{
    {TextEncoding::Utf8, "utf-8"},
    {TextEncoding::Cp1252, "cp1252"},
    {TextEncoding::Latin1, "iso-8859-1"},
    {TextEncoding::Latin9, "iso-8859-15"},
}};

constexpr std::string_view kLibreOfficeMark = "OOoUserDict1";
constexpr std::string_view kAspellMark = "personal_ws-";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

std::string lowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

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

bool isDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The lines of a text, cut at CR LF, lone CR and lone LF; a NUL is kept as a
// character (the entry holding it is refused later, never the rest lost).
std::vector<std::string_view> cutLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

bool isValidUtf8(std::string_view text)
{
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0)
            return false;
    }
    return true;
}

void appendUtf8(std::string& out, UChar32 c)
{
    char buffer[4];
    int32_t n = 0;
    UBool error = false;
    U8_APPEND(buffer, n, 4, c, error);
    if (!error)
        out.append(buffer, static_cast<std::size_t>(n));
}

std::string utf16ToUtf8(std::string_view bytes, bool bigEndian)
{
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a)));
    }
    std::string out;
    out.reserve(units.size());
    const int32_t length = static_cast<int32_t>(units.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U16_NEXT(units.data(), i, length, c);
        // An unpaired surrogate is no character: it becomes U+FFFD, which the
        // import then refuses as one Windows-1252 cannot hold.
        if (U16_IS_SURROGATE(c))
            c = 0xFFFD;
        appendUtf8(out, c);
    }
    return out;
}

// The Latin-9 characters that differ from Latin-1.
char32_t latin9CodePoint(unsigned char byte)
{
    switch (byte) {
    case 0xA4:
        return 0x20AC;
    case 0xA6:
        return 0x0160;
    case 0xA8:
        return 0x0161;
    case 0xB4:
        return 0x017D;
    case 0xB8:
        return 0x017E;
    case 0xBC:
        return 0x0152;
    case 0xBD:
        return 0x0153;
    case 0xBE:
        return 0x0178;
    default:
        return byte;
    }
}

std::string decode(std::string_view bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return std::string(bytes);
    case TextEncoding::Cp1252:
        return cp1252ToUtf8(bytes);
    case TextEncoding::Latin1:
    case TextEncoding::Latin9: {
        std::string out;
        out.reserve(bytes.size());
        for (const char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            appendUtf8(out, static_cast<UChar32>(encoding == TextEncoding::Latin1 ? byte : latin9CodePoint(byte)));
        }
        return out;
    }
    }
    return std::string(bytes);
}

// The encoding a file names ("UTF-8", "ISO8859-1", "iso-8859-15"...), or
// nothing for one not read here.
std::optional<TextEncoding> namedEncoding(std::string_view name)
{
    std::string key;
    for (const char c : lowerAscii(name))
        if (c != '-' && c != '_')
            key.push_back(c);
    if (key == "utf8")
        return TextEncoding::Utf8;
    if (key == "cp1252" || key == "windows1252" || key == "microsoftcp1252")
        return TextEncoding::Cp1252;
    if (key == "iso88591" || key == "latin1")
        return TextEncoding::Latin1;
    if (key == "iso885915" || key == "latin9")
        return TextEncoding::Latin9;
    return std::nullopt;
}

// The encoding of the .aff's SET line, "" when it has none.
std::string affEncoding(std::string_view aff)
{
    for (std::string_view line : cutLines(aff)) {
        line = trimBlanks(line);
        if (startsWith(line, "SET") && line.size() > 3 && isBlank(line[3]))
            return std::string(trimBlanks(line.substr(4)));
    }
    return {};
}

// Hunspell and Vim escape a "/" inside a word as "\/"; the first unescaped
// "/" starts the flags. Returns the word and sets `flags`.
std::string splitFlags(std::string_view line, std::string_view& flags)
{
    std::string word;
    flags = {};
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '/') {
            word.push_back('/');
            ++i;
        } else if (line[i] == '/') {
            flags = line.substr(i + 1);
            break;
        } else {
            word.push_back(line[i]);
        }
    }
    return word;
}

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

bool looksLikeHunspell(const std::vector<std::string_view>& lines)
{
    if (lines.empty() || !isDigits(trimBlanks(lines[0])) || trimBlanks(lines[0]).size() > 9)
        return false;
    const std::size_t said = std::stoul(std::string(trimBlanks(lines[0])));
    std::size_t words = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].find('/') != std::string_view::npos)
            return true;
        if (!trimBlanks(lines[i]).empty())
            ++words;
    }
    const std::size_t apart = words > said ? words - said : said - words;
    return apart * 10 <= said;
}

WordListFormat recogniseLines(const std::vector<std::string_view>& lines)
{
    const std::string_view first = lines.empty() ? std::string_view() : lines[0];
    if (trimBlanks(first) == kLibreOfficeMark)
        return WordListFormat::LibreOffice;
    if (startsWith(first, kAspellMark))
        return WordListFormat::Aspell;
    if (looksLikeHunspell(lines))
        return WordListFormat::Hunspell;
    return WordListFormat::Lines;
}

// The text after a byte order mark, and what the mark says.
struct Unmarked {
    std::string text; // UTF-16 already decoded to UTF-8
    std::string_view bom;
};

Unmarked removeByteOrderMark(std::string_view bytes)
{
    if (startsWith(bytes, kUtf8Bom))
        return {std::string(bytes.substr(kUtf8Bom.size())), kUtf8Bom};
    if (startsWith(bytes, kUtf16LeBom))
        return {utf16ToUtf8(bytes.substr(2), false), kUtf16LeBom};
    if (startsWith(bytes, kUtf16BeBom))
        return {utf16ToUtf8(bytes.substr(2), true), kUtf16BeBom};
    return {std::string(bytes), {}};
}

bool contradicts(WordListFormat asked, WordListFormat recognised, std::string_view bom, std::string_view bytes)
{
    switch (asked) {
    case WordListFormat::Lines:
        return false;
    case WordListFormat::LibreOffice:
    case WordListFormat::Aspell:
    case WordListFormat::Hunspell:
        return recognised != asked;
    case WordListFormat::Word:
        return !bytes.empty() && bom != kUtf16LeBom;
    case WordListFormat::Firefox:
    case WordListFormat::Vim:
        // UTF-8 files; any first line can be a word of theirs.
        return bom == kUtf16LeBom || bom == kUtf16BeBom;
    }
    return false;
}

bool isControl(char c)
{
    return (c >= 0x01 && c <= 0x1F) || c == 0x7F;
}

} // namespace

std::string_view wordListFormatName(WordListFormat format)
{
    for (const auto& [value, name] : kFormatNames)
        if (value == format)
            return name;
    return {};
}

std::optional<WordListFormat> parseWordListFormat(std::string_view name)
{
    for (const auto& [value, known] : kFormatNames)
        if (known == name)
            return value;
    return std::nullopt;
}

std::string_view textEncodingName(TextEncoding encoding)
{
    for (const auto& [value, name] : kEncodingNames)
        if (value == encoding)
            return name;
    return {};
}

std::optional<TextEncoding> parseTextEncoding(std::string_view name)
{
    for (const auto& [value, known] : kEncodingNames)
        if (known == name)
            return value;
    return std::nullopt;
}

WordListFormat recogniseWordList(std::string_view bytes)
{
    const Unmarked unmarked = removeByteOrderMark(bytes);
    return recogniseLines(cutLines(unmarked.text));
}

std::string affixFilePath(const std::string& dicPath)
{
    const std::size_t slash = dicPath.rfind('/');
    const std::size_t dot = dicPath.rfind('.');
    const std::string stem =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dicPath.substr(0, dot) : dicPath;
    return stem + ".aff";
}

WordListRead readWordList(std::string_view bytes, const WordListReadOptions& options)
{
    WordListRead result;
    const Unmarked unmarked = removeByteOrderMark(bytes);
    const std::vector<std::string_view> lines = cutLines(unmarked.text);
    const WordListFormat recognised = recogniseLines(lines);
    result.format = options.format.value_or(recognised);
    if (options.format && contradicts(*options.format, recognised, unmarked.bom, bytes)) {
        result.status = WordListRead::Status::NotThisFormat;
        return result;
    }

    // The encoding: a byte order mark, else what the file (or the .aff beside
    // it) names, else the one given, else UTF-8 where the bytes are UTF-8,
    // else Windows-1252.
    std::optional<TextEncoding> encoding;
    std::string named;
    if (unmarked.bom == kUtf16LeBom || unmarked.bom == kUtf16BeBom || unmarked.bom == kUtf8Bom) {
        encoding = TextEncoding::Utf8;
        result.encoding = unmarked.bom == kUtf8Bom      ? "utf-8 with BOM"
                          : unmarked.bom == kUtf16LeBom ? "utf-16le"
                                                        : "utf-16be";
    } else if (result.format == WordListFormat::Hunspell && options.hunspellAff) {
        named = affEncoding(*options.hunspellAff);
    } else if (result.format == WordListFormat::Aspell) {
        std::vector<std::string_view> fields;
        std::string_view header = lines[0];
        while (!(header = trimBlanks(header)).empty()) {
            const std::size_t end = std::min(header.find(' '), header.find('\t'));
            fields.push_back(header.substr(0, end));
            header = end == std::string_view::npos ? std::string_view() : header.substr(end);
        }
        if (fields.size() >= 4)
            named = fields[3];
    }
    if (!named.empty()) {
        encoding = namedEncoding(named);
        if (!encoding) {
            result.status = WordListRead::Status::UnknownEncoding;
            result.encoding = named;
            return result;
        }
    }
    if (!encoding)
        encoding = options.encoding;
    if (!encoding)
        encoding = isValidUtf8(unmarked.text) ? TextEncoding::Utf8 : TextEncoding::Cp1252;
    if (result.encoding.empty())
        result.encoding = textEncodingName(*encoding);

    auto add = [&](std::size_t index, std::string_view raw, bool markedWrong = false) {
        raw = trimBlanks(raw);
        if (raw.empty())
            return;
        result.entries.push_back({index + 1, decode(raw, *encoding), markedWrong});
    };

    switch (result.format) {
    case WordListFormat::Lines:
    case WordListFormat::Word:
    case WordListFormat::Firefox:
        for (std::size_t i = 0; i < lines.size(); ++i)
            add(i, lines[i]);
        break;
    case WordListFormat::LibreOffice: {
        std::size_t i = 1;
        for (; i < lines.size() && trimBlanks(lines[i]) != "---"; ++i) {
            const std::string field = lowerAscii(trimBlanks(lines[i]));
            if (startsWith(field, "type:") && trimBlanks(std::string_view(field).substr(5)) == "negative") {
                result.status = WordListRead::Status::Negative;
                return result;
            }
        }
        // Newer versions write a model word after "//".
        for (++i; i < lines.size(); ++i)
            add(i, lines[i].substr(0, lines[i].find("//")));
        break;
    }
    case WordListFormat::Hunspell:
        for (std::size_t i = 1; i < lines.size(); ++i) {
            std::string_view flags;
            const std::string word = splitFlags(lines[i].substr(0, lines[i].find('\t')), flags);
            add(i, word);
        }
        break;
    case WordListFormat::Aspell:
        for (std::size_t i = 1; i < lines.size(); ++i)
            add(i, lines[i]);
        break;
    case WordListFormat::Vim:
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string_view line = trimBlanks(lines[i]);
            // Comments, and directives such as "/encoding=utf-8" or "/regions=usgb".
            if (startsWith(line, "#") || startsWith(line, "/"))
                continue;
            std::string_view flags;
            const std::string word = splitFlags(line, flags);
            add(i, word, flags.find_first_of("!?") != std::string_view::npos);
        }
        break;
    }
    return result;
}

// ---- Importing ----

ImportPlan planImport(const LemmaList& lemmata, const std::vector<WordListEntry>& entries)
{
    ImportPlan plan;
    std::unordered_set<std::string> seen; // sort keys of the entries taken so far
    seen.reserve(entries.size());
    std::string key;
    for (const WordListEntry& entry : entries) {
        const std::string_view text = trimBlanks(entry.text);
        if (text.empty())
            continue;
        if (entry.markedWrong) {
            plan.refused.push_back({entry.line, std::string(text), "marked wrong"});
            continue;
        }
        TypedLemma lemma = typedLemma(text);
        if (!lemma.ok()) {
            plan.refused.push_back({entry.line, std::string(text), lemma.problem});
            continue;
        }
        key.clear();
        appendSortKey(lemma.text, key);
        if (lemmata.findExact(lemma.text) >= 0 || !seen.insert(key).second) {
            ++plan.present;
            continue;
        }
        plan.added.push_back(std::move(lemma.text));
    }
    return plan;
}

ImportFit importFit(const LemmaList& lemmata, const std::vector<std::string>& added)
{
    ImportFit fit;
    std::array<bool, 256> used{};
    auto count = [&](std::string_view lemma) {
        fit.length += lemma.size() + 2;
        for (const char c : lemma)
            used[static_cast<unsigned char>(c)] = true;
    };
    for (std::size_t i = 0; i < lemmata.count(); ++i)
        count(lemmata.get(i));
    for (const std::string& lemma : added)
        count(lemma);
    if (fit.length > 0)
        used['\r'] = used['\n'] = true;
    used[0] = false;
    fit.distinctBytes = static_cast<std::size_t>(std::count(used.begin(), used.end(), true));
    if (fit.length > kMaxTextLength)
        fit.status = PackStatus::TooLong;
    else if (fit.distinctBytes > kMaxDistinctBytes)
        fit.status = PackStatus::TooManySymbols;
    return fit;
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
    return "Imported " + std::to_string(plan.added.size()) + " lemmata (" + std::to_string(plan.present) +
           " already present, " + std::to_string(plan.refused.size()) + " refused)";
}

// ---- Writing ----

namespace {

// What a tool's reader would take for a header when it stands first.
bool looksLikeHeader(std::string_view line)
{
    return line == kLibreOfficeMark || startsWith(line, kAspellMark) || isDigits(line) || startsWith(line, kUtf8Bom) ||
           startsWith(line, kUtf16LeBom) || startsWith(line, kUtf16BeBom);
}

// Aspell takes a word of letters, with apostrophes only between letters.
bool aspellAccepts(std::string_view utf8)
{
    std::vector<UChar32> chars;
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const int32_t length = static_cast<int32_t>(utf8.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        chars.push_back(c);
    }
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (u_isalpha(chars[i]))
            continue;
        const bool apostrophe = chars[i] == U'\'' || chars[i] == 0x2019;
        if (!apostrophe || i == 0 || i + 1 == chars.size() || !u_isalpha(chars[i - 1]) || !u_isalpha(chars[i + 1]))
            return false;
    }
    return !chars.empty();
}

// A Windows-1252 lemma in a single-byte encoding; false when it has a
// character the encoding lacks.
bool encodeSingleByte(std::string_view lemma, TextEncoding encoding, std::string& out)
{
    if (encoding == TextEncoding::Cp1252) {
        out.append(lemma);
        return true;
    }
    for (const char c : lemma) {
        const char32_t cp = cp1252ToCodePoint(static_cast<unsigned char>(c));
        if (cp < 0x80 || (encoding == TextEncoding::Latin1 && cp <= 0xFF)) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        bool found = false;
        for (unsigned byte = 0xA0; byte <= 0xFF && encoding == TextEncoding::Latin9; ++byte) {
            if (latin9CodePoint(static_cast<unsigned char>(byte)) == cp) {
                out.push_back(static_cast<char>(byte));
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

void appendUtf16Le(std::string& out, std::string_view cp1252)
{
    for (const char16_t unit : cp1252ToUtf16(cp1252)) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    }
}

} // namespace

WordListWrite writeWordList(const LemmaList& lemmata, const WordListWriteOptions& options)
{
    WordListWrite result;
    const WordListFormat format = options.format;
    std::vector<std::string> lines; // as they go into the file, before the encoding
    auto refuse = [&](std::string_view lemma, std::string reason) {
        result.refused.push_back({cp1252ToUtf8(lemma), std::move(reason)});
    };
    for (std::size_t i = 0; i < lemmata.count(); ++i) {
        const std::string_view lemma = lemmata.get(i);
        if (lemma.empty()) {
            refuse(lemma, "an empty lemma");
            continue;
        }
        if (std::any_of(lemma.begin(), lemma.end(), isControl)) {
            refuse(lemma, "holds a control character");
            continue;
        }
        if (lemma.front() == ' ' || lemma.back() == ' ') {
            refuse(lemma, "begins or ends with a blank");
            continue;
        }
        switch (format) {
        case WordListFormat::Lines:
        case WordListFormat::Word:
        case WordListFormat::Firefox:
            if (lines.empty() && looksLikeHeader(lemma)) {
                refuse(lemma, "would be read as a header in the first line");
                continue;
            }
            break;
        case WordListFormat::LibreOffice:
            if (lemma.find("//") != std::string_view::npos) {
                refuse(lemma, "\"//\" would end the word there");
                continue;
            }
            break;
        case WordListFormat::Aspell:
            if (!aspellAccepts(cp1252ToUtf8(lemma))) {
                refuse(lemma, "aspell takes only letters with apostrophes between them");
                continue;
            }
            break;
        case WordListFormat::Vim:
            if (lemma.front() == '#') {
                refuse(lemma, "would be read as a comment");
                continue;
            }
            break;
        case WordListFormat::Hunspell:
            break;
        }
        std::string line = format == WordListFormat::Hunspell || format == WordListFormat::Vim ? escapeSlashes(lemma)
                                                                                               : std::string(lemma);
        if (format == WordListFormat::Lines && options.encoding != TextEncoding::Utf8) {
            std::string encoded;
            if (!encodeSingleByte(line, options.encoding, encoded)) {
                refuse(lemma,
                       "has a character that " + std::string(textEncodingName(options.encoding)) + " cannot hold");
                continue;
            }
        }
        lines.push_back(std::move(line));
    }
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
        text = "personal_ws-1.1 " + (options.language.empty() ? std::string("en") : options.language) + " " + count +
               " utf-8\n";
        break;
    default:
        break;
    }
    if (format == WordListFormat::Word) {
        result.bytes = std::string(kUtf16LeBom);
        for (const std::string& line : lines) {
            appendUtf16Le(result.bytes, line);
            appendUtf16Le(result.bytes, "\r\n");
        }
        return result;
    }
    for (const std::string& line : lines)
        text.append(line).push_back('\n');
    if (format == WordListFormat::Lines && options.encoding != TextEncoding::Utf8)
        encodeSingleByte(text, options.encoding, result.bytes);
    else
        result.bytes = cp1252ToUtf8(text);
    return result;
}

ExportResult exportWordList(const LemmaList& lemmata, const std::string& dictPath, const std::string& outPath,
                            const WordListWriteOptions& options)
{
    ExportResult result;
    FileIdentity dictionaryFile;
    FileIdentity outFile;
    if (identifyFile(dictPath, dictionaryFile) && identifyFile(outPath, outFile) &&
        dictionaryFile.device == outFile.device && dictionaryFile.inode == outFile.inode) {
        result.status = ExportStatus::SameFile;
        return result;
    }
    result.written = writeWordList(lemmata, options);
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
    return shownOut + ": " + systemErrorText(result.error);
}

} // namespace lexido
