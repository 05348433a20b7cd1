#include "operations/aspellrules.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>
#include <utility>

#include "base/fileio.h"

namespace lexido {

namespace {

// Aspell's data files are small; anything larger is not one of them.
constexpr std::size_t kLargestDataFile = 4 * 1024 * 1024;

constexpr char32_t kNoCode = 0xFFFFFFFF;
constexpr char32_t kQuestionMark = U'?';

// An 8-bit character set as aspell's CHARSET.cset describes it.
struct Charset {
    std::array<char32_t, 256> codeOfByte{}; // kNoCode for a byte the set leaves out
    std::set<char32_t> characters;
    std::set<char32_t> letters;
};

// What LANG.dat says.
struct LanguageFile {
    std::string name;
    std::string charset;
    bool utf8 = false;                 // "data-encoding utf-8": the file itself is UTF-8
    std::vector<std::string> specials; // the `special` lines' words: character, flags, character, flags...
};

// The rules we know when aspell's files are not installed, in the files' own
// words. Aspell 0.60.8 on Debian 12 ships exactly these lines for the four.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kBuiltInLanguageFiles = {{
    {"de", "name de\ncharset iso8859-1\n"},
    {"en", "name en\ncharset iso8859-1\nspecial ' -*-\n"},
    {"fr", "name fr\ncharset iso8859-1\nspecial ' -*-  . -*- - -*-\n"},
    {"it", "name it\ncharset iso8859-15\nspecial ' -**\n"},
}};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> wordsOf(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBlank(text[i]))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && !isBlank(text[i]))
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

template <typename Each>
void forEachLine(std::string_view text, Each each)
{
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        each(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}

std::optional<char32_t> hexValue(std::string_view digits)
{
    if (digits.empty() || digits.size() > 6)
        return std::nullopt;
    char32_t value = 0;
    for (char c : digits) {
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return std::nullopt;
        value = value * 16 + static_cast<char32_t>(digit);
    }
    return value;
}

std::string toLower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// A name that can only be a file in the folder itself: letters, digits, "_"
// and "-".
bool isPlainName(std::string_view name)
{
    return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

std::string joinPath(const std::string& folder, std::string_view name)
{
    std::string path = folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
    return path;
}

// The first of the folders that holds the file, and its bytes.
std::optional<std::pair<std::string, std::string>> readFromFolders(const std::vector<std::string>& folders,
                                                                   std::string_view name)
{
    for (const std::string& folder : folders) {
        std::string bytes;
        if (readWholeFile(joinPath(folder, name), bytes, kLargestDataFile))
            return std::make_pair(folder, std::move(bytes));
    }
    return std::nullopt;
}

std::string utf8Of(std::u32string_view text)
{
    std::string out;
    for (char32_t c : text) {
        std::uint8_t bytes[U8_MAX_LENGTH];
        int32_t length = 0;
        UBool error = false;
        U8_APPEND(bytes, length, U8_MAX_LENGTH, static_cast<UChar32>(c), error);
        if (!error)
            out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    }
    return out;
}

std::optional<std::u32string> decodeUtf8(std::string_view text)
{
    std::u32string out;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0)
            return std::nullopt;
        out.push_back(static_cast<char32_t>(c));
    }
    return out;
}

LanguageFile parseLanguageFile(std::string_view text)
{
    LanguageFile file;
    forEachLine(text, [&](std::string_view line) {
        line = trimmed(line);
        if (line.empty() || line.front() == '#')
            return;
        std::size_t keyEnd = 0;
        while (keyEnd < line.size() && !isBlank(line[keyEnd]))
            ++keyEnd;
        const std::string_view key = line.substr(0, keyEnd);
        const std::string_view value = trimmed(line.substr(keyEnd));
        if (key == "name")
            file.name = std::string(value);
        else if (key == "charset")
            file.charset = std::string(value);
        else if (key == "data-encoding")
            file.utf8 = toLower(value) == "utf-8";
        else if (key == "special")
            for (std::string_view word : wordsOf(value))
                file.specials.emplace_back(word);
    });
    return file;
}

// The file name (without ".cset") under which aspell keeps a character set
// that LANG.dat names: "iso8859-1" is "iso-8859-1".
std::string charsetFileName(std::string_view charset)
{
    std::string name = toLower(trimmed(charset));
    if (startsWith(name, "iso8859"))
        name.insert(3, "-");
    if (startsWith(name, "iso-8859_"))
        name[8] = '-';
    return name;
}

