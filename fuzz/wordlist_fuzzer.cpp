// The word-list reader and the import planner on arbitrary bytes.
//
// The first input byte chooses the reading options (modulo their number, see
// kOptionSets): none, each format given, a file name whose extension or name
// means a format, an encoding given, a Hunspell .aff beside the file. The
// second byte seeds the cutting of the bytes into pieces for the streaming
// decoders. The rest is the file.
//
// Checked for every input: reading never fails a sanitizer; an entry's text
// is well-formed UTF-8 unless the entry has a problem; the entries' line
// numbers never decrease. The import plan of the entries into an empty list
// holds only lemmata that the typed-lemma rule takes again unchanged, and no
// two of them are equal with case ignored. The UTF-8 check and the UTF-16 and
// UTF-32 decoders give the same result whether the bytes come in one piece or
// in pieces of any size.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/localetext.h"
#include "base/textcodec.h"
#include "fuzzsupport.h"
#include "operations/dictionary.h"
#include "operations/lemmalist.h"
#include "operations/wordlists.h"

using namespace lexido;
using lexido::fuzz::check;

namespace {

struct OptionSet {
    std::optional<WordListFormat> format;
    const char* encoding = nullptr; // a name TextEncoding::named knows
    const char* aff = nullptr;      // the text of the .aff beside the file
    const char* name = "";
};

const OptionSet kOptionSets[] = {
    {},
    {WordListFormat::Lines},
    {WordListFormat::LibreOffice},
    {WordListFormat::Hunspell},
    {WordListFormat::HunspellPersonal},
    {WordListFormat::Aspell},
    {WordListFormat::Word},
    {WordListFormat::Firefox},
    {WordListFormat::Vim},
    {std::nullopt, nullptr, nullptr, "x.dic"},
    {std::nullopt, nullptr, nullptr, "x.add"},
    {std::nullopt, nullptr, nullptr, "x.pws"},
    {std::nullopt, nullptr, nullptr, "dir/persdict.dat"},
    {std::nullopt, nullptr, nullptr, "x.exc"},
    {std::nullopt, "utf-8"},
    {std::nullopt, "cp1252"},
    {std::nullopt, "iso-8859-15"},
    {std::nullopt, "koi8-r"},
    {std::nullopt, "utf-16le"},
    {WordListFormat::Lines, "utf-16be"},
    {WordListFormat::Lines, "utf-32le"},
    {WordListFormat::Aspell, "iso-8859-15"},
    {std::nullopt, nullptr, "SET ISO8859-1\n", "x.dic"},
    {WordListFormat::Hunspell, nullptr, "# affixes\nSET UTF-8\nTRY abc\n", "x.dic"},
    {WordListFormat::HunspellPersonal, "koi8-r", "SET KOI8-R\n", "x.dic"},
};
constexpr std::size_t kOptionSetCount = sizeof(kOptionSets) / sizeof(kOptionSets[0]);

WordListReadOptions readOptions(const OptionSet& set)
{
    WordListReadOptions options;
    options.format = set.format;
    if (set.encoding) {
        options.encoding = TextEncoding::named(set.encoding);
        check(options.encoding.has_value(), "the fuzzer's encodings are known");
    }
    if (set.aff)
        options.hunspellAff = std::string(set.aff);
    options.name = set.name;
    return options;
}

// A small deterministic generator, so that a kept input replays exactly.
class Pieces {
public:
    Pieces(std::uint8_t seed, std::size_t size) : m_state(0x9E3779B97F4A7C15ULL ^ (seed * 0x100000001B3ULL) ^ size) {}

    // The length of the next piece: mostly short, so that sequences and units
    // are cut everywhere, sometimes empty, sometimes long.
    std::size_t next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        switch (m_state % 8) {
        case 0:
            return 0;
        case 1:
            return 64 + (m_state >> 8) % 512;
        default:
            return 1 + (m_state >> 8) % 5;
        }
    }

private:
    std::uint64_t m_state;
};

template <typename Fn>
void inPieces(std::string_view bytes, std::uint8_t seed, Fn&& fn)
{
    Pieces pieces(seed, bytes.size());
    while (!bytes.empty()) {
        const std::size_t n = std::min(pieces.next(), bytes.size());
        fn(bytes.substr(0, n));
        bytes.remove_prefix(n);
    }
}

