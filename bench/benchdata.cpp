/*
 * Generates deterministic benchmark data in Windows-1252: invented words of a Romance-like
 * language, a word list as sorted and shuffled text, and running text. generateWord builds one
 * word from the weighted syllable tables. generateVocabulary keeps the words whose lowered forms
 * are new. makeWordList turns those into list texts. makeTextVocabulary mixes part of the list
 * with words the list lacks and ranks them, and TextGenerator draws from that ranking with
 * Zipf-Mandelbrot frequencies to write lines. Each stage seeds its own Rng from kSeed plus a fixed
 * offset, so every output depends only on the seed and the counts.
 */
#include "bench/benchdata.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "base/lines.h"
#include "base/localetext.h"
#include "operations/lemmalist.h"

namespace lexido::bench {

namespace {

// An entry of a draw table; weights are relative and need not add up to any particular total.
struct Weighted {
    const char* text;
    double weight;
};

// Picks from a small weighted table.
template <std::size_t N>
const char* pick(const Weighted (&table)[N], Rng& rng)
{
    // The weights are summed on every call; the tables are small, so nothing is cached.
    double total = 0;
    for (const Weighted& w : table)
        total += w.weight;
    // Each entry owns a stretch of the summed weights as long as its own weight. With
    // kSyllableCounts (total 100), x = 45 passes "1" (38), leaving 7 < 42, so "2" is picked.
    double x = rng.unit() * total;
    for (const Weighted& w : table) {
        if (x < w.weight)
            return w.text;
        x -= w.weight;
    }
    // Reached only when floating-point rounding leaves x at or past the last weight.
    return table[N - 1].text;
}

// Syllables of a Romance-like language, weighted after the letter and letter
// pair frequencies of ordinary prose. Accented letters are Windows-1252 bytes.
constexpr Weighted kOnsets[] = {
    {"", 14},  {"b", 3},  {"c", 6},  {"ch", 2},  {"d", 7},   {"f", 3},   {"g", 2},   {"j", 1},      {"l", 8},
    {"m", 6},  {"n", 5},  {"p", 6},  {"qu", 2},  {"r", 7},   {"s", 8},   {"t", 7},   {"v", 3},      {"br", 1},
    {"cr", 1}, {"dr", 1}, {"fr", 1}, {"gr", 1},  {"pr", 2},  {"tr", 2},  {"pl", 1},  {"bl", 1},     {"cl", 1},
    {"fl", 1}, {"st", 1}, {"h", 1},  {"z", 0.3}, {"k", 0.2}, {"w", 0.1}, {"y", 0.2}, {"\xE7", 0.4}, // c cedilla
};

constexpr Weighted kNuclei[] = {
    {"a", 9},      {"e", 10},     {"i", 8},       {"o", 6},      {"u", 5},      {"ou", 3},      {"ai", 2},
    {"au", 1.2},   {"eau", 0.5},  {"ei", 0.7},    {"ie", 1},     {"oi", 1.2},   {"eu", 1.2},    {"an", 2},
    {"en", 2},     {"in", 1},     {"on", 2.5},    {"\xE9", 1.6}, {"\xE8", 0.4}, {"\xEA", 0.4},  {"\xE0", 0.2},
    {"\xF9", 0.1}, {"\xE2", 0.2}, {"\xEE", 0.15}, {"\xF4", 0.2}, {"\xFB", 0.1}, {"\xEB", 0.05}, {"\xEF", 0.1},
};

constexpr Weighted kCodas[] = {
    {"", 20}, {"r", 3}, {"s", 2}, {"l", 2}, {"n", 1.5}, {"m", 0.8}, {"c", 0.5}, {"t", 0.5}, {"x", 0.1}, {"p", 0.3},
};

constexpr Weighted kEndings[] = {
    {"", 10},
    {"e", 8},
    {"es", 3},
    {"er", 3},
    {"ent", 2},
    {"ez", 0.6},
    {"s", 3},
    {"t", 2},
    {"r", 2},
    {"x", 0.4},
    {"tion", 1},
    {"ment", 1},
    {"ier", 0.6},
    {"i\xE8re", 0.4},
    {"eur", 0.8},
    {"euse", 0.3},
    {"ais", 0.5},
    {"ait", 0.5},
    {"ant", 0.8},
    {"ance", 0.4},
    {"ence", 0.4},
    {"it\xE9", 0.7},
    {"isme", 0.2},
    {"iste", 0.2},
    {"age", 0.5},
    {"elle", 0.4},
    {"ette", 0.3},
    {"eux", 0.4},
    {"ique", 0.5},
    {"able", 0.4},
    {"\xE9"
     "e",
     0.5},
    {"\xE9s", 0.4},
    {"\xE8s", 0.1},
    {"oir", 0.2},
    {"ure", 0.4},
    {"on", 0.5},
    {"il", 0.2},
    {"al", 0.3},
    {"aux", 0.2},
    {"el", 0.2},
};

// Single digits, turned into counts by subtracting '0'.
constexpr Weighted kSyllableCounts[] = {{"1", 38}, {"2", 42}, {"3", 16}, {"4", 3.5}, {"5", 0.5}};

constexpr Weighted kElisions[] = {{"l'", 6}, {"d'", 4}, {"qu'", 1}, {"s'", 1}, {"n'", 1}, {"j'", 0.5}, {"c'", 0.5}};

// Besides a, e, i, o, u and y, every Windows-1252 byte from 0xE0 upward counts, except 0xE7 (c
// cedilla) and 0xF7 (the division sign).
bool isVowelByte(unsigned char c)
{
    switch (c) {
    case 'a':
    case 'e':
    case 'i':
    case 'o':
    case 'u':
    case 'y':
        return true;
    default:
        return c >= 0xE0 && c != 0xE7 && c != 0xF7;
    }
}

// The Windows-1252 capital of a small letter; other bytes unchanged.
char capitalByte(char c)
{
    // The small accented letters 0xE0 to 0xFE sit 0x20 above their capitals, so 0xE9 becomes 0xC9.
    // 0xF7 has no capital, and 0xFF's capital lies apart at 0x9F.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z')
        return static_cast<char>(b - 'a' + 'A');
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7)
        return static_cast<char>(b - 0x20);
    if (b == 0xFF)
        return static_cast<char>(0x9F);
    return c;
}

std::string generateWord(Rng& rng)
{
    // Retries until the word is 2 to 15 bytes long. Each retry consumes further draws, so the
    // sequence of words still depends only on the seed.
    for (;;) {
        std::string word;
        const int syllables = *pick(kSyllableCounts, rng) - '0';
        for (int s = 0; s < syllables; ++s) {
            std::string_view onset = pick(kOnsets, rng);
            const std::string_view nucleus = pick(kNuclei, rng);
            // c cedilla only stands before a, o and u.
            if (onset == "\xE7" && nucleus[0] != 'a' && nucleus[0] != 'o' && nucleus[0] != 'u')
                onset = "c";
            // Two vowels meeting across syllables mostly get a consonant between.
            if (onset.empty() && !word.empty() && isVowelByte(static_cast<unsigned char>(word.back())) &&
                rng.chance(0.8))
                onset = "r";
            word += onset;
            word += nucleus;
            // A coda goes only between syllables; the ending takes the place of the last one.
            if (s + 1 < syllables)
                word += pick(kCodas, rng);
        }
        const std::string_view ending = pick(kEndings, rng);
        // A vowel ending after a vowel gets an onset between them, redrawn until it is neither
        // empty nor c cedilla.
        if (!ending.empty() && isVowelByte(static_cast<unsigned char>(ending[0])) &&
            isVowelByte(static_cast<unsigned char>(word.back()))) {
            std::string_view onset;
            while (onset.empty() || onset == "\xE7")
                onset = pick(kOnsets, rng);
            word += onset;
        }
        word += ending;
        if (isVowelByte(static_cast<unsigned char>(word[0])) && rng.chance(0.06))
            word.insert(0, pick(kElisions, rng));
        // The length is checked after the elision is added and before capitalisation, which keeps
        // the byte count.
        if (word.size() < 2 || word.size() > 15)
            continue;
        if (rng.chance(0.03))
            word[0] = capitalByte(word[0]);
        return word;
    }
}

std::string lowered(const std::string& word)
{
    return AnsiLowerCase(word);
}

} // namespace