// A row of CHARSET.cset: "E9 00E9 L Y C9 E9 C9 65 2A 00 # LATIN SMALL LETTER E
// WITH ACUTE": the byte, its code point, its type ("L" for a letter), then
// columns for case, accents and sounds that do not matter here.
Charset parseCharset(std::string_view text)
{
    Charset charset;
    charset.codeOfByte.fill(kNoCode);
    forEachLine(text, [&](std::string_view line) {
        const std::vector<std::string_view> words = wordsOf(line);
        if (words.size() < 3 || words[0].size() != 2 || words[1].size() < 4 || words[2].size() != 1)
            return;
        const std::optional<char32_t> byte = hexValue(words[0]);
        const std::optional<char32_t> code = hexValue(words[1]);
        if (!byte || !code || *code > 0x10FFFF)
            return;
        charset.codeOfByte[*byte] = *code;
        charset.characters.insert(*code);
        if (words[2] == "L")
            charset.letters.insert(*code);
    });
    return charset;
}

// The "INTERNAL" table of CHARSET.cmap: what aspell writes in the character
// set for a code point, one entry a line ("0152 > 4F 45 # compat"; "0" alone
// for nothing). An entry that ends in "/" opens a table of its own, ended by
// ".", for the code point followed by combining marks ("0041 > 41 /", then
// "0300 > C0" for "A" with a grave accent). "N count" lines give sizes.
std::map<std::u32string, std::u32string> parseCharsetMap(std::string_view text, const Charset& charset)
{
    std::map<std::u32string, std::u32string> substitutes;
    bool inTable = false;
    bool done = false;
    std::vector<std::u32string> openTables;
    std::u32string prefix;
    forEachLine(text, [&](std::string_view line) {
        if (done)
            return;
        line = trimmed(line);
        if (!inTable) {
            inTable = line == "INTERNAL";
            return;
        }
        if (line.empty() || line == "/" || startsWith(line, "N "))
            return;
        if (line == ".") {
            if (openTables.empty()) {
                done = true;
                return;
            }
            prefix = std::move(openTables.back());
            openTables.pop_back();
            return;
        }
        const std::vector<std::string_view> words = wordsOf(line);
        const std::optional<char32_t> code = words.empty() ? std::nullopt : hexValue(words[0]);
        if (!code || words.size() < 2 || words[1] != ">")
            return;
        std::u32string key = prefix + *code;
        std::u32string written;
        bool opensTable = false;
        bool known = true;
        for (std::size_t i = 2; i < words.size() && words[i].front() != '#'; ++i) {
            if (words[i] == "/") {
                opensTable = true;
                break;
            }
            if (words[i].size() != 2)
                continue; // "0": nothing written
            const std::optional<char32_t> byte = hexValue(words[i]);
            if (!byte || charset.codeOfByte[*byte] == kNoCode) {
                known = false;
                continue;
            }
            written.push_back(charset.codeOfByte[*byte]);
        }
        if (known && written != key)
            substitutes[key] = written;
        if (opensTable) {
            openTables.push_back(std::move(prefix));
            prefix = std::move(key);
        }
    });
    return substitutes;
}

// The two character sets of the built-in languages.
Charset builtInLatin(bool latin9)
{
    Charset charset;
    for (char32_t byte = 0; byte < 256; ++byte)
        charset.codeOfByte[byte] = byte;
    if (latin9) {
        // ISO 8859-15 puts the euro sign and seven letters in place of
        // ¤ ¦ ¨ ´ ¸ ¼ ½ ¾.
        constexpr std::array<std::pair<char32_t, char32_t>, 8> kChanged = {{{0xA4, 0x20AC},
                                                                            {0xA6, 0x0160},
                                                                            {0xA8, 0x0161},
                                                                            {0xB4, 0x017D},
                                                                            {0xB8, 0x017E},
                                                                            {0xBC, 0x0152},
                                                                            {0xBD, 0x0153},
                                                                            {0xBE, 0x0178}}};
        for (const auto& [byte, code] : kChanged)
            charset.codeOfByte[byte] = code;
    }
    for (char32_t code : charset.codeOfByte) {
        charset.characters.insert(code);
        const bool ascii = (code >= U'A' && code <= U'Z') || (code >= U'a' && code <= U'z');
        const bool accented = code >= 0xC0 && code <= 0xFF && code != 0xD7 && code != 0xF7;
        const bool latin9Letter = code >= 0x0152 && code <= 0x017E; // Œ œ Š š Ÿ Ž ž
        if (ascii || accented || latin9Letter)
            charset.letters.insert(code);
    }
    return charset;
}

