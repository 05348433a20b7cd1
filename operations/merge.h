#pragma once

// Merging the words of a source into a dictionary's lemmata.
//
// Every line of the source is cut into words (extractword.h). A word of 0 or
// 1 characters is dropped; with the proper-noun filter a word whose first
// character is a capital (A-Z, 0xC0-0xDE) is dropped; every other word is
// lowered with AnsiLowerCase and added. The result holds, for every group of
// texts equal under AnsiCompareText, the first one met (the existing lemmata
// first, in list order, then the words in source order), sorted.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace lexido {

enum class MergeSourceKind { Text, Dictionary };

// Text when the extension (from the last "." not followed by "/", "\" or ":")
// is ".TXT" in any case; a dictionary file otherwise, no extension included.
MergeSourceKind mergeSourceKind(std::string_view path);

// Called with (line index, line count) before each source line is handled.
using MergeProgress = std::function<void(std::size_t lineIndex, std::size_t lineCount)>;

struct MergeOptions {
    bool ignoreProperNouns = false;
};

// Turns the bytes of a text source into the Windows-1252 text the merge reads:
// the text ends at its first NUL; a text that is well-formed UTF-8 and holds
// multi-byte sequences is normalised to NFC and converted, each character
// that Windows-1252 cannot hold becoming a separator; any other text is taken
// byte for byte.
std::string prepareTextSource(std::string_view raw);

// Number of lines of the source (the progress maximum).
std::size_t countSourceLines(std::string_view source);

// Merges the words of `source` (Windows-1252) into the lemmata of
// `existingWordList` (a Word-list text) and returns the merged Word-list text.
std::string mergeWords(std::string_view existingWordList, std::string_view source, const MergeOptions& options,
                       const MergeProgress& progress = {});

} // namespace lexido