// A word is accepted only if its lowered form is new, so "Lion" and "lion" never both appear.
// Acceptance depends only on earlier draws, so a longer vocabulary from the same seed begins with
// the shorter one; makeTextVocabulary relies on this.
std::vector<std::string> generateVocabulary(std::size_t count, std::uint64_t seed)
{
    Rng rng(seed);
    std::vector<std::string> words;
    words.reserve(count);
    std::unordered_set<std::string> seen;
    seen.reserve(count * 2);
    while (words.size() < count) {
        std::string word = generateWord(rng);
        if (seen.insert(lowered(word)).second)
            words.push_back(std::move(word));
    }
    return words;
}

WordList makeWordList()
{
    WordList result;
    // The list's lemmata and, after them, the words only the text holds come
    // from one draw, so that the two never meet.
    result.lemmata = generateVocabulary(kListLemmata, kSeed);

    std::string generated;
    appendWordListText(generated, result.lemmata);
    LemmaList list;
    list.setText(generated);
    // The draw keeps lowered forms apart; a collation may still equate two
    // forms, and a dictionary holds each lemma once.
    std::vector<std::string_view> sorted;
    sorted.reserve(list.count());
    for (std::size_t i = 0; i < list.count(); ++i) {
        const std::string_view lemma = list.get(i);
        // Only neighbours in the list's order are compared, so two forms the collation equates are
        // dropped only where they stand next to each other.
        if (sorted.empty() || AnsiCompareText(sorted.back(), lemma) != 0)
            sorted.push_back(lemma);
    }
    appendWordListText(result.sortedText, sorted);

    // A Fisher-Yates shuffle with its own seed, so its order does not depend on the draws that
    // made the lemmata.
    std::vector<std::string_view> shuffled = sorted;
    Rng rng(kSeed + 1);
    for (std::size_t i = shuffled.size(); i > 1; --i)
        std::swap(shuffled[i - 1], shuffled[rng.below(static_cast<std::uint32_t>(i))]);
    appendWordListText(result.shuffledText, shuffled);
    return result;
}