// The combining marks aspell drops when it writes a character outside the
// set without its accent, and the ones it drops from a word as they stand.
bool isDroppedMark(char32_t c)
{
    return c >= 0x0300 && c <= 0x036F;
}
bool isDroppedAlone(char32_t c)
{
    return c >= 0x0300 && c <= 0x0345;
}

// Characters aspell writes as their compatibility decomposition: ligatures
// ("ﬁ" as "fi"), the letter pairs "Ĳ" and "Ǆ"..."ǳ", long s, the spaces,
// dot leaders and double punctuation of U+2000..U+205F, and the small and
// full-width forms.
bool isWrittenDecomposed(char32_t c)
{
    constexpr std::array<std::pair<char32_t, char32_t>, 16> kRanges = {{
        {0x0132, 0x0133},
        {0x013F, 0x0140},
        {0x017F, 0x017F},
        {0x01C4, 0x01CC},
        {0x01F1, 0x01F3},
        {0x2000, 0x200A},
        {0x2024, 0x2026},
        {0x202F, 0x202F},
        {0x203C, 0x203C},
        {0x2047, 0x2049},
        {0x205F, 0x205F},
        {0xFB00, 0xFB06},
        {0xFB29, 0xFB29},
        {0xFE30, 0xFE6B},
        {0xFF01, 0xFF5E},
        {0xFFE0, 0xFFE5},
    }};
    return std::any_of(kRanges.begin(), kRanges.end(),
                       [c](const auto& range) { return c >= range.first && c <= range.second; });
}

std::u32string codePointsOf(const icu::UnicodeString& text)
{
    std::u32string out;
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        out.push_back(static_cast<char32_t>(c));
        i += U16_LENGTH(c);
    }
    return out;
}

// What aspell writes for a character outside the set, as far as the built-in
// rules know: "œ" and "Œ" as "oe" and "OE", "’" as "'"; the characters above
// decomposed; a letter with a canonical decomposition as its letters without
// their marks ("Ā" as "A"); combining marks alone as nothing. Nothing when
// none of these applies or the result is not all in the set.
std::optional<std::u32string> builtInSubstitute(char32_t c, const Charset& charset)
{
    if (c == 0x0152)
        return U"OE";
    if (c == 0x0153)
        return U"oe";
    if (c == 0x2019)
        return U"'";
    if (isDroppedAlone(c))
        return U"";
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString decomposition;
    std::u32string parts;
    const bool compatibility = isWrittenDecomposed(c);
    if (compatibility) {
        const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
        if (U_FAILURE(status) || !nfkd->getDecomposition(static_cast<UChar32>(c), decomposition))
            return std::nullopt;
        parts = codePointsOf(decomposition);
    } else {
        // Only a letter that decomposes into more than one character: not the
        // singletons such as the Kelvin sign, not "≠" ("=" and a stroke).
        const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
        if (U_FAILURE(status) || !nfd->getRawDecomposition(static_cast<UChar32>(c), decomposition) ||
            codePointsOf(decomposition).size() < 2 || !nfd->getDecomposition(static_cast<UChar32>(c), decomposition))
            return std::nullopt;
        parts = codePointsOf(decomposition);
    }
    std::u32string written;
    for (char32_t part : parts) {
        if (isDroppedMark(part))
            continue;
        if (charset.characters.contains(part)) {
            written.push_back(part);
        } else if (!compatibility && part != c && isWrittenDecomposed(part)) {
            // A decomposition that holds long s ("ẛ").
            const std::optional<std::u32string> inner = builtInSubstitute(part, charset);
            if (!inner)
                return std::nullopt;
            written += *inner;
        } else {
            return std::nullopt;
        }
    }
    if (written.empty() || (!compatibility && !charset.letters.contains(written.front())))
        return std::nullopt;
    return written;
}

// The substitutes of the built-in rules for every character of the Basic
// Multilingual Plane outside the set.
std::map<std::u32string, std::u32string> builtInSubstitutes(const Charset& charset)
{
    std::map<std::u32string, std::u32string> substitutes;
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        if ((c >= 0xD800 && c <= 0xDFFF) || charset.characters.contains(c))
            continue;
        if (std::optional<std::u32string> written = builtInSubstitute(c, charset))
            substitutes.emplace(std::u32string(1, c), std::move(*written));
    }
    return substitutes;
}

struct CharsetRules {
    Charset charset;
    std::map<std::u32string, std::u32string> substitutes;
};

