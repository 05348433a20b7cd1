#pragma once

// The words that the user chose, in a review of new words, not to add to a
// dictionary. They are kept per dictionary in FOLDER/.lexido/NAME/ignored
// beside the dictionary FOLDER/NAME: Windows-1252, one word a line (CR LF),
// and are not offered again by later reviews. The merge itself never reads
// them.

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/fileio.h"
#include "base/folderlock.h"
#include "operations/history.h"

namespace lexido {

// FOLDER/.lexido/NAME/ignored.
std::string ignoredWordsPath(const std::string& dictionaryPath);

// Words compared with case ignored (AnsiCompareText), in the order they came.
class IgnoredWords {
public:
    bool contains(std::string_view word) const;
    // False when a word equal to it is there already.
    bool add(std::string_view word);
    // Takes out the word equal to it (case ignored); false when there is none.
    bool remove(std::string_view word);
    const std::vector<std::string>& words() const { return m_words; }
    bool empty() const { return m_words.empty(); }

    // The lines of a text, empty ones skipped.
    void setText(std::string_view text);
    // Every word followed by CR LF.
    std::string text() const;

private:
    std::vector<std::string> m_words;
    std::unordered_set<std::string> m_keys; // sort keys of the words
};

// Reads the ignored words of the dictionary at `dictionaryPath`; no file is
// no word, and success.
IoResult readIgnoredWords(const std::string& dictionaryPath, IgnoredWords& out);

// Adds words to the dictionary's ignored ones. Under the folder's lock the
// file is read again, the new words appended and the file replaced whole
// (the folders made as needed); with nothing new, nothing is written. A lock
// held by another program for the whole wait fails with EWOULDBLOCK.
IoResult addIgnoredWords(const std::string& dictionaryPath, const std::vector<std::string>& words,
                         const FolderLockWait& wait = {});

// The same, and takes out the words of `removed` (the ones a review added to
// the dictionary after all), in one write under the lock; with no change,
// nothing is written.
IoResult updateIgnoredWords(const std::string& dictionaryPath, const std::vector<std::string>& added,
                            const std::vector<std::string>& removed, const FolderLockWait& wait = {});

} // namespace lexido
