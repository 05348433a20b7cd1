#pragma once

// A dictionary file changed by another program since the document loaded it:
// what became of it, what the user may answer, and how a write is told to ask.

#include <functional>
#include <string>

#include "base/folderlock.h"

namespace lexido {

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

// How a write of the document goes: how long it waits for the folder's lock
// (and what runs meanwhile), and who answers when the file changed on disk
// since it was loaded (nobody: write nothing).
struct WriteSettings {
    FolderLockWait lockWait;
    ConflictResolver resolveConflict;
};

// The question the windows ask about a change on disk (UTF-8), naming the
// file as `shownName`.
std::string conflictQuestion(DiskChange change, const std::string& shownName);

// What a file that reads but is not what Lexido writes for its text gets
// in the windows, naming it as `shownName`.
std::string damagedFileText(const std::string& shownName);

} // namespace lexido
