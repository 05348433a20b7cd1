#include "operations/dictionary.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

#include "base/contenthash.h"
#include "base/invisible.h"
#include "base/lines.h"
#include "base/localetext.h"
#include "base/textcodec.h"
#include "operations/history.h"

namespace lexido {

// ---- Lemmata typed by the user ----

namespace {

// A lemma's text in Windows-1252, as long as a typed one may be: the part of
// the typed rules that a lemma stored already meets too.
TypedLemma convertedLemma(std::string_view utf8)
{
    TypedLemma result;
    if (utf8.empty()) {
        result.status = TypedLemma::Status::Empty;
        return result;
    }
    // The conversion refuses a NUL, which would end the whole text there.
    Cp1252Conversion converted = utf8ToCp1252(utf8);
    if (!converted.ok) {
        result.status = TypedLemma::Status::Invalid;
        result.problem = describeCp1252Failure(converted);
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

TypedLemma refusedLemma(std::string problem)
{
    TypedLemma result;
    result.status = TypedLemma::Status::Invalid;
    result.problem = std::move(problem);
    return result;
}

} // namespace

TypedLemma typedLemma(std::string_view utf8)
{
    // A lemma is one line of the dictionary's text, shown as it is: a line
    // break would split it, a tab or an escape sequence would reach the
    // screens that print it. A byte below 0x80 is that character in UTF-8
    // whatever surrounds it, so the bytes typed can be looked at directly.
    for (const char c : utf8) {
        if ((c >= 0x00 && c <= 0x1F) || c == 0x7F)
            return refusedLemma("A lemma cannot contain control characters");
    }
    // Nor may it hold what shows as nothing (a soft hyphen, a C1 control, a
    // no-break space at an end): it would look like a lemma it is not.
    if (findInvisible(utf8))
        return refusedLemma("A lemma cannot contain invisible characters");
    return convertedLemma(utf8);
}

TypedLemma namedLemma(std::string_view utf8)
{
    return convertedLemma(utf8);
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
    case SaveStatus::Busy:
        return lockBusyText(shownPath);
    case SaveStatus::LockFailed:
        return lockFailedText(folderLockPath(shownPath), result.lockError);
    case SaveStatus::Cancelled:
        return "Nothing was saved; \"" + shownPath + "\" is as the other program left it.";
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

// ---- Changes on disk ----

std::string conflictQuestion(DiskChange change, const std::string& shownName)
{
    switch (change) {
    case DiskChange::None:
        return {};
    case DiskChange::Deleted:
        return shownName + " was deleted by another program. Save it again?";
    case DiskChange::Undecodable:
        // There is no content to apply the changes to: only No and Cancel.
        return shownName +
               " was changed by another program after Lexido loaded it, and it no longer reads as a dictionary.\n"
               "No: replace it with your list\n"
               "Cancel: write nothing";
    case DiskChange::Changed:
        break;
    }
    return shownName + " was changed by another program after Lexido loaded it.\n"
                       "Yes: apply your changes to its current content\n"
                       "No: replace it with your list\n"
                       "Cancel: write nothing";
}

std::string damagedFileText(const std::string& shownName)
{
    return shownName + " looks damaged: some lemmata may differ from what was saved. Saving will keep the damage.";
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
    if (mode == CreateMode::ReplaceExisting)
        return packTextFile(path, "");
    // Written beside and linked into place: a file appearing meanwhile is
    // never replaced, and a kill leaves either nothing or the whole file.
    std::vector<std::uint8_t> packed;
    encodePackedText("", packed);
    PackResult result;
    if (const IoResult written = writeNewFile(path, packed.data(), packed.size()); !written) {
        result.status = PackStatus::WriteFailed;
        result.error = written.error;
    }
    return result;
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
    m_fingerprint.reset();
    m_damaged = false;
    m_editLog.clear();
    forgetSteps();
    notifyState();
}

void Dictionary::setModified(bool modified)
{
    if (m_modified == modified)
        return;
    m_modified = modified;
    notifyState();
}

namespace {

// Gives the whole memory pages inside the `size` bytes at `data` back to the
// system. The memory stays the caller's and usable: those bytes read as zeros
// until they are written again.
void givePagesBack(char* data, std::size_t size)
{
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (start + page - 1) / page * page;
    const std::uintptr_t end = (start + size) / page * page;
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

} // namespace

LoadResult Dictionary::load(const std::string& path, char* decodeBuffer, std::size_t capacity)
{
    setPath(path);
    // Taken before the read: a write by anyone after it shows as a change.
    FileIdentity identity;
    const bool identified = static_cast<bool>(identifyFile(path, identity));
    UnpackDetails details;
    if (!UnpackTextFile(path, decodeBuffer, capacity, details))
        return {LoadStatus::BadFile, 0};
    m_damaged = details.damaged;
    // Once the list has its own copy, the unpacked text's pages go back to
    // the system before the list's index takes its memory.
    LoadResult result =
        fill(std::string_view(decodeBuffer, details.length), [&] { givePagesBack(decodeBuffer, details.length + 1); });
    if (result && identified) {
        m_fingerprint = DiskFingerprint{identity, details.contentHash};
        m_diskIdentity = identity;
    }
    return result;
}

LoadResult Dictionary::loadText(const std::string& path, std::string_view text)
{
    setPath(path);
    return fill(text);
}

LoadResult Dictionary::fill(std::string_view text, const std::function<void()>& textCopied)
{
    LoadResult result;
    tell([&](DictionaryObserver& o) { o.lemmataAboutToBeReplaced(); });
    try {
        m_lemmata.setText(text, textCopied);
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

DiskChange Dictionary::diskChange() const
{
    if (!m_fingerprint)
        return DiskChange::None; // nothing known to compare with
    FileIdentity now;
    if (const IoResult found = identifyFile(m_path, now); !found)
        return found.error == ENOENT ? DiskChange::Deleted : DiskChange::None;
    if (now == m_fingerprint->identity)
        return DiskChange::None;
    // Far larger than any dictionary can be: not read into memory, and no
    // content to apply edits to.
    constexpr off_t kLargestComparedFile = 16 << 20;
    if (now.size > kLargestComparedFile)
        return DiskChange::Undecodable;
    // Another time stamp or inode: the bytes decide.
    std::string bytes;
    if (const IoResult read = readWholeFile(m_path, bytes, kLargestComparedFile); !read)
        return read.error == EFBIG ? DiskChange::Undecodable : DiskChange::None; // else the write will tell
    if (contentHash(bytes.data(), bytes.size()) == m_fingerprint->hash)
        return DiskChange::None;
    const auto text = std::make_unique_for_overwrite<char[]>(kDecodeBufferSize);
    std::size_t length = 0;
    std::string message;
    return unpackPackedBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), text.get(),
                             kDecodeBufferSize, length, message)
               ? DiskChange::Changed
               : DiskChange::Undecodable;
}

Dictionary::WriteGate Dictionary::openWrite(FolderLock& lock, int& lockError)
{
    // Open when the lock is had, or when there is none to be had.
    auto take = [&] {
        switch (lock.acquire(m_path, m_lockWait)) {
        case FolderLockStatus::Locked:
        case FolderLockStatus::Unguarded:
            return WriteGate::Open;
        case FolderLockStatus::Busy:
            return WriteGate::Busy;
        case FolderLockStatus::Failed:
            break;
        }
        lockError = lock.error();
        return WriteGate::LockFailed;
    };
    for (;;) {
        if (const WriteGate taken = take(); taken != WriteGate::Open)
            return taken;
        const DiskChange change = diskChange();
        if (change == DiskChange::None)
            return WriteGate::Open;
        // The question is asked without the lock, so that other writers can
        // go on meanwhile; the file is looked at again after the answer.
        lock.release();
        ConflictAnswer answer = m_resolveConflict ? m_resolveConflict(change) : ConflictAnswer::Cancel;
        // A deleted or unreadable file has no content to apply the edits to
        // (and asking again would get the same answer for ever).
        if (change != DiskChange::Changed && answer == ConflictAnswer::ApplyToCurrent)
            answer = ConflictAnswer::Cancel;
        if (answer == ConflictAnswer::Cancel)
            return WriteGate::Cancelled;
        if (const WriteGate taken = take(); taken != WriteGate::Open)
            return taken;
        const DiskChange now = diskChange();
        if (now == DiskChange::None || answer == ConflictAnswer::Replace)
            return WriteGate::Open;
        if (now == DiskChange::Changed) {
            if (!applyEditsToCurrent())
                return WriteGate::NotLoadedWhole;
            return WriteGate::Open;
        }
        // Gone or unreadable since the answer: ask again.
        lock.release();
    }
}

// The status of a save or merge that the gate kept from writing; both
// results name these outcomes alike.
template <typename Status>
bool Dictionary::refusedBy(WriteGate gate, Status& status)
{
    switch (gate) {
    case WriteGate::Open:
        return false;
    case WriteGate::Busy:
        status = Status::Busy;
        break;
    case WriteGate::LockFailed:
        status = Status::LockFailed;
        break;
    case WriteGate::Cancelled:
        status = Status::Cancelled;
        break;
    case WriteGate::NotLoadedWhole:
        status = Status::NotLoadedWhole;
        break;
    }
    return true;
}

bool Dictionary::applyEditsToCurrent()
{
    std::string bytes;
    if (!readWholeFile(m_path, bytes))
        return false;
    FileIdentity identity;
    const bool identified = static_cast<bool>(identifyFile(m_path, identity));
    const auto text = std::make_unique_for_overwrite<char[]>(kDecodeBufferSize);
    std::size_t length = 0;
    std::string message;
    if (!unpackPackedBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), text.get(),
                           kDecodeBufferSize, length, message))
        return false;
    const std::vector<LoggedEdit> edits = std::move(m_editLog);
    if (!fill(std::string_view(text.get(), length))) {
        m_editLog = edits;
        return false;
    }
    m_damaged = false;
    if (identified)
        m_fingerprint = DiskFingerprint{identity, contentHash(bytes.data(), bytes.size())};
    // Each edit again, as far as the current content allows: a lemma someone
    // else added meanwhile is not added twice, one already gone is not missed.
    for (const LoggedEdit& edit : edits) {
        if (edit.added) {
            if (m_lemmata.findExact(edit.lemma) < 0)
                add(edit.lemma);
        } else {
            removeExact(edit.lemma);
        }
    }
    forgetSteps();
    return true;
}

PackResult Dictionary::writeList()
{
    PackResult result;
    m_keptVersion = {};
    const std::string text = m_lemmata.text();
    result.status = checkPackable(text);
    if (result.status != PackStatus::Ok)
        return result;
    thread_local std::vector<std::uint8_t> packed;
    packed.clear();
    encodePackedText(text, packed);
    // The file about to be replaced stays in the history; the write goes on
    // when it cannot.
    m_keptVersion = keepVersion(m_path);
    if (const IoResult written = writeFileAtomically(m_path, packed.data(), packed.size()); !written) {
        result.status = PackStatus::WriteFailed;
        result.error = written.error;
        return result;
    }
    FileIdentity identity;
    if (identifyFile(m_path, identity)) {
        m_fingerprint = DiskFingerprint{identity, contentHash(packed.data(), packed.size())};
        m_diskIdentity = identity;
    } else {
        m_fingerprint.reset();
        m_diskIdentity.reset();
    }
    return result;
}

// After a write of the list: the file holds what the list holds.
void Dictionary::wrote()
{
    m_editLog.clear();
    m_damaged = false;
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
    FolderLock lock;
    if (refusedBy(openWrite(lock, result.lockError), result.status))
        return result;
    result.pack = writeList();
    if (!result.pack) {
        result.status = SaveStatus::PackFailed;
        return result;
    }
    wrote();
    m_savedStep = m_stepsDone;
    setModified(false);
    return result;
}

PackResult Dictionary::create(const std::string& path, CreateMode mode)
{
    FolderLock lock;
    PackResult result;
    switch (lock.acquire(path, m_lockWait)) {
    case FolderLockStatus::Locked:
    case FolderLockStatus::Unguarded:
        break;
    case FolderLockStatus::Busy:
        result.status = PackStatus::WriteFailed;
        result.error = EWOULDBLOCK;
        return result;
    case FolderLockStatus::Failed:
        result.status = PackStatus::WriteFailed;
        result.error = lock.error();
        return result;
    }
    // A file that an empty one replaces stays in the history.
    m_keptVersion = mode == CreateMode::ReplaceExisting ? keepVersion(path) : IoResult{};
    result = createEmptyDictionary(path, mode);
    if (!result)
        return result;
    tell([&](DictionaryObserver& o) { o.lemmataAboutToBeReplaced(); });
    m_lemmata.clear();
    tell([&](DictionaryObserver& o) { o.lemmataReplaced(); });
    // The empty list holds the new file only when that is the list's own file.
    m_loadedWhole = !m_path.empty() && path == m_path;
    if (m_loadedWhole) {
        wrote();
        FileIdentity identity;
        std::vector<std::uint8_t> packed;
        encodePackedText("", packed);
        if (identifyFile(m_path, identity)) {
            m_fingerprint = DiskFingerprint{identity, contentHash(packed.data(), packed.size())};
            m_diskIdentity = identity;
        }
    }
    forgetSteps();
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
    FolderLock lock;
    if (refusedBy(openWrite(lock, result.lockError), result.status))
        return result;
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

    result.save = writeList();
    if (!result.save) {
        // The merged words are only in memory now: keep them savable.
        result.status = MergeStatus::SaveFailed;
        setModified(true);
        forgetSteps();
        return result;
    }
    // The list's own unsaved edits (if any) are in the file now too, but the
    // unsaved state stays as it was.
    wrote();
    forgetSteps();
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
    TextFit fit;
    for (std::size_t i = 0; i < m_lemmata.count(); ++i)
        fit.addLine(m_lemmata.get(i));
    if (removedIndex < m_lemmata.count())
        fit.removeLine(m_lemmata.get(removedIndex));
    fit.addLine(added);
    return fit.status();
}

EditResult Dictionary::insert(std::string_view lemma)
{
    EditResult result;
    result.index = m_lemmata.insertPosition(lemma);
    m_editLog.push_back({true, std::string(lemma)});
    tell([&](DictionaryObserver& o) { o.lemmaAboutToBeInserted(result.index); });
    m_lemmata.insertAt(result.index, lemma);
    tell([&](DictionaryObserver& o) { o.lemmaInserted(result.index); });
    return result;
}

void Dictionary::erase(std::size_t index)
{
    m_editLog.push_back({false, std::string(m_lemmata.get(index))});
    tell([&](DictionaryObserver& o) { o.lemmaAboutToBeRemoved(index); });
    m_lemmata.remove(index);
    tell([&](DictionaryObserver& o) { o.lemmaRemoved(index); });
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
    result = insert(lemma);
    recordStep({std::nullopt, std::string(lemma)});
    return result;
}

EditResult Dictionary::addAll(const std::vector<std::string>& lemmata)
{
    EditResult result;
    if (lemmata.empty())
        return result;
    if (lemmata.size() > m_lemmata.capacity() - std::min(m_lemmata.capacity(), m_lemmata.count())) {
        result.status = EditStatus::Full;
        return result;
    }
    std::string text = m_lemmata.text();
    appendWordListText(text, lemmata);
    result.fit = checkPackable(text);
    if (result.fit != PackStatus::Ok) {
        result.status = EditStatus::WouldNotFit;
        return result;
    }
    // One sort of the whole text, rather than a search and a shift per lemma.
    for (const std::string& lemma : lemmata)
        m_editLog.push_back({true, lemma});
    tell([&](DictionaryObserver& o) { o.lemmataAboutToBeReplaced(); });
    m_lemmata.setText(text);
    tell([&](DictionaryObserver& o) { o.lemmataReplaced(); });
    setModified(true);
    // A whole import is no step of the editor's undo: the way back over it
    // is the previous version of the file.
    forgetSteps();
    return result;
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
    // of case alone is refused as a duplicate. A lemma that holds invisible
    // characters (stored by another program, or before they were refused) is
    // the exception: the user takes them out by making it the text it shows,
    // which compares equal to it; only another lemma equal to that refuses it.
    const std::ptrdiff_t first = m_lemmata.findExact(lemma);
    bool duplicate = first >= 0;
    if (duplicate && findInvisibleCp1252(m_lemmata.get(index))) {
        duplicate = false;
        // Lemmata equal with case ignored stand together from the first one on.
        for (auto i = static_cast<std::size_t>(first);
             i < m_lemmata.count() && AnsiCompareText(m_lemmata.get(i), lemma) == 0; ++i)
            duplicate = duplicate || i != index;
    }
    if (duplicate) {
        result.status = EditStatus::Duplicate;
        return result;
    }
    result.fit = fitsAfter(index, lemma);
    if (result.fit != PackStatus::Ok) {
        result.status = EditStatus::WouldNotFit;
        return result;
    }
    std::string old(m_lemmata.get(index));
    erase(index);
    result = insert(lemma);
    recordStep({std::move(old), std::string(lemma)});
    return result;
}

EditResult Dictionary::remove(std::size_t index)
{
    EditResult result;
    if (index >= m_lemmata.count()) {
        result.status = EditStatus::NoSuchLemma;
        return result;
    }
    std::string old(m_lemmata.get(index));
    erase(index);
    result.index = index;
    recordStep({std::move(old), std::nullopt});
    return result;
}

std::optional<std::size_t> Dictionary::indexOfSpelling(std::string_view lemma) const
{
    // Lemmata equal with case ignored stand together from the first one on.
    const std::ptrdiff_t first = m_lemmata.findExact(lemma);
    if (first < 0)
        return std::nullopt;
    for (auto i = static_cast<std::size_t>(first);
         i < m_lemmata.count() && AnsiCompareText(m_lemmata.get(i), lemma) == 0; ++i) {
        if (m_lemmata.get(i) == lemma)
            return i;
    }
    return std::nullopt;
}

EditResult Dictionary::removeExact(std::string_view lemma)
{
    // Only the lemma spelled exactly as given is removed.
    if (const std::optional<std::size_t> index = indexOfSpelling(lemma))
        return remove(*index);
    EditResult result;
    result.status = EditStatus::NoSuchLemma;
    return result;
}

// ---- Undo and redo ----

void Dictionary::followSteps()
{
    setModified(m_savedStep != m_stepsDone);
}

void Dictionary::recordStep(Step step)
{
    m_steps.resize(m_stepsDone);
    // The state on disk was among the steps just dropped: no way leads back.
    if (m_savedStep && *m_savedStep > m_stepsDone)
        m_savedStep.reset();
    m_steps.push_back(std::move(step));
    ++m_stepsDone;
    followSteps();
}

void Dictionary::forgetSteps()
{
    m_steps.clear();
    m_stepsDone = 0;
    m_savedStep = m_modified ? std::nullopt : std::optional<std::size_t>(0);
}

UndoResult Dictionary::apply(const std::optional<std::string>& from, const std::optional<std::string>& to)
{
    // Steps follow each other without gaps, so the list is where the step
    // left it; what is checked here only guards against a list that is not.
    std::optional<std::size_t> at;
    if (from) {
        at = indexOfSpelling(*from);
        if (!at)
            return {};
    }
    if (to) {
        if (m_lemmata.findExact(*to) >= 0 || (!from && m_lemmata.count() >= m_lemmata.capacity()))
            return {};
        if (fitsAfter(at.value_or(m_lemmata.count()), *to) != PackStatus::Ok)
            return {};
    }
    UndoResult result;
    if (at) {
        erase(*at);
        result = {UndoChange::Removed, *at};
    }
    if (to)
        result = {from ? UndoChange::Replaced : UndoChange::Inserted, insert(*to).index};
    return result;
}

UndoResult Dictionary::undo()
{
    if (!canUndo())
        return {};
    const Step& step = m_steps[m_stepsDone - 1];
    const UndoResult result = apply(step.after, step.before);
    if (result) {
        --m_stepsDone;
        followSteps();
    }
    return result;
}

UndoResult Dictionary::redo()
{
    if (!canRedo())
        return {};
    const Step& step = m_steps[m_stepsDone];
    const UndoResult result = apply(step.before, step.after);
    if (result) {
        ++m_stepsDone;
        followSteps();
    }
    return result;
}

} // namespace lexido