const CharsetRules* builtInCharsetRules(const std::string& fileName)
{
    if (fileName == "iso-8859-1") {
        static const CharsetRules rules = [] {
            CharsetRules built{builtInLatin(false), {}};
            built.substitutes = builtInSubstitutes(built.charset);
            return built;
        }();
        return &rules;
    }
    if (fileName == "iso-8859-15") {
        static const CharsetRules rules = [] {
            CharsetRules built{builtInLatin(true), {}};
            built.substitutes = builtInSubstitutes(built.charset);
            return built;
        }();
        return &rules;
    }
    return nullptr;
}

bool charsetKnown(const std::string& charset, const std::vector<std::string>& dataDirs)
{
    const std::string name = charsetFileName(charset);
    if (name.empty() || !isPlainName(name))
        return false;
    if (builtInCharsetRules(name))
        return true;
    return std::any_of(dataDirs.begin(), dataDirs.end(),
                       [&](const std::string& folder) { return bool(fileExists(joinPath(folder, name + ".cset"))); });
}

// The `special` words as characters with their places: "' -*-" allows the
// apostrophe in the middle only. A word that is not one character followed by
// three of "*" and "-" is passed over.
std::vector<AspellSpecial> specialsOf(const LanguageFile& file, const Charset& charset)
{
    std::vector<AspellSpecial> specials;
    for (std::size_t i = 0; i + 1 < file.specials.size(); i += 2) {
        const std::string& character = file.specials[i];
        const std::string& flags = file.specials[i + 1];
        if (flags.size() != 3 || flags.find_first_not_of("*-") != std::string::npos)
            continue;
        char32_t code = kNoCode;
        if (file.utf8) {
            const std::optional<std::u32string> decoded = decodeUtf8(character);
            if (decoded && decoded->size() == 1)
                code = decoded->front();
        } else if (character.size() == 1) {
            code = charset.codeOfByte[static_cast<unsigned char>(character[0])];
        }
        if (code == kNoCode)
            continue;
        specials.push_back({code, flags[0] == '*', flags[1] == '*', flags[2] == '*'});
    }
    return specials;
}

// One character of a word as aspell holds it, and the character of the word
// it comes from.
struct Written {
    char32_t code = 0;
    std::u32string from;   // the word's characters it stands for
    std::u32string as;     // all that aspell writes for them
    bool unmapped = false; // outside the set with no substitute: written "?"
};

std::vector<Written> writtenForm(const AspellRules& rules, const std::u32string& word)
{
    std::vector<Written> out;
    std::size_t i = 0;
    while (i < word.size()) {
        // A letter and the combining marks after it may have an entry of
        // their own; the longest wins.
        std::size_t longest = 1;
        while (i + longest < word.size() && (U_GET_GC_MASK(static_cast<UChar32>(word[i + longest])) & U_GC_M_MASK))
            ++longest;
        std::size_t taken = 0;
        for (std::size_t length = longest; length >= 1 && taken == 0; --length) {
            const std::u32string key = word.substr(i, length);
            if (length == 1 && rules.characters.contains(word[i])) {
                out.push_back({word[i], key, key, false});
                taken = 1;
            } else if (const auto found = rules.substitutes.find(key); found != rules.substitutes.end()) {
                for (char32_t c : found->second)
                    out.push_back({c, key, found->second, false});
                taken = length;
            }
        }
        if (taken == 0) {
            out.push_back({kQuestionMark, word.substr(i, 1), U"?", true});
            taken = 1;
        }
        i += taken;
    }
    return out;
}

std::string quoted(std::u32string_view text)
{
    std::string out = "\"";
    out += utf8Of(text);
    out += '"';
    return out;
}

} // namespace

std::vector<std::string> defaultAspellDataDirs()
{
    return {"/usr/lib/aspell"};
}

std::vector<std::string> aspellLanguages(const std::vector<std::string>& dataDirs)
{
    std::set<std::string> languages;
    for (const std::string& folder : dataDirs) {
        std::vector<std::string> names;
        if (!folderEntries(folder, names))
            continue;
        for (const std::string& name : names) {
            if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".dat") != 0)
                continue;
            const std::string language = name.substr(0, name.size() - 4);
            if (!isPlainName(language) || languages.contains(language))
                continue;
            std::string text;
            if (!readWholeFile(joinPath(folder, name), text, kLargestDataFile))
                continue;
            const LanguageFile file = parseLanguageFile(text);
            if (file.name == language && charsetKnown(file.charset, dataDirs))
                languages.insert(language);
        }
    }
    if (languages.empty())
        for (const auto& builtIn : kBuiltInLanguageFiles)
            languages.emplace(builtIn.first);
    return {languages.begin(), languages.end()};
}

