#pragma once

// Merging the words of a source into a dictionary's lemmata.
//
// Every line of the source is cut into words (extractword.h). A word of 0 or
// 1 characters is dropped; with the proper-noun filter a word whose first
// character is a capital (A-Z, 0xC0-0xDE) is dropped; every other word is
// lowered with AnsiLowerCase and added. The result holds, for every group of
// texts equal under AnsiCompareText, the first one met (the existing lemmata
// first, in list order, then the words in source order), sorted.
//
// The source is read in blocks (MergeText), so that memory stays bounded
// whatever its size: the words kept, one per group, plus fixed buffers. Since
// a dictionary holds at most kMaxTextLength characters (codec/packedfile.h),
// the merge stops reading as soon as the groups met already take more than
// that: the result could not be stored whatever follows.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/fileio.h"
#include "codec/packedfile.h"
#include "operations/lemmalist.h"

namespace lexido {

enum class MergeSourceKind { Text, Dictionary };

// Text when the extension (from the last "." not followed by "/", "\" or ":")
// is ".TXT" in any case; a dictionary file otherwise, no extension included.
MergeSourceKind mergeSourceKind(std::string_view path);

// Called with (line index, line count) before each source line is handled.
// The count is 0 when the number of lines is not known in advance: a long
// source that can be read only once (see MergeText).
using MergeProgress = std::function<void(std::size_t lineIndex, std::size_t lineCount)>;

struct MergeOptions {
    bool ignoreProperNouns = false;
};

// ---- The source text ----

// The size of the blocks a text source is read in.
inline constexpr std::size_t kMergeBlockSize = std::size_t{1} << 20;

// The longest word the merge takes (about eight times what a dictionary holds).
// A longer word is taken as one that the dictionary could not store, and the
// merge stops as for a result too long. Texts equal under AnsiCompareText
// differ in length by a small factor only (one letter against two, as in
// "\xDF" and "ss"), so such a word could join a stored lemma only through
// characters that the collation ignores altogether.
inline constexpr std::size_t kMaxMergeWordLength = std::size_t{4} << 20;

// The bytes of a text source, read in blocks.
class SourceReader {
public:
    virtual ~SourceReader() = default;
    // Reads at most `size` bytes into `buffer`; `got` is 0 at the end.
    virtual IoResult read(char* buffer, std::size_t size, std::size_t& got) = 0;
    // Whether the source can be read again from its first byte: a regular
    // file can, a pipe, a FIFO or a device cannot.
    virtual bool canRewind() const = 0;
    // Starts reading again from the first byte.
    virtual IoResult rewind() = 0;
};

// The Windows-1252 text of a merge source, which the merge reads in blocks.
//
// A text source becomes Windows-1252 by the rule of prepareTextSource, which
// looks at the whole text (it ends at its first NUL, where reading stops):
// when it is well-formed UTF-8 and holds a multi-byte sequence it is
// converted, otherwise it is taken byte for byte. Hence:
//  - a source that ends within its first block is held in memory;
//  - a longer one that can be read again is read twice: opening it reads it
//    through once to choose the reading and count the lines, and the merge
//    reads it again (as it is then, should it have changed meanwhile);
//  - a longer one that can be read only once (a pipe, a FIFO, a device) is
//    read by the merge alone, which follows the byte-for-byte reading and,
//    from the first byte that is not ASCII on, the UTF-8 one beside it, and
//    keeps the one the rule chooses when the text ends; the UTF-8 reading is
//    given up at the first malformed sequence. Its number of lines is not
//    known in advance, and a second merge of it fails with ESPIPE.
// Either way the merged words are those of the whole text.
//
// The UTF-8 text is normalised to NFC piece by piece, cut where a character
// starts that never combines with what precedes it. A run of characters
// without such a cut that grows beyond a few thousand (combining marks piled
// on one letter) is not held: its first letter is composed exactly as the
// whole run would compose it, and the rest of the run, which Windows-1252
// cannot hold anyway, becomes one separator.
class MergeText {
public:
    // The empty text.
    MergeText() = default;
    // A Windows-1252 text in memory, such as a dictionary's Word-list text;
    // it ends at its first NUL.
    explicit MergeText(std::string windows1252);
    // The same over a text that the caller keeps alive while it is read.
    static MergeText windows1252View(std::string_view text);

