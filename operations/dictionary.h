#pragma once

// The dictionary document: the one in-memory dictionary and the file it
// belongs to.
//
// It owns what belongs together: the path it is written to, the Lemma list,
// whether the list holds that file whole, the unsaved state, and the file's
// identity on disk when it was loaded or last written. Loading, saving,
// creating, merging and the edits of single lemmata go through it, so that
// the windows and lexido-cli follow the same rules:
//  - loading and creating leave the unsaved state as it is; Add, Modify and
//    Delete set it; Save clears it; a Merge whose write fails sets it, since
//    the merged words then exist only in memory;
//  - Add, Modify and Delete can be undone and redone, step by step, across
//    saves; stepping back or forth to the list as last loaded or saved clears
//    the unsaved state; loading, creating, merging and re-applying the edits
//    onto a file changed on disk forget the steps;
//  - a list that does not hold its file whole is never written over it;
//  - a lemma equal to one already present, case ignored, is refused
//    ("Lemma already persent"), and so is an edit whose result the file
//    format could not store.
//
// Failures come back as results; nothing here shows anything, except the
// reader of packed files, which reports a damaged file through the message
// sink (base/messages.h) as it always does.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/fileio.h"
#include "base/folderlock.h"
#include "codec/packedfile.h"
#include "operations/lemmalist.h"
#include "operations/merge.h"

