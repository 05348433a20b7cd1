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
    notifyObservers([](DictionaryObserver& o) { o.stateChanged(); });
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
    LoadResult result = replaceLemmata(std::string_view(decodeBuffer, details.length),
                                       [&] { givePagesBack(decodeBuffer, details.length + 1); });
    if (result && identified) {
        m_fingerprint = DiskFingerprint{identity, details.contentHash};
        m_diskIdentity = identity;
    }
    return result;
}

LoadResult Dictionary::loadText(const std::string& path, std::string_view text)
{
    setPath(path);
    return replaceLemmata(text);
}

LoadResult Dictionary::replaceLemmata(std::string_view text, const std::function<void()>& textCopied)
{
    LoadResult result;
    notifyObservers([&](DictionaryObserver& o) { o.lemmataAboutToBeReplaced(); });
    try {
        m_lemmata.setText(text, textCopied);
    } catch (const LemmaCapacityError&) {
        result.status = LoadStatus::Partial;
    } catch (const std::bad_alloc&) {
        m_lemmata.clear();
        result = {LoadStatus::Failed, ENOMEM};
    }
    m_fit = TextFit();
    for (std::size_t i = 0; i < m_lemmata.count(); ++i)
        m_fit.addLine(m_lemmata.get(i));
    notifyObservers([&](DictionaryObserver& o) { o.lemmataReplaced(); });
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

Dictionary::WriteGate Dictionary::openWrite(FolderLock& lock, const WriteSettings& settings, int& lockError)
{
    // Open when the lock is had, or when there is none to be had.
    auto take = [&] {
        switch (lock.acquire(m_path, settings.lockWait)) {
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
        ConflictAnswer answer = settings.resolveConflict ? settings.resolveConflict(change) : ConflictAnswer::Cancel;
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
    m_editLog.clear();
    if (!replaceLemmata(std::string_view(text.get(), length))) {
        m_editLog = edits;
        return false;
    }
    m_damaged = false;
    if (identified)
        m_fingerprint = DiskFingerprint{identity, contentHash(bytes.data(), bytes.size())};
    // Each edit again, as far as the current content allows: a lemma someone
    // else added meanwhile is not added twice, one already gone is not missed.
    // The steps of undo stay: they name their lemmata, and take them back on
    // this content as far as it allows.
    for (const LoggedEdit& edit : edits) {
        if (edit.added) {
            if (m_lemmata.findIgnoringCase(edit.lemma) < 0)
                addLemma(edit.lemma, false);
        } else if (const std::optional<std::size_t> index = indexOfSpelling(edit.lemma)) {
            erase(*index);
        }
    }
    return true;
}

PackResult Dictionary::writeText(std::string_view text, IoResult& keptVersion)
{
    PackResult result;
    keptVersion = {};
    result.status = m_fit.status();
    if (result.status != PackStatus::Ok)
        return result;
    thread_local std::vector<std::uint8_t> packed;
    packed.clear();
    encodePackedText(text, packed);
    // The file about to be replaced stays in the history; the write goes on
    // when it cannot.
    keptVersion = keepVersion(m_path);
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

void Dictionary::markFileMatchesList()
{
    m_editLog.clear();
    m_damaged = false;
}

SaveResult Dictionary::save(const WriteSettings& settings)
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
    if (refusedBy(openWrite(lock, settings, result.lockError), result.status))
        return result;
    result.pack = writeText(m_lemmata.text(), result.keptVersion);
    if (!result.pack) {
        result.status = SaveStatus::PackFailed;
        return result;
    }
    markFileMatchesList();
    m_savedStep = m_stepsDone;
    setModified(false);
    return result;
}

CreateResult Dictionary::create(const std::string& path, CreateMode mode, const FolderLockWait& lockWait)
{
    FolderLock lock;
    CreateResult result;
    switch (lock.acquire(path, lockWait)) {
    case FolderLockStatus::Locked:
    case FolderLockStatus::Unguarded:
        break;
    case FolderLockStatus::Busy:
        result.pack.status = PackStatus::WriteFailed;
        result.pack.error = EWOULDBLOCK;
        return result;
    case FolderLockStatus::Failed:
        result.pack.status = PackStatus::WriteFailed;
        result.pack.error = lock.error();
        return result;
    }
    // A file that an empty one replaces stays in the history.
    if (mode == CreateMode::ReplaceExisting)
        result.keptVersion = keepVersion(path);
    result.pack = createEmptyDictionary(path, mode);
    if (!result.pack)
        return result;
    notifyObservers([&](DictionaryObserver& o) { o.lemmataAboutToBeReplaced(); });
    m_lemmata.clear();
    m_fit = TextFit();
    notifyObservers([&](DictionaryObserver& o) { o.lemmataReplaced(); });
    // The empty list holds the new file only when that is the list's own file.
    m_loadedWhole = !m_path.empty() && path == m_path;
    if (m_loadedWhole) {
        markFileMatchesList();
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

MergeResult Dictionary::merge(MergeSource& source, const MergeOptions& options, const MergeProgress& progress,
                              const WriteSettings& settings)
{
    MergeResult result;
    if (m_path.empty() || !m_loadedWhole) {
        result.status = MergeStatus::NotLoadedWhole;
        return result;
    }
    FolderLock lock;
    if (refusedBy(openWrite(lock, settings, result.lockError), result.status))
        return result;
    MergedLemmata merged = mergeLemmata(m_lemmata, source.text, options, progress);
    if (const IoResult read = source.text.readResult(); !read) {
        source.status = MergeSource::Status::CannotLoad;
        source.error = read.error;
        result.status = MergeStatus::CannotLoad;
        return result;
    }
    result.fit = merged.fit.status();
    if (result.fit != PackStatus::Ok) {
        result.status = MergeStatus::WouldNotFit;
        return result;
    }
    if (merged.count > m_lemmata.capacity()) {
        result.status = MergeStatus::TooManyLemmata;
        return result;
    }
    notifyObservers([&](DictionaryObserver& o) { o.lemmataAboutToBeReplaced(); });
    m_lemmata.setText(merged.text);
    m_fit = merged.fit;
    notifyObservers([&](DictionaryObserver& o) { o.lemmataReplaced(); });
    result.count = m_lemmata.count();

    result.save = writeText(merged.text, result.keptVersion);
    if (!result.save) {
        // The merged words are only in memory now: keep them savable.
        result.status = MergeStatus::SaveFailed;
        setModified(true);
        forgetSteps();
        return result;
    }
    // The list's own unsaved edits (if any) are in the file now too, but the
    // unsaved state stays as it was.
    markFileMatchesList();
    forgetSteps();
    notifyState();
    return result;
}

MergeResult Dictionary::merge(std::string_view text, const MergeOptions& options, const MergeProgress& progress,
                              const WriteSettings& settings)
{
    MergeSource source;
    source.text = MergeText::windows1252View(text);
    return merge(source, options, progress, settings);
}

PackStatus Dictionary::fitsAfter(std::size_t removedIndex, std::string_view added) const
{
    TextFit fit = m_fit;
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
    notifyObservers([&](DictionaryObserver& o) { o.lemmaAboutToBeInserted(result.index); });
    m_lemmata.insertAt(result.index, lemma);
    m_fit.addLine(lemma);
    notifyObservers([&](DictionaryObserver& o) { o.lemmaInserted(result.index); });
    return result;
}

void Dictionary::erase(std::size_t index)
{
    m_editLog.push_back({false, std::string(m_lemmata.get(index))});
    notifyObservers([&](DictionaryObserver& o) { o.lemmaAboutToBeRemoved(index); });
    m_fit.removeLine(m_lemmata.get(index));
    m_lemmata.remove(index);
    notifyObservers([&](DictionaryObserver& o) { o.lemmaRemoved(index); });
}

EditResult Dictionary::add(std::string_view lemma)
{
    return addLemma(lemma, true);
}

EditResult Dictionary::addLemma(std::string_view lemma, bool recordUndoStep)
{
    EditResult result;
    if (m_lemmata.findIgnoringCase(lemma) >= 0) {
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
    if (recordUndoStep)
        recordStep({std::nullopt, std::string(lemma)});
    else
        setModified(true);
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
    TextFit fit = m_fit;
    for (const std::string& lemma : lemmata)
        fit.addLine(lemma);
    result.fit = fit.status();
    if (result.fit != PackStatus::Ok) {
        result.status = EditStatus::WouldNotFit;
        return result;
    }
    // One sort of the whole text, rather than a search and a shift per lemma.
    for (const std::string& lemma : lemmata)
        m_editLog.push_back({true, lemma});
    std::string text = m_lemmata.text();
    appendWordListText(text, lemmata);
    notifyObservers([&](DictionaryObserver& o) { o.lemmataAboutToBeReplaced(); });
    m_lemmata.setText(text);
    m_fit = fit;
    notifyObservers([&](DictionaryObserver& o) { o.lemmataReplaced(); });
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
    const bool duplicate = findInvisibleCp1252(m_lemmata.get(index)) ? equalLemmaOtherThan(lemma, index).has_value()
                                                                     : m_lemmata.findIgnoringCase(lemma) >= 0;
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

std::optional<std::size_t> Dictionary::equalLemmaOtherThan(std::string_view lemma,
                                                           std::optional<std::size_t> except) const
{
    // Lemmata equal with case ignored stand together from the first one on.
    const std::ptrdiff_t first = m_lemmata.findIgnoringCase(lemma);
    if (first < 0)
        return std::nullopt;
    for (auto i = static_cast<std::size_t>(first);
         i < m_lemmata.count() && AnsiCompareText(m_lemmata.get(i), lemma) == 0; ++i) {
        if (i != except)
            return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> Dictionary::indexOfSpelling(std::string_view lemma) const
{
    // Lemmata equal with case ignored stand together from the first one on.
    const std::ptrdiff_t first = m_lemmata.findIgnoringCase(lemma);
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

void Dictionary::modifiedFromSteps()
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
    modifiedFromSteps();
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
    // left it, unless the edits went onto content that another program wrote
    // meanwhile: that content may lack a lemma the step takes out, or hold
    // one it brings back.
    auto blocked = [](std::string reason) { return UndoResult{UndoChange::Blocked, 0, std::move(reason)}; };
    auto quoted = [](std::string_view lemma) {
        std::string text(1, '"');
        text += cp1252ToUtf8(lemma);
        text += '"';
        return text;
    };
    std::optional<std::size_t> at;
    if (from) {
        at = indexOfSpelling(*from);
        if (!at)
            return blocked(quoted(*from) + " is no longer in the list");
    }
    if (to) {
        // Another lemma equal to it, case ignored (the one the step takes
        // out does not count: a modify may have only taken out invisible
        // characters).
        if (const std::optional<std::size_t> other = equalLemmaOtherThan(*to, at))
            return blocked(quoted(m_lemmata.get(*other)) + " is in the list already");
        if (!from && m_lemmata.count() >= m_lemmata.capacity())
            return blocked("the list cannot take more lemmata");
        if (const PackStatus fit = fitsAfter(at.value_or(m_lemmata.count()), *to); fit != PackStatus::Ok)
            return blocked("the dictionary could not store the result");
    }
    UndoResult result;
    if (at) {
        erase(*at);
        result = {UndoChange::Removed, *at, {}};
    }
    if (to)
        result = {from ? UndoChange::Replaced : UndoChange::Inserted, insert(*to).index, {}};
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
        modifiedFromSteps();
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
        modifiedFromSteps();
    }
    return result;
}

} // namespace lexido