std::vector<std::string> makeTextVocabulary(const WordList& list)
{
    // The words taken from the list; the other kTextOnlyWords words are ones the list never holds.
    const std::size_t fromList = kTextVocabulary - kTextOnlyWords;
    if (list.lemmata.size() < fromList)
        throw std::logic_error("the word list is smaller than the text's vocabulary");

    Rng rng(kSeed + 2);
    std::vector<std::string> words;
    words.reserve(kTextVocabulary);
    // A random part of the list...
    std::vector<std::uint32_t> pickOrder(list.lemmata.size());
    for (std::size_t i = 0; i < pickOrder.size(); ++i)
        pickOrder[i] = static_cast<std::uint32_t>(i);
    for (std::size_t i = pickOrder.size(); i > 1; --i)
        std::swap(pickOrder[i - 1], pickOrder[rng.below(static_cast<std::uint32_t>(i))]);
    for (std::size_t i = 0; i < fromList; ++i)
        words.push_back(list.lemmata[pickOrder[i]]);
    // ...and words that follow the list's lemmata in the same draw.
    std::vector<std::string> extended = generateVocabulary(kListLemmata + kTextOnlyWords, kSeed);
    for (std::size_t i = kListLemmata; i < extended.size(); ++i)
        words.push_back(std::move(extended[i]));

    // Short words are the frequent ones; names, accented words and elisions
    // less so than their length alone would make them.
    std::vector<std::pair<double, std::uint32_t>> keyed(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Sorted ascending, a low key means a frequent rank. Length plus up to 4 of noise makes
        // short words frequent; a 4-byte accented word (4 + 2.5 + noise) ranks roughly with plain
        // words of 6 or 7 bytes.
        double key = static_cast<double>(word.size()) + 4.0 * rng.unit();
        // A word that lowering changes holds a capital, which is how a name shows here.
        if (AnsiLowerCase(word) != word)
            key += 5.0;
        if (std::any_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            key += 2.5;
        if (word.find('\'') != std::string::npos)
            key += 1.0;
        keyed[i] = {key, static_cast<std::uint32_t>(i)};
    }
    // Equal keys are ordered by index, so the ranking stays deterministic.
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::string> ranked;
    ranked.reserve(words.size());
    for (const auto& k : keyed)
        ranked.push_back(std::move(words[k.second]));
    return ranked;
}

TextGenerator::TextGenerator(std::vector<std::string> vocabulary, std::uint64_t seed)
    : m_words(std::move(vocabulary)), m_rng(seed)
{
    // Zipf-Mandelbrot weights, drawn in constant time through an alias table.
    const std::size_t n = m_words.size();
    std::vector<double> weight(n);
    double total = 0;
    for (std::size_t r = 0; r < n; ++r) {
        // Rank r weighs 1/(r+2.7)^1.05: rank 0 about 0.35 and rank 10 about 0.069, so the first
        // word comes about five times as often as the eleventh.
        weight[r] = 1.0 / std::pow(static_cast<double>(r) + 2.7, 1.05);
        total += weight[r];
    }
    m_probability.assign(n, 0.0);
    m_alias.assign(n, 0);
    std::vector<double> scaled(n);
    std::vector<std::uint32_t> small;
    std::vector<std::uint32_t> large;
    for (std::size_t r = 0; r < n; ++r) {
        // Scaled so that the columns average 1: a column below 1 needs an alias to fill it, and a
        // column above 1 has weight to give away.
        scaled[r] = weight[r] * static_cast<double>(n) / total;
        (scaled[r] < 1.0 ? small : large).push_back(static_cast<std::uint32_t>(r));
    }
    // Each pass fills the small column s: s itself with probability scaled[s], otherwise l. Column
    // l gives up 1 - scaled[s] and moves to the small stack once it falls below 1.
    while (!small.empty() && !large.empty()) {
        const std::uint32_t s = small.back();
        small.pop_back();
        const std::uint32_t l = large.back();
        m_probability[s] = scaled[s];
        m_alias[s] = l;
        scaled[l] -= 1.0 - scaled[s];
        if (scaled[l] < 1.0) {
            large.pop_back();
            small.push_back(l);
        }
    }
    // Columns left on either stack are within rounding of 1, so they always draw themselves.
    for (std::uint32_t r : large)
        m_probability[r] = 1.0;
    for (std::uint32_t r : small)
        m_probability[r] = 1.0;
}

TextGenerator::~TextGenerator() = default;

std::size_t TextGenerator::drawWord()
{
    const std::uint32_t column = m_rng.below(static_cast<std::uint32_t>(m_words.size()));
    // One uniform column and one coin give a weighted draw in constant time, whatever the
    // vocabulary size.
    return m_rng.unit() < m_probability[column] ? column : m_alias[column];
}

void TextGenerator::nextToken(std::string& token)
{
    token.clear();
    // m_wordsLeftInSentence reaching zero starts a sentence. Its first token is always a
    // capitalised word, never a number, quote or bracket, so `first` is 0 there.
    const bool start = m_wordsLeftInSentence == 0;
    if (start)
        m_wordsLeftInSentence = 3 + static_cast<int>(m_rng.below(18));

    if (!start && m_rng.chance(0.01)) {
        token = std::to_string(1 + m_rng.below(m_rng.chance(0.5) ? 31 : 2100));
    } else {
        const std::string& word = m_words[drawWord()];
        const bool quoted = !start && m_rng.chance(0.004);
        const bool bracketed = !quoted && !start && m_rng.chance(0.003);
        if (quoted)
            token += '\xAB'; // guillemets
        if (bracketed)
            token += '(';
        const std::size_t first = token.size();
        token += word;
        if (start)
            token[first] = capitalByte(token[first]);
        if (quoted)
            token += '\xBB';
        if (bracketed)
            token += ')';
    }

    // Every token counts towards the sentence, numbers included. The last one draws the end mark:
    // 86% '.', 6% '?', 5% '!', 3% "...".
    if (--m_wordsLeftInSentence == 0) {
        const double x = m_rng.unit();
        token += x < 0.86 ? "." : x < 0.92 ? "?" : x < 0.97 ? "!" : "...";
        m_paragraphEnds = m_rng.chance(0.06);
    } else if (m_rng.chance(0.08)) {
        token += ',';
    } else if (m_rng.chance(0.01)) {
        // Here the mark carries its own leading space, so the token holds a space.
        token += m_rng.chance(0.5) ? " ;" : " :";
    }
}

void TextGenerator::appendLine(std::string& out)
{
    if (m_emptyLineNext) {
        m_emptyLineNext = false;
        out += '\n';
        return;
    }
    // Lines are filled greedily up to a width drawn per line. The first token of a line always
    // goes in, however long, so every call makes progress.
    const std::size_t width = 60 + m_rng.below(41);
    std::size_t length = 0;
    for (;;) {
        if (m_pending.empty())
            nextToken(m_pending);
        const std::size_t needed = length == 0 ? m_pending.size() : length + 1 + m_pending.size();
        // A token that does not fit stays in m_pending and opens the next line.
        if (length > 0 && needed > width)
            break;
        if (length > 0)
            out += ' ';
        out += m_pending;
        length = needed;
        m_pending.clear();
        // A paragraph's last sentence ends the line at once, and the next call writes only the
        // empty line between paragraphs.
        if (m_paragraphEnds) {
            m_paragraphEnds = false;
            m_emptyLineNext = true;
            break;
        }
    }
    out += '\n';
}

void TextGenerator::appendText(std::string& out, std::size_t bytes)
{
    // Stops at the first line end at or past `bytes`, so the text overshoots by part of a line.
    out.reserve(bytes + 128);
    while (out.size() < bytes)
        appendLine(out);
}

namespace {

// makeText and writeText share this seed and stop after the same line. For the same list and byte
// count, the file holds exactly the string makeText returns.
constexpr std::uint64_t kTextSeed = kSeed + 3;

} // namespace

std::string makeText(const WordList& list, std::size_t bytes)
{
    TextGenerator generator(makeTextVocabulary(list), kTextSeed);
    std::string text;
    generator.appendText(text, bytes);
    return text;
}

bool writeText(const WordList& list, std::size_t bytes, const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    TextGenerator generator(makeTextVocabulary(list), kTextSeed);
    std::string piece;
    // 4 MiB pieces keep memory bounded however large the file.
    constexpr std::size_t kPiece = 4u << 20;
    piece.reserve(kPiece + 256);
    std::size_t written = 0;
    bool ok = true;
    while (ok && written < bytes) {
        piece.clear();
        while (piece.size() < kPiece && written + piece.size() < bytes)
            generator.appendLine(piece);
        ok = std::fwrite(piece.data(), 1, piece.size(), file) == piece.size();
        written += piece.size();
    }
    // When a write failed, the errno it left is restored after fclose. When only fclose fails,
    // false is returned with fclose's errno.
    const int saved = errno;
    if (std::fclose(file) != 0 && ok)
        return false;
    errno = saved;
    return ok;
}

} // namespace lexido::bench
