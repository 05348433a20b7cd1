#pragma once

// What the dictionary document's operations did: loads, saves, edits, undo
// and redo, merges; and the sentences that tell the user about a failure.

#include <cstddef>
#include <string>

#include "base/fileio.h"
#include "codec/packedfile.h"

namespace lexido {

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
    // How keeping the version that the write replaced went (see
    // operations/history.h): success also when there was nothing to keep. A
    // write goes on when its version cannot be kept.
    IoResult keptVersion;
    explicit operator bool() const { return status == SaveStatus::Saved; }
};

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
    Blocked,  // the step no longer fits the list, which changed under it: nothing changed (`reason` tells why)
};

struct UndoResult {
    UndoChange change = UndoChange::None;
    std::size_t index = 0;
    std::string reason; // Blocked: why, for the user (UTF-8, no full stop): "\"word\" is no longer in the list"
    explicit operator bool() const { return change != UndoChange::None && change != UndoChange::Blocked; }
};

// A sentence for the user (UTF-8) about a refused edit: "Lemma already
// persent" for a duplicate.
std::string describeEditFailure(const EditResult& result);

// The outcome text of a merge: "New size is N words".
std::string newSizeText(std::size_t count);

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
    IoResult keptVersion;  // as for a save
    std::size_t count = 0; // lemmata after the merge
    explicit operator bool() const { return status == MergeStatus::Merged; }
};

} // namespace lexido
