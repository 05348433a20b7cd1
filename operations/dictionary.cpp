#include "operations/dictionary.h"

#include <array>
#include <cerrno>
#include <new>

#include "base/cp1252.h"
#include "base/lines.h"
#include "base/localetext.h"

namespace lexido {

// ---- Lemmata typed by the user ----

TypedLemma typedLemma(std::string_view utf8)
{
    TypedLemma result;
    if (utf8.empty()) {
        result.status = TypedLemma::Status::Empty;
        return result;
    }
    Cp1252Conversion converted = utf8ToCp1252(utf8);
    if (!converted.ok) {
        result.status = TypedLemma::Status::Invalid;
        result.problem = describeCp1252Failure(converted);
        return result;
    }
    // A lemma is one line of the dictionary's text: a line break inside it
    // would split it, a NUL would end the whole text there.
    if (converted.text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
        result.status = TypedLemma::Status::Invalid;
        result.problem = "A lemma cannot hold a line break.";
        return result;
    }
    if (converted.text.size() > kMaxTypedLemmaLength) {
        result.status = TypedLemma::Status::Invalid;
        result.problem = "A lemma has at most " + std::to_string(kMaxTypedLemmaLength) + " characters.";
        return result;
    }
    result.text = std::move(converted.text);
    return result;
}

// ---- Texts ----

std::string describeSaveFailure(const SaveResult& result, const std::string& shownPath)
{
    switch (result.status) {
    case SaveStatus::Saved:
        return {};
    case SaveStatus::NoFile:
        return "No dictionary is loaded, so there is no file to save the lemmata in. Nothing was saved.";
    case SaveStatus::NotLoadedWhole:
        return "The dictionary \"" + shownPath +
               "\" did not load completely, so the list does not hold its lemmata. Nothing was saved.";
    case SaveStatus::PackFailed:
        break;
    }
    return describePackFailure(result.pack, shownPath);
}

std::string describeEditFailure(const EditResult& result)
{
    switch (result.status) {
    case EditStatus::Done:
        return {};
    case EditStatus::Duplicate:
        return kLemmaAlreadyPresent;
    case EditStatus::NoSuchLemma:
        return "No such lemma in the dictionary.";
    case EditStatus::Full:
        return "The list of lemmata cannot take more lemmata.";
    case EditStatus::WouldNotFit:
        break;
    }
    if (result.fit == PackStatus::TooManySymbols)
        return "The lemmata would use all " + std::to_string(kMaxDistinctBytes + 1) +
               " possible characters, and a dictionary can hold at most " + std::to_string(kMaxDistinctBytes) +
               " different ones.";
    return "The lemmata would take more than " + std::to_string(kMaxTextLength) +
           " characters (one line break after each word included), the most a dictionary can hold.";
}

std::string newSizeText(std::size_t count)
{
    return "New size is " + std::to_string(count) + " words";
}

// ---- Merge sources ----

MergeSource loadMergeSource(const std::string& path, char* decodeBuffer, std::size_t capacity)
{
    MergeSource source;
    if (mergeSourceKind(path) == MergeSourceKind::Text) {
        if (const IoResult opened = source.text.openFile(path); !opened) {
            source.status = MergeSource::Status::CannotLoad;
            source.error = opened.error;
        }
        return source;
    }
    if (!UnpackTextFile(path, decodeBuffer, capacity)) {
        source.status = MergeSource::Status::BadSource;
        return source;
    }
    source.text = MergeText(std::string(textUpToNul(std::string_view(decodeBuffer, capacity))));
    return source;
}

// ---- Creating a dictionary file ----

PackResult createEmptyDictionary(const std::string& path, CreateMode mode)
{
    PackResult result;
    if (mode == CreateMode::KeepExisting) {
        // Taking the name first means that a file appearing meanwhile is
        // never replaced; the empty placeholder is then replaced whole.
        if (const IoResult taken = createNewFile(path); !taken) {
            result.status = PackStatus::WriteFailed;
            result.error = taken.error;
            return result;
        }
        result = packTextFile(path, "");
        if (!result)
            deleteFile(path);
        return result;
    }
    return packTextFile(path, "");
}

std::string describeCreateFailure(const PackResult& result, const std::string& shownPath, bool existed)
{
    if (result.status == PackStatus::WriteFailed && !existed)
        return "Cannot create \"" + shownPath + "\": " + systemErrorText(result.error) + ". No file was written.";
    return describePackFailure(result, shownPath);
}

// ---- The document ----

Dictionary::Dictionary(std::size_t capacity) : m_lemmata(capacity)
{
}

void Dictionary::addObserver(DictionaryObserver* observer)
{
    m_observers.push_back(observer);
}

void Dictionary::removeObserver(DictionaryObserver* observer)
{
    std::erase(m_observers, observer);
}

void Dictionary::notifyState()
{
    tell([](DictionaryObserver& o) { o.stateChanged(); });
}

void Dictionary::setPath(const std::string& path)
{
    m_path = path;
    m_loadedWhole = false;
    m_diskIdentity.reset();
    notifyState();
}

void Dictionary::setModified(bool modified)
{
    if (m_modified == modified)
        return;
    m_modified = modified;
    notifyState();
}

void Dictionary::rememberDiskIdentity()
{
    FileIdentity identity;
    if (identifyFile(m_path, identity))
        m_diskIdentity = identity;
    else
        m_diskIdentity.reset();
}

LoadResult Dictionary::load(const std::string& path, char* decodeBuffer, std::size_t capacity)
{
    setPath(path);
    // Taken before the read: a write by anyone after it shows as a change.
    FileIdentity identity;
    const bool identified = static_cast<bool>(identifyFile(path, identity));
    if (!UnpackTextFile(path, decodeBuffer, capacity))
        return {LoadStatus::BadFile, 0};
    LoadResult result = fill(textUpToNul(std::string_view(decodeBuffer, capacity)));
    if (result && identified)
        m_diskIdentity = identity;
    return result;
}

LoadResult Dictionary::loadText(const std::string& path, std::string_view text)
{
    setPath(path);
    return fill(text);
}

LoadResult Dictionary::fill(std::string_view text)
{
    LoadResult result;
    tell([&](DictionaryObserver& o) { o.lemmataAboutToBeReplaced(); });
    try {
        m_lemmata.setText(text);
    } catch (const LemmaCapacityError&) {
        result.status = LoadStatus::Partial;
    } catch (const std::bad_alloc&) {
        m_lemmata.clear();
        result = {LoadStatus::Failed, ENOMEM};
    }
    tell([&](DictionaryObserver& o) { o.lemmataReplaced(); });
    m_loadedWhole = result.status == LoadStatus::Loaded;
    notifyState();
    return result;
}

SaveResult Dictionary::save()
{
    SaveResult result;
    if (m_path.empty()) {
        result.status = SaveStatus::NoFile;
        return result;
    }
    if (!m_loadedWhole) {
        result.status = SaveStatus::NotLoadedWhole;
        return result;
    }
    result.pack = packTextFile(m_path, m_lemmata.text());
    if (!result.pack) {
        result.status = SaveStatus::PackFailed;
        return result;
    }
    rememberDiskIdentity();
    setModified(false);
    return result;
}

PackResult Dictionary::create(const std::string& path)
{
    const PackResult result = createEmptyDictionary(path, CreateMode::ReplaceExisting);
    if (!result)
        return result;
    tell([&](DictionaryObserver& o) { o.lemmataAboutToBeReplaced(); });
    m_lemmata.clear();
    tell([&](DictionaryObserver& o) { o.lemmataReplaced(); });
    // The empty list holds the new file only when that is the list's own file.
    m_loadedWhole = !m_path.empty() && path == m_path;
    if (m_loadedWhole)
        rememberDiskIdentity();
    notifyState();
    return result;
}

MergeResult Dictionary::merge(MergeSource& source, const MergeOptions& options, const MergeProgress& progress)
{
    MergeResult result;
    if (m_path.empty() || !m_loadedWhole) {
        result.status = MergeStatus::NotLoadedWhole;
        return result;
    }
    const std::string merged = mergeWords(m_lemmata.text(), source.text, options, progress);
    if (const IoResult read = source.text.readResult(); !read) {
        source.status = MergeSource::Status::CannotLoad;
        source.error = read.error;
        result.status = MergeStatus::CannotLoad;
        return result;
    }
    result.fit = checkPackable(merged);
    if (result.fit != PackStatus::Ok) {
        result.status = MergeStatus::WouldNotFit;
        return result;
    }
    if (countLines(merged) > m_lemmata.capacity()) {
        result.status = MergeStatus::TooManyLemmata;
        return result;
    }
    tell([&](DictionaryObserver& o) { o.lemmataAboutToBeReplaced(); });
    m_lemmata.setText(merged);
    tell([&](DictionaryObserver& o) { o.lemmataReplaced(); });
    result.count = m_lemmata.count();

    result.save = packTextFile(m_path, m_lemmata.text());
    if (!result.save) {
        // The merged words are only in memory now: keep them savable.
        result.status = MergeStatus::SaveFailed;
        setModified(true);
        return result;
    }
    rememberDiskIdentity();
    notifyState();
    return result;
}

MergeResult Dictionary::merge(std::string_view text, const MergeOptions& options, const MergeProgress& progress)
{
    MergeSource source;
    source.text = MergeText::windows1252View(text);
    return merge(source, options, progress);
}

PackStatus Dictionary::fitsAfter(std::size_t removedIndex, std::string_view added) const
{
    std::size_t length = m_lemmata.textLength() + added.size() + 2;
    std::array<std::size_t, 256> counts{};
    for (std::size_t i = 0; i < m_lemmata.count(); ++i)
        for (const char c : m_lemmata.get(i))
            ++counts[static_cast<unsigned char>(c)];
    if (removedIndex < m_lemmata.count()) {
        const std::string_view removed = m_lemmata.get(removedIndex);
        length -= removed.size() + 2;
        for (const char c : removed)
            --counts[static_cast<unsigned char>(c)];
    }
    for (const char c : added)
        ++counts[static_cast<unsigned char>(c)];
    counts['\r'] = counts['\n'] = 1;
    if (length > kMaxTextLength)
        return PackStatus::TooLong;
    std::size_t distinct = 0;
    for (std::size_t v = 1; v < counts.size(); ++v)
        distinct += counts[v] > 0;
    return distinct > kMaxDistinctBytes ? PackStatus::TooManySymbols : PackStatus::Ok;
}

EditResult Dictionary::insert(std::string_view lemma)
{
    EditResult result;
    result.index = m_lemmata.insertPosition(lemma);
    tell([&](DictionaryObserver& o) { o.lemmaAboutToBeInserted(result.index); });
    m_lemmata.insertAt(result.index, lemma);
    tell([&](DictionaryObserver& o) { o.lemmaInserted(result.index); });
    setModified(true);
    return result;
}

EditResult Dictionary::add(std::string_view lemma)
{
    EditResult result;
    if (m_lemmata.findExact(lemma) >= 0) {
        result.status = EditStatus::Duplicate;
        return result;
    }
    if (m_lemmata.count() >= m_lemmata.capacity()) {
        result.status = EditStatus::Full;
        return result;
    }
    result.fit = fitsAfter(m_lemmata.count(), lemma);
    if (result.fit != PackStatus::Ok) {
        result.status = EditStatus::WouldNotFit;
        return result;
    }
    return insert(lemma);
}

EditResult Dictionary::modify(std::size_t index, std::string_view lemma)
{
    EditResult result;
    if (index >= m_lemmata.count()) {
        result.status = EditStatus::NoSuchLemma;
        return result;
    }
    if (m_lemmata.get(index) == lemma) {
        result.index = index;
        return result;
    }
    // The whole list is searched, the lemma being modified included: a change
    // of case alone is refused as a duplicate.
    if (m_lemmata.findExact(lemma) >= 0) {
        result.status = EditStatus::Duplicate;
        return result;
    }
    result.fit = fitsAfter(index, lemma);
    if (result.fit != PackStatus::Ok) {
        result.status = EditStatus::WouldNotFit;
        return result;
    }
    tell([&](DictionaryObserver& o) { o.lemmaAboutToBeRemoved(index); });
    m_lemmata.remove(index);
    tell([&](DictionaryObserver& o) { o.lemmaRemoved(index); });
    return insert(lemma);
}

EditResult Dictionary::remove(std::size_t index)
{
    EditResult result;
    if (index >= m_lemmata.count()) {
        result.status = EditStatus::NoSuchLemma;
        return result;
    }
    tell([&](DictionaryObserver& o) { o.lemmaAboutToBeRemoved(index); });
    m_lemmata.remove(index);
    tell([&](DictionaryObserver& o) { o.lemmaRemoved(index); });
    result.index = index;
    setModified(true);
    return result;
}

EditResult Dictionary::removeExact(std::string_view lemma)
{
    // Lemmata equal with case ignored stand together from the first one on;
    // only the one spelled exactly as given is removed.
    const std::ptrdiff_t first = m_lemmata.findExact(lemma);
    if (first >= 0) {
        for (auto i = static_cast<std::size_t>(first);
             i < m_lemmata.count() && AnsiCompareText(m_lemmata.get(i), lemma) == 0; ++i) {
            if (m_lemmata.get(i) == lemma)
                return remove(i);
        }
    }
    EditResult result;
    result.status = EditStatus::NoSuchLemma;
    return result;
}

} // namespace lexido
