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
// Failures come back as results (operations/documentresults.h), which also
// tell what a write did beside (a version that could not be kept); nothing
// here shows anything, except the reader of packed files, which reports a
// damaged file through the message sink (base/messages.h) as it always does.
// How a write waits for the folder's lock and who answers a change on disk
// are arguments of the writes (WriteSettings), not state of the document.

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
#include "operations/diskchange.h"
#include "operations/documentresults.h"
#include "operations/lemmalist.h"
#include "operations/merge.h"
#include "operations/mergesource.h"
#include "operations/newdictionary.h"
#include "operations/typedlemma.h"

namespace lexido {

class DictionaryObserver;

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
    // How the list's Word-list text fits the file format, kept along with
    // every change.
    const TextFit& fit() const { return m_fit; }
    bool loadedWhole() const { return m_loadedWhole; }
    bool modified() const { return m_modified; }
    // The file as it was on disk when it was loaded or last written by us
    // (for tests).
    const std::optional<FileIdentity>& diskIdentity() const { return m_diskIdentity; }
    // The loaded file reads, but its bytes are not what Lexido writes for its
    // text: some lemmata may differ from what was saved.
    bool damaged() const { return m_damaged; }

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
    // The same with the file's Word-list text already at hand (for tests and
    // benchmarks).
    LoadResult loadText(const std::string& path, std::string_view text);

    // The user gave up the unsaved changes (the list was read again from its
    // file): the unsaved state goes. Loading alone keeps it.
    void discardUnsavedState() { setModified(false); }

    // Writes the list to its file, replaced whole or not at all, under the
    // folder's lock. A file changed on disk since the load is first put to the
    // settings' conflict resolver: its edits can go onto the current content,
    // and the steps of undo stay, taken back on that content.
    SaveResult save(const WriteSettings& settings = {});

    // Writes an empty dictionary at `path` under the folder's lock (replacing
    // a file there, or with KeepExisting never: EEXIST), then empties the
    // list; a failed write leaves the list as it was. Busy as EWOULDBLOCK.
    CreateResult create(const std::string& path, CreateMode mode = CreateMode::ReplaceExisting,
                        const FolderLockWait& lockWait = {});

    // Merges the words of a source into the list and writes the result to
    // the file, under the folder's lock, after the same check for changes on
    // disk as save(). A result that cannot be stored changes nothing; nor does
    // a source that cannot be read to its end (its status becomes CannotLoad,
    // with the error). When the write fails the merged words stay in the list
    // and the unsaved state is set, so that they can still be saved.
    MergeResult merge(MergeSource& source, const MergeOptions& options, const MergeProgress& progress = {},
                      const WriteSettings& settings = {});
    // The same with a Windows-1252 text in memory as the source.
    MergeResult merge(std::string_view text, const MergeOptions& options, const MergeProgress& progress = {},
                      const WriteSettings& settings = {});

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
    // A step that no longer fits the list (after the edits went onto content
    // another program wrote) is Blocked and changes nothing.
    bool canUndo() const { return m_stepsDone > 0; }
    bool canRedo() const { return m_stepsDone < m_steps.size(); }
    UndoResult undo();
    UndoResult redo();

    std::size_t capacity() const { return m_lemmata.capacity(); }
    // For tests, which fill a small list to its end.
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
    WriteGate openWrite(FolderLock& lock, const WriteSettings& settings, int& lockError);
    template <typename Status>
    static bool refusedBy(WriteGate gate, Status& status);
    bool applyEditsToCurrent();
    // Writes the Word-list text `text` (the list's, whose fit is m_fit) to the
    // file, keeping the version it replaces, and remembers the written file's
    // fingerprint.
    PackResult writeText(std::string_view text, IoResult& keptVersion);
    // The file now holds what the list holds: no edit is pending for a file
    // changed on disk, and no damage remains.
    void markFileMatchesList();
    void setPath(const std::string& path);
    void setModified(bool modified);
    // Replaces the lemmata with the lines of a Word-list text (see
    // LemmaList::setText), the fit counted along.
    LoadResult replaceLemmata(std::string_view text, const std::function<void()>& textCopied = {});
    void notifyState();
    PackStatus fitsAfter(std::size_t removedIndex, std::string_view added) const;
    EditResult insert(std::string_view lemma);
    void erase(std::size_t index);
    // Add, with or without a step of undo (the edits that go again onto a
    // file's current content take none: they are steps already).
    EditResult addLemma(std::string_view lemma, bool recordUndoStep);
    // The index of a lemma equal to `lemma` with case ignored, other than the
    // one at `except`.
    std::optional<std::size_t> equalLemmaOtherThan(std::string_view lemma, std::optional<std::size_t> except) const;
    // The index of the lemma spelled exactly as given, case included.
    std::optional<std::size_t> indexOfSpelling(std::string_view lemma) const;
    // Records a done edit as a step, dropping the steps that could be redone.
    void recordStep(Step step);
    // Forgets every step: the list was replaced as a whole.
    void forgetSteps();
    // Turns the list from one side of a step to the other.
    UndoResult apply(const std::optional<std::string>& from, const std::optional<std::string>& to);
    // The unsaved state follows the steps: clear exactly at the saved one.
    void modifiedFromSteps();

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
    // The fit of the list's Word-list text in the file format, kept along
    // with every change, so that no edit or write counts the whole list.
    TextFit m_fit;
    template <typename Fn>
    void notifyObservers(Fn&& fn)
    {
        for (DictionaryObserver* observer : m_observers)
            fn(*observer);
    }

    std::vector<DictionaryObserver*> m_observers;
};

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

} // namespace lexido
