#pragma once

// Generated data for the benchmarks, the same on every run and machine: a
// vocabulary of plausible words, a word list of about 50,000 lemmata and free
// text drawn from a 40,000-word vocabulary with Zipf-like frequencies.
//
// Every text is Windows-1252. The word lists are Word-list texts (CR LF);
// the free text is a Linux text file (LF), lines of about 60 to 100
// characters. The word list is sorted with the current collation, so callers
// set it (setCollationLocale) before asking for the lists.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lexido::bench {

// Lemmata in the word list and words in the text's vocabulary.
constexpr std::size_t kListLemmata = 50000;
constexpr std::size_t kTextVocabulary = 40000;
// Words of the text's vocabulary that the word list does not hold. They are
// kept few and short so that the merged list still fits a dictionary.
constexpr std::size_t kTextOnlyWords = 600;

constexpr std::size_t kTextBytes = 20'000'000;
constexpr std::size_t kBigTextBytes = 200'000'000;

constexpr std::uint64_t kSeed = 0x1E8D0'5EEDull;

// A small, fast generator whose sequence is fixed by its seed (the standard
// distributions are not the same across libraries, so none is used).
class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t next()
    {
        // splitmix64
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [0, n).
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(((next() >> 32) * n) >> 32); }

    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

    bool chance(double p) { return unit() < p; }

private:
    std::uint64_t m_state;
};

// `count` distinct words (no two equal once lowered), 2 to 15 characters:
// mostly small letters, a few capitalised, a few with accented letters, some
// with an elided article and an apostrophe ("l'..."). The first words drawn
// from one seed are the same whatever the count.
std::vector<std::string> generateVocabulary(std::size_t count, std::uint64_t seed);

// The word list: the lemmata and their Word-list texts in collation order and
// shuffled.
struct WordList {
    std::vector<std::string> lemmata; // in the order generated
    std::string sortedText;
    std::string shuffledText;
};
WordList makeWordList();

// The vocabulary of the free text, the most frequent word first: mostly
// lemmata of the word list, plus kTextOnlyWords words it lacks.
std::vector<std::string> makeTextVocabulary(const WordList& list);

// Writes free text made of the vocabulary, line by line.
class TextGenerator {
public:
    TextGenerator(std::vector<std::string> vocabulary, std::uint64_t seed);
    ~TextGenerator();
    TextGenerator(const TextGenerator&) = delete;
    TextGenerator& operator=(const TextGenerator&) = delete;

    // Appends one line, LF included (an empty line now and then ends a
    // paragraph).
    void appendLine(std::string& out);

    // Appends whole lines until `out` holds at least `bytes` bytes.
    void appendText(std::string& out, std::size_t bytes);

private:
    std::size_t drawWord();
    // The next word with the punctuation around it.
    void nextToken(std::string& token);

    std::vector<std::string> m_words;
    // Alias table of the Zipf-like distribution.
    std::vector<double> m_probability;
    std::vector<std::uint32_t> m_alias;
    Rng m_rng;
    int m_wordsLeftInSentence = 0;
    std::string m_pending;        // a token that did not fit the last line
    bool m_paragraphEnds = false; // the token just made ends a paragraph
    bool m_emptyLineNext = false;
};

// The free text of `bytes` bytes (whole lines, so a little longer), drawn from
// makeTextVocabulary(list) with the fixed seed.
std::string makeText(const WordList& list, std::size_t bytes);

// The same text written to a file in pieces; false (errno kept) on failure.
bool writeText(const WordList& list, std::size_t bytes, const std::string& path);

} // namespace lexido::bench