std::optional<AspellRules> aspellRules(std::string_view language, const std::vector<std::string>& dataDirs)
{
    if (!isPlainName(language))
        return std::nullopt;
    std::optional<std::string> folder;
    LanguageFile file;
    if (auto found = readFromFolders(dataDirs, std::string(language) + ".dat")) {
        folder = std::move(found->first);
        file = parseLanguageFile(found->second);
    } else {
        const auto builtIn = std::find_if(kBuiltInLanguageFiles.begin(), kBuiltInLanguageFiles.end(),
                                          [&](const auto& entry) { return entry.first == language; });
        if (builtIn == kBuiltInLanguageFiles.end())
            return std::nullopt;
        file = parseLanguageFile(builtIn->second);
    }
    if (file.name != language || file.charset.empty())
        return std::nullopt;

    const std::string charsetName = charsetFileName(file.charset);
    if (!isPlainName(charsetName))
        return std::nullopt;
    CharsetRules charsetRules;
    bool builtInCharset = false;
    if (auto table = readFromFolders(dataDirs, charsetName + ".cset")) {
        charsetRules.charset = parseCharset(table->second);
        if (auto map = readFromFolders(dataDirs, charsetName + ".cmap"))
            charsetRules.substitutes = parseCharsetMap(map->second, charsetRules.charset);
        else
            charsetRules.substitutes = builtInSubstitutes(charsetRules.charset);
    } else if (const CharsetRules* builtIn = builtInCharsetRules(charsetName)) {
        charsetRules = *builtIn;
        builtInCharset = true;
    } else {
        return std::nullopt;
    }

    AspellRules rules;
    rules.language = file.name;
    rules.charset = file.charset;
    if (!folder)
        rules.source = "built-in rules";
    else if (builtInCharset)
        rules.source = "aspell's data files in " + *folder + ", with built-in rules for " + file.charset;
    else
        rules.source = "aspell's data files in " + *folder;
    rules.specials = specialsOf(file, charsetRules.charset);
    rules.characters = std::move(charsetRules.charset.characters);
    rules.letters = std::move(charsetRules.charset.letters);
    rules.substitutes = std::move(charsetRules.substitutes);
    return rules;
}

std::string aspellRefusal(const AspellRules& rules, std::string_view utf8Word)
{
    if (utf8Word.empty())
        return "an empty word";
    const std::optional<std::u32string> word = decodeUtf8(utf8Word);
    if (!word)
        return "not valid UTF-8";
    const std::vector<Written> written = writtenForm(rules, *word);
    const std::string ofLanguage = " aspell's " + rules.language;
    if (written.empty())
        return "nothing is left of it in" + ofLanguage + " (" + rules.charset + ")";

    const auto isLetter = [&](std::size_t i) { return i < written.size() && rules.letters.contains(written[i].code); };
    const auto special = [&](std::size_t i) -> const AspellSpecial* {
        const auto found = std::find_if(rules.specials.begin(), rules.specials.end(),
                                        [&](const AspellSpecial& s) { return s.character == written[i].code; });
        return found == rules.specials.end() ? nullptr : &*found;
    };
    const auto refusal = [&](std::size_t i, std::string_view what) {
        const Written& w = written[i];
        if (w.unmapped)
            return quoted(w.from) + " is not in the character set of" + ofLanguage + " (" + rules.charset + ")";
        std::string subject =
            w.from == std::u32string(1, w.code) ? quoted(w.from) : quoted(w.from) + " (written " + quoted(w.as) + ")";
        if (!special(i))
            return subject + " is not a letter of" + ofLanguage;
        return subject + " " + std::string(what) + " in" + ofLanguage;
    };

    // Aspell's order of checks: the first character must be a letter or
    // allowed at the beginning, followed by a letter; then every character
    // but the last that is no letter must be allowed in the middle (the first
    // one too) and followed by a letter; the last must be a letter or allowed
    // at the end.
    const std::size_t last = written.size() - 1;
    if (!isLetter(0)) {
        const AspellSpecial* s = special(0);
        if (!s || !s->begin)
            return refusal(0, "cannot begin a word");
        if (!isLetter(1))
            return refusal(0, "must be followed by a letter");
    }
    for (std::size_t i = 0; i < last; ++i) {
        if (isLetter(i))
            continue;
        const AspellSpecial* s = special(i);
        if (!s || !s->middle)
            return refusal(i, i == 0 ? "cannot begin a word" : "cannot be inside a word");
        if (!isLetter(i + 1))
            return refusal(i, "must be followed by a letter");
    }
    if (!isLetter(last)) {
        const AspellSpecial* s = special(last);
        if (!s || !s->end)
            return refusal(last, "cannot end a word");
    }
    return {};
}

} // namespace lexido
