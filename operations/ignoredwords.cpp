/*
 * Holds a dictionary's ignored words in memory, and reads and rewrites their file in the data
 * folder that history.h derives. IgnoredWords keeps each word in arrival order in m_words and its
 * sort key in m_keys. The keys alone decide whether two words are equal, so the first spelling of
 * a word is the one kept. updateIgnoredWords takes the folder lock, reads the file again, applies
 * removals and then additions, and replaces the whole file only when something changed.
 */
#include "operations/ignoredwords.h"

#include <algorithm>
#include <cerrno>

#include "base/lines.h"
#include "base/localetext.h"

namespace lexido {

namespace {

std::string sortKey(std::string_view word)
{
    std::string key;
    appendSortKey(word, key);
    return key;
}

} // namespace

std::string ignoredWordsPath(const std::string& dictionaryPath)
{
    return dictionaryDataFolder(dictionaryPath) + "/ignored";
}

bool IgnoredWords::contains(std::string_view word) const
{
    // A review asks this of every candidate: no collation work while nothing is ignored.
    return !m_keys.empty() && m_keys.count(sortKey(word)) > 0;
}

bool IgnoredWords::add(std::string_view word)
{
    // The key goes in first: a word whose key is there already is refused and not appended.
    if (!m_keys.insert(sortKey(word)).second)
        return false;
    m_words.emplace_back(word);
    return true;
}

bool IgnoredWords::remove(std::string_view word)
{
    const std::string key = sortKey(word);
    if (m_keys.erase(key) == 0)
        return false;
    // The stored spelling may differ from `word`, so each kept word's key is computed again to
    // find it; only the first match is erased.
    const auto found =
        std::find_if(m_words.begin(), m_words.end(), [&](const std::string& kept) { return sortKey(kept) == key; });
    if (found != m_words.end())
        m_words.erase(found);
    return true;
}

void IgnoredWords::setText(std::string_view text)
{
    m_words.clear();
    m_keys.clear();
    forEachLine(text, [&](std::string_view line) {
        // Duplicate lines are dropped by add.
        if (!line.empty())
            add(line);
    });
}

std::string IgnoredWords::text() const
{
    std::string out;
    appendWordListText(out, m_words);
    return out;
}

IoResult readIgnoredWords(const std::string& dictionaryPath, IgnoredWords& out)
{
    // Reset first, so any failure leaves no words.
    out = IgnoredWords();
    std::string text;
    const IoResult read = readWholeFile(ignoredWordsPath(dictionaryPath), text);
    if (!read)
        return read.error == ENOENT ? IoResult{} : read;
    out.setText(text);
    return {};
}

IoResult addIgnoredWords(const std::string& dictionaryPath, const std::vector<std::string>& words,
                         const FolderLockWait& wait)
{
    return updateIgnoredWords(dictionaryPath, words, {}, wait);
}

IoResult updateIgnoredWords(const std::string& dictionaryPath, const std::vector<std::string>& added,
                            const std::vector<std::string>& removed, const FolderLockWait& wait)
{
    if (added.empty() && removed.empty())
        return {};
    FolderLock lock;
    // Unguarded goes on like Locked. A lock still busy after the wait gives EWOULDBLOCK.
    switch (lock.acquire(dictionaryPath, wait)) {
    case FolderLockStatus::Locked:
    case FolderLockStatus::Unguarded:
        break;
    case FolderLockStatus::Busy:
        return IoResult{EWOULDBLOCK};
    case FolderLockStatus::Failed:
        return IoResult{lock.error()};
    }
    IgnoredWords ignored;
    if (const IoResult read = readIgnoredWords(dictionaryPath, ignored); !read)
        return read;
    bool changed = false;
    // Removals come before additions, so a word in both lists ends up present, at the end. The
    // call is placed before `|| changed` so that every word is applied.
    for (const std::string& word : removed)
        changed = ignored.remove(word) || changed;
    for (const std::string& word : added)
        changed = ignored.add(word) || changed;
    if (!changed)
        return {};
    const std::string folder = dictionaryDataFolder(dictionaryPath);
    const std::size_t slash = folder.rfind('/');
    // The .lexido folder, the part before the last slash, is made before NAME inside it.
    if (const IoResult made = makeFolder(folder.substr(0, slash)); !made)
        return made;
    if (const IoResult made = makeFolder(folder); !made)
        return made;
    const std::string text = ignored.text();
    return writeFileAtomically(ignoredWordsPath(dictionaryPath), text.data(), text.size());
}

} // namespace lexido