namespace lexido {

// ---- Lemmata typed by the user ----

// The input box takes at most this many characters; a word given to
// lexido-cli follows the same rule.
constexpr std::size_t kMaxTypedLemmaLength = 255;

// The refusal of a lemma equal to one already present, case ignored.
inline constexpr const char* kLemmaAlreadyPresent = "Lemma already persent";

struct TypedLemma {
    enum class Status { Ok, Empty, Invalid };
    Status status = Status::Ok;
    std::string text;    // Windows-1252, when Ok
    std::string problem; // UTF-8 sentence, when Invalid
    bool ok() const { return status == Status::Ok; }
};

// A lemma as the user typed it (UTF-8): not empty, at most 255 characters,
// no control character (0x00-0x1F and 0x7F: a line break would cut the lemma
// in two in the file, an escape would reach a terminal), no other invisible
// character (base/invisible.h), and nothing that Windows-1252 cannot hold. A
// control character is refused with the problem "A lemma cannot contain
// control characters", another invisible one with "A lemma cannot contain
// invisible characters".
TypedLemma typedLemma(std::string_view utf8);

// A word that names a lemma to find in the dictionary (to delete it): the
// rules of typedLemma but for the control and invisible characters, which a
// stored lemma may hold (written by pack or an older version) and which it
// must remain possible to take out.
TypedLemma namedLemma(std::string_view utf8);

// ---- Results ----

enum class LoadStatus {
    Loaded,  // the list holds the file whole
    Partial, // the list took only the lemmata before its capacity ran out
    BadFile, // the reader refused the file and has shown its message
    Failed,  // the list could not be filled (no memory); `error` tells why
};

struct LoadResult {
    LoadStatus status = LoadStatus::Loaded;
    int error = 0;
    explicit operator bool() const { return status == LoadStatus::Loaded; }
};

enum class SaveStatus {
    Saved,
    NoFile,         // no dictionary was ever loaded: there is nowhere to write
    NotLoadedWhole, // the list does not hold its file whole: writing it would lose words
    PackFailed,     // refused by the format or the write failed (see `pack`)
    Busy,           // another program held the folder's lock for the whole wait
    LockFailed,     // the folder's lock file is not what it must be (see `lockError`)
    Cancelled,      // the file changed on disk and the answer was to write nothing
};

struct SaveResult {
    SaveStatus status = SaveStatus::Saved;
    PackResult pack;
    int lockError = 0;
    explicit operator bool() const { return status == SaveStatus::Saved; }
};

// ---- Changes on disk ----

// What became of the dictionary's file since the document loaded or last
// wrote it, as found under the folder's lock before a write.
enum class DiskChange {
    None,        // the same bytes (whatever its time stamps say)
    Changed,     // other bytes that read as a dictionary
    Deleted,     // no file bears the name any more
    Undecodable, // other bytes that do not read as a dictionary
};

// The answer to a change on disk before a write.
enum class ConflictAnswer {
    ApplyToCurrent, // apply the edits made since the load to the current content, then write;
                    // a deleted or unreadable file has none: as Cancel
    Replace,        // write the list over the file (for a deleted file: write it again)
    Cancel,         // write nothing; the unsaved state stays
};

// Asked, with the folder's lock let go, when a write finds the file changed.
using ConflictResolver = std::function<ConflictAnswer(DiskChange)>;

// The question the windows ask about a change on disk (UTF-8), naming the
// file as `shownName`.
std::string conflictQuestion(DiskChange change, const std::string& shownName);

// What a file that reads but is not what Lexido writes for its text gets
// in the windows, naming it as `shownName`.
std::string damagedFileText(const std::string& shownName);

// A sentence for the user (UTF-8) about a save that did not happen, naming
// the file as `shownPath`.
std::string describeSaveFailure(const SaveResult& result, const std::string& shownPath);

enum class EditStatus {
    Done,
    Duplicate,   // equal to a lemma already present, case ignored
    NoSuchLemma, // delete: no lemma spelled exactly so
    WouldNotFit, // the file format could not store the result (see `fit`)
    Full,        // the list's capacity is reached
};

struct EditResult {
    EditStatus status = EditStatus::Done;
    std::size_t index = 0; // Done: where the lemma now stands (add, modify) or stood (delete)
    PackStatus fit = PackStatus::Ok;
    explicit operator bool() const { return status == EditStatus::Done; }
};

// What an undo or redo did to the list.
enum class UndoChange {
    None,     // there was no step to take back (or to take again)
    Inserted, // a lemma came back; it now stands at `index`
    Removed,  // a lemma went; it stood at `index`
    Replaced, // a lemma took another's place; the new one stands at `index`
};

struct UndoResult {
    UndoChange change = UndoChange::None;
    std::size_t index = 0;
    explicit operator bool() const { return change != UndoChange::None; }
};

// A sentence for the user (UTF-8) about a refused edit: "Lemma already
// persent" for a duplicate.
std::string describeEditFailure(const EditResult& result);

// The outcome text of a merge: "New size is N words".
std::string newSizeText(std::size_t count);

// ---- Merge sources ----

inline constexpr const char* kCannotLoadFile = "Cannot load file";
inline constexpr const char* kBadSourceFile = "Bad source file";

struct MergeSource {
    enum class Status { Loaded, CannotLoad, BadSource };
    Status status = Status::Loaded;
    int error = 0;  // CannotLoad: why the text file could not be read
    MergeText text; // Loaded: the Windows-1252 text the merge reads, in blocks
    explicit operator bool() const { return status == Status::Loaded; }
};

// Opens a merge source: a file named "*.TXT" (any case) as text, converted
// from UTF-8 where it is UTF-8 and read in blocks by the merge (see
// MergeText); any other file as a dictionary, unpacked into `decodeBuffer`
// (the reader shows its own message when it refuses the file).
MergeSource loadMergeSource(const std::string& path, char* decodeBuffer, std::size_t capacity);

enum class MergeStatus {
    Merged,
    Busy,           // another program held the folder's lock for the whole wait; nothing changed
    LockFailed,     // the folder's lock file is not what it must be (see `lockError`); nothing changed
    Cancelled,      // the file changed on disk and the answer was to write nothing; nothing changed
    NotLoadedWhole, // the list does not hold its file whole; nothing changed
    WouldNotFit,    // the result cannot be stored (see `fit`); nothing changed
    CannotLoad,     // the source could not be read to its end (see the source's error); nothing changed
    TooManyLemmata, // more lemmata than the list takes; nothing changed
    SaveFailed,     // the list holds the merged words, the file could not be written (see `save`)
};

struct MergeResult {
    MergeStatus status = MergeStatus::Merged;
    PackStatus fit = PackStatus::Ok;
    PackResult save;
    int lockError = 0;
    std::size_t count = 0; // lemmata after the merge
    explicit operator bool() const { return status == MergeStatus::Merged; }
};

// ---- Creating a dictionary file ----

enum class CreateMode { ReplaceExisting, KeepExisting };

// Writes an empty dictionary at `path`. KeepExisting never replaces a file
// that exists (or appears meanwhile): that fails with EEXIST; the file is
// written beside and linked into place, so that it is there whole or not at
// all. The caller holds the folder's lock.
PackResult createEmptyDictionary(const std::string& path, CreateMode mode);

// A sentence for the user (UTF-8) about a failed creation; `existed` tells
// whether a file was there before, which a failed write leaves as it was.
std::string describeCreateFailure(const PackResult& result, const std::string& shownPath, bool existed);

// ---- The document ----

// Told of every change, so that a view can follow the list row by row and
// show the document's state (the Save button shows the unsaved state).
class DictionaryObserver {
public:
    virtual ~DictionaryObserver() = default;
    virtual void lemmaAboutToBeInserted(std::size_t /*index*/) {}
    virtual void lemmaInserted(std::size_t /*index*/) {}
    virtual void lemmaAboutToBeRemoved(std::size_t /*index*/) {}
    virtual void lemmaRemoved(std::size_t /*index*/) {}
    virtual void lemmataAboutToBeReplaced() {}
    virtual void lemmataReplaced() {}
    // The path, the unsaved state or the whole-load state changed.
    virtual void stateChanged() {}
};

class Dictionary {
public:
    explicit Dictionary(std::size_t capacity = LemmaList::kUnlimited);
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;

