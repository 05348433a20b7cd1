#pragma once

// File reading and writing for the core, with errno kept for the caller.
//
// Writes go through a small table of system calls that tests can replace
// (FileOps), so a full disk, a failing fsync or a failing rename can be shown
// to leave the target untouched even when the tests run as root.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace lexido {

struct FileOps {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
};

// The real system calls.
const FileOps& systemFileOps();

// Replaces the table used by every write below; returns the previous one.
// Tests only.
FileOps setFileOpsForTesting(const FileOps& ops);

// Result of a file operation: 0 on success, else the errno value of the
// failing call.
struct IoResult {
    int error = 0;
    explicit operator bool() const { return error == 0; }
};

// Replaces (or creates) the file at `path` with `size` bytes, so that the file
// is either the old one or the whole new one, never a part:
//  - an existing target that cannot be opened for writing fails with nothing
//    changed (EACCES, EROFS, EISDIR...);
//  - the bytes go to a hidden temporary file in the target's folder (its name
//    starts with "." and ends with ".tmp", so it never matches "*.OVD"), which
//    is flushed and synced, then renamed over the target;
//  - the new file keeps the old one's permission bits;
//  - a symbolic link is written through: the file it points to is replaced;
//  - on any failure the temporary file is removed.
// Synced: the temporary file is synced before the rename and the folder after
// it, so the new file survives a power cut. Unsynced skips both syncs: the
// file is still whole or absent for every reader, which is all the slices of
// a split need, at a fraction of the cost.
enum class Durability { Synced, Unsynced };
IoResult writeFileAtomically(const std::string& path, const void* data, std::size_t size,
                             Durability durability = Durability::Synced);

// Creates or truncates `path` and writes the bytes into it (no temporary file,
// no sync): for a device or a pipe, which a rename cannot replace.
IoResult writeFilePlain(const std::string& path, const void* data, std::size_t size);

// Reads the whole file into `out` (replacing its content).
IoResult readWholeFile(const std::string& path, std::string& out);

// What identifies a file's content on disk: a later write by anyone changes it.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};
IoResult identifyFile(const std::string& path, FileIdentity& out);

// The system's text for an errno value, e.g. "No such file or directory".
std::string systemErrorText(int error);

} // namespace lexido