void checkUtf8Check(std::string_view bytes, std::uint8_t seed)
{
    Utf8Check whole;
    whole.feed(bytes);
    whole.finish();
    Utf8Check cut;
    inPieces(bytes, seed, [&](std::string_view piece) { cut.feed(piece); });
    cut.finish();
    check(whole.malformed() == cut.malformed(), "Utf8Check: pieces and whole agree on malformed");
    check(whole.multiByte() == cut.multiByte(), "Utf8Check: pieces and whole agree on multiByte");
    check(whole.isMultiByteUtf8() == cut.isMultiByteUtf8(), "Utf8Check: pieces and whole agree on isMultiByteUtf8");
    check(whole.isMultiByteUtf8() == isMultiByteUtf8(bytes), "Utf8Check agrees with isMultiByteUtf8");
    check(whole.malformed() == !isWellFormedUtf8(bytes), "Utf8Check's malformed agrees with isWellFormedUtf8");
}

void checkWideDecoder(TextEncoding::Kind kind, std::string_view bytes, std::uint8_t seed)
{
    WideDecoder whole(kind);
    std::string wholeText;
    whole.feed(bytes, wholeText);
    const bool wholeEnded = whole.finish(wholeText);
    WideDecoder cut(kind);
    std::string cutText;
    inPieces(bytes, seed, [&](std::string_view piece) { cut.feed(piece, cutText); });
    const bool cutEnded = cut.finish(cutText);
    check(wholeText == cutText, "WideDecoder: pieces and whole give the same text");
    check(wholeEnded == cutEnded, "WideDecoder: pieces and whole agree on a cut-off unit");
    check(isWellFormedUtf8(wholeText), "WideDecoder gives well-formed UTF-8");
    const std::size_t unit =
        kind == TextEncoding::Kind::Utf32Le || kind == TextEncoding::Kind::Utf32Be ? std::size_t{4} : std::size_t{2};
    check(wholeEnded == (bytes.size() % unit == 0), "WideDecoder: a cut-off unit exactly when the size says so");
}

void checkRead(const WordListRead& read)
{
    if (!read) {
        check(read.entries.empty(), "a refused list keeps no entries");
        return;
    }
    std::size_t line = 0;
    for (const WordListEntry& entry : read.entries) {
        check(entry.problem.empty() ? isWellFormedUtf8(entry.text) : true,
              "an entry without a problem is well-formed UTF-8");
        check(entry.line >= line, "line numbers never decrease");
        check(entry.line >= 1, "line numbers count from 1");
        line = entry.line;
    }

    const LemmaList empty;
    const ImportPlan plan = planImport(empty, read.entries);
    check(plan.refused.size() <= kKeptRefusals, "the plan keeps at most kKeptRefusals refusals");
    check(plan.refused.size() == std::min(plan.refusedCount, kKeptRefusals), "the kept refusals are the first ones");
    check(plan.added.size() + plan.present + plan.refusedCount <= read.entries.size(),
          "every entry is counted at most once");
    std::unordered_set<std::string> keys;
    std::string key;
    for (const std::string& lemma : plan.added) {
        const TypedLemma again = typedLemma(cp1252ToUtf8(lemma));
        check(again.ok(), "a planned lemma passes the typed-lemma rule again");
        check(again.text == lemma, "a planned lemma comes back with the same bytes");
        key.clear();
        appendSortKey(lemma, key);
        check(keys.insert(key).second, "planned lemmata differ with case ignored");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setCollationLocale("");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const OptionSet& set = kOptionSets[data[0] % kOptionSetCount];
    const std::uint8_t seed = data[1];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

    checkRead(readWordList(bytes, readOptions(set)));

    checkUtf8Check(bytes, seed);
    checkWideDecoder(TextEncoding::Kind::Utf16Le, bytes, seed);
    checkWideDecoder(TextEncoding::Kind::Utf16Be, bytes, seed);
    checkWideDecoder(TextEncoding::Kind::Utf32Le, bytes, seed);
    return 0;
}