    // Observers are told of every change until they are removed.
    void addObserver(DictionaryObserver* observer);
    void removeObserver(DictionaryObserver* observer);

    const std::string& path() const { return m_path; }
    const LemmaList& lemmata() const { return m_lemmata; }
    bool loadedWhole() const { return m_loadedWhole; }
    bool modified() const { return m_modified; }
    // The file as it was on disk when it was loaded or last written by us.
    const std::optional<FileIdentity>& diskIdentity() const { return m_diskIdentity; }
    // The loaded file reads, but its bytes are not what Lexido writes for its
    // text: some lemmata may differ from what was saved.
    bool damaged() const { return m_damaged; }

    // How writes wait for the folder's lock, and who answers when the file
    // changed on disk since it was loaded (by default: write nothing).
    void setLockWait(const FolderLockWait& wait) { m_lockWait = wait; }
    void setConflictResolver(ConflictResolver resolver) { m_resolveConflict = std::move(resolver); }

    // How keeping the version that the last write replaced went (see
    // operations/history.h): success also when there was nothing to keep. A
    // write goes on when its version cannot be kept.
    const IoResult& keptVersion() const { return m_keptVersion; }

    // What became of the file on disk since it was loaded or written.
    DiskChange diskChange() const;
    // Whether the list holds the file at `path` whole: the condition for
    // writing the list there.
    bool holds(const std::string& path) const { return m_loadedWhole && !path.empty() && m_path == path; }

    // Loads the dictionary file at `path`. The path is taken first, whatever
    // the outcome; a file the reader refuses leaves the list as it was; a
    // list that runs out of capacity keeps the lemmata taken so far. The file
    // is unpacked into `decodeBuffer`, whose content is not kept: once the
    // list holds the text, the buffer's whole pages go back to the system
    // (they read as zeros until written again).
    LoadResult load(const std::string& path, char* decodeBuffer, std::size_t capacity);
    // The same with the file's Word-list text already at hand.
    LoadResult loadText(const std::string& path, std::string_view text);

    // The user gave up the unsaved changes (the list was read again from its
    // file): the unsaved state goes. Loading alone keeps it.
    void discardUnsavedState() { setModified(false); }

    // Writes the list to its file, replaced whole or not at all, under the
    // folder's lock. A file changed on disk since the load is first put to the
    // conflict resolver: its edits can go onto the current content.
    SaveResult save();

    // Writes an empty dictionary at `path` under the folder's lock (replacing
    // a file there, or with KeepExisting never: EEXIST), then empties the
    // list; a failed write leaves the list as it was.
    PackResult create(const std::string& path, CreateMode mode = CreateMode::ReplaceExisting);