    // Opens the text file at `path`: reads its start, and through it once when
    // it is longer than a block and can be read again. Failures of opening and
    // of that first reading come back here.
    IoResult openFile(const std::string& path, std::size_t blockSize = kMergeBlockSize);
    // The same over any reader.
    IoResult open(std::unique_ptr<SourceReader> reader, std::size_t blockSize = kMergeBlockSize);

    // The number of lines, when it is known before the text is read.
    std::optional<std::size_t> lineCount() const;

    // The outcome of the last reading by the merge: a failure means that the
    // text was not read to its end (the merge then has no result).
    const IoResult& readResult() const { return m_read; }

private:
    friend class TextReading;
    enum class Reading { Windows1252, Utf8, Undecided };

    std::string_view held() const { return m_heldOwned ? std::string_view(m_owned) : m_external; }

    Reading m_reading = Reading::Windows1252;
    // Bytes in memory: the whole text (up to its first NUL), or the first
    // block of a source read only once.
    std::string m_owned;
    std::string_view m_external;
    bool m_heldOwned = true;
    bool m_heldIsWhole = true;
    std::unique_ptr<SourceReader> m_reader; // the rest, or all of it again
    std::size_t m_blockSize = kMergeBlockSize;
    mutable std::optional<std::size_t> m_lineCount;
    bool m_lineCountKnown = true; // false for a long source read only once
    bool m_spent = false;         // a source read only once has been read
    IoResult m_read;
};

// The whole Windows-1252 text of a source, in memory (which then grows with
// the text: for small sources, and for tests and benchmarks).
IoResult readMergeText(MergeText& source, std::string& out);

// Turns the bytes of a text source into the Windows-1252 text the merge reads:
// the text ends at its first NUL; a text that is well-formed UTF-8 and holds
// multi-byte sequences is normalised to NFC and converted, each character
// that Windows-1252 cannot hold becoming a separator; any other text is taken
// byte for byte. For tests, benchmarks and fuzzers, which compare texts.
std::string prepareTextSource(std::string_view raw);

// Number of lines of the source (the progress maximum; for tests).
std::size_t countSourceLines(std::string_view source);

// The outcome of a merge: the merged lemmata as a Word-list text, sorted,
// their number, and their fit in a dictionary, counted once as the text was
// built.
struct MergedLemmata {
    std::string text;
    std::size_t count = 0;
    TextFit fit;
};

// Merges the words of `source` into the lemmata of the list. When the merged
// text grows longer than kMaxTextLength, reading stops and the result is the
// merge of what was read, already too long to store (its fit says so). When
// the source cannot be read to its end, the result is empty and
// source.readResult() tells why.
MergedLemmata mergeLemmata(const LemmaList& existing, MergeText& source, const MergeOptions& options,
                           const MergeProgress& progress = {});

// The same over the lemmata of `existingWordList` (a Word-list text),
// giving the merged Word-list text alone: for tests, benchmarks and fuzzers,
// which compare texts.
std::string mergeWords(std::string_view existingWordList, MergeText& source, const MergeOptions& options,
                       const MergeProgress& progress = {});

// The same over a Windows-1252 text in memory (for tests, benchmarks and
// fuzzers).
std::string mergeWords(std::string_view existingWordList, std::string_view source, const MergeOptions& options,
                       const MergeProgress& progress = {});

// A word that a merge would add, and how many words of the source became it:
// every word whose lowered form is equal to it under AnsiCompareText.
struct MergeCandidate {
    std::string word; // Windows-1252, as the merge would add it
    std::size_t count = 0;
    bool operator==(const MergeCandidate&) const = default;
};

// The words that mergeLemmata would add to the list, by the same reading of
// the source, most frequent first and words of equal count in the order of
// AnsiCompareText. Unlike the merge, the whole source is read whatever the
// length of the result, and a word longer than kMaxMergeWordLength is left
// out. When the source cannot be read to its end, the result is empty and
// source.readResult() tells why.
std::vector<MergeCandidate> mergeCandidates(const LemmaList& existing, MergeText& source, const MergeOptions& options,
                                            const MergeProgress& progress = {});

// The same over the lemmata of a Word-list text (for tests, benchmarks and
// fuzzers).
std::vector<MergeCandidate> mergeCandidates(std::string_view existingWordList, MergeText& source,
                                            const MergeOptions& options, const MergeProgress& progress = {});

// The same over a Windows-1252 text in memory (for tests, benchmarks and
// fuzzers).
std::vector<MergeCandidate> mergeCandidates(std::string_view existingWordList, std::string_view source,
                                            const MergeOptions& options, const MergeProgress& progress = {});

} // namespace lexido