    // Merges the words of a source into the list and writes the result to
    // the file, under the folder's lock, after the same check for changes on
    // disk as save(). A result that cannot be stored changes nothing; nor does
    // a source that cannot be read to its end (its status becomes CannotLoad,
    // with the error). When the write fails the merged words stay in the list
    // and the unsaved state is set, so that they can still be saved.
    MergeResult merge(MergeSource& source, const MergeOptions& options, const MergeProgress& progress = {});
    // The same with a Windows-1252 text in memory as the source.
    MergeResult merge(std::string_view text, const MergeOptions& options, const MergeProgress& progress = {});

    // The edits of single lemmata; each sets the unsaved state when done.
    EditResult add(std::string_view lemma);
    EditResult modify(std::size_t index, std::string_view lemma);
    EditResult remove(std::size_t index);
    // Removes the lemma spelled exactly as given, case included.
    EditResult removeExact(std::string_view lemma);
    // Adds many lemmata at once, each as add() would, in one change of the
    // list; the caller has left out duplicates. Refused whole (Full,
    // WouldNotFit) when the list could not take or the file could not store
    // them all.
    EditResult addAll(const std::vector<std::string>& lemmata);

    // Takes back the last edit still in effect, or makes the last one taken
    // back again. The list is told row by row, as for the edits themselves;
    // the unsaved state is clear exactly when the list is back at the state
    // last loaded or saved. A new edit drops the steps that could be redone.
    bool canUndo() const { return m_stepsDone > 0; }
    bool canRedo() const { return m_stepsDone < m_steps.size(); }
    UndoResult undo();
    UndoResult redo();

    std::size_t capacity() const { return m_lemmata.capacity(); }
    void setCapacity(std::size_t capacity) { m_lemmata.setCapacity(capacity); }

private:
    // A lemma added or removed since the load or the last write (a modify is
    // both): what goes onto the current content of a file changed on disk.
    struct LoggedEdit {
        bool added;
        std::string lemma;
    };
    // An edit as it can be taken back: Add has no `before`, Delete no
    // `after`.
    struct Step {
        std::optional<std::string> before;
        std::optional<std::string> after;
    };
    struct DiskFingerprint {
        FileIdentity identity;
        std::uint64_t hash = 0;
    };

    enum class WriteGate { Open, Busy, LockFailed, Cancelled, NotLoadedWhole };
    // Takes the folder's lock into `lock` and settles a change on disk.
    WriteGate openWrite(FolderLock& lock, int& lockError);
    template <typename Status>
    static bool refusedBy(WriteGate gate, Status& status);
    bool applyEditsToCurrent();
    // Writes the list, remembering the written file's fingerprint.
    PackResult writeList();
    void wrote();
    void setPath(const std::string& path);
    void setModified(bool modified);
    // Replaces the list with the lines of `text` (see LemmaList::setText).
    LoadResult fill(std::string_view text, const std::function<void()>& textCopied = {});
    void notifyState();
    PackStatus fitsAfter(std::size_t removedIndex, std::string_view added) const;
    EditResult insert(std::string_view lemma);
    void erase(std::size_t index);
    // The index of the lemma spelled exactly as given, case included.
    std::optional<std::size_t> indexOfSpelling(std::string_view lemma) const;
    // Records a done edit as a step, dropping the steps that could be redone.
    void recordStep(Step step);
    // Forgets every step: the list was replaced as a whole.
    void forgetSteps();
    // Turns the list from one side of a step to the other.
    UndoResult apply(const std::optional<std::string>& from, const std::optional<std::string>& to);
    void followSteps();

    std::string m_path;
    LemmaList m_lemmata;
    bool m_loadedWhole = false;
    bool m_modified = false;
    std::optional<FileIdentity> m_diskIdentity;
    std::optional<DiskFingerprint> m_fingerprint;
    bool m_damaged = false;
    std::vector<LoggedEdit> m_editLog;
    std::vector<Step> m_steps;
    std::size_t m_stepsDone = 0;
    // How many steps were done when the list was last the one on disk; none
    // when no sequence of undos and redos leads back there.
    std::optional<std::size_t> m_savedStep = 0;
    IoResult m_keptVersion;
    FolderLockWait m_lockWait;
    ConflictResolver m_resolveConflict;
    template <typename Fn>
    void tell(Fn&& fn)
    {
        for (DictionaryObserver* observer : m_observers)
            fn(*observer);
    }

    std::vector<DictionaryObserver*> m_observers;
};

} // namespace lexido
