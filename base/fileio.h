#pragma once

// The program's one seam to the operating system for files: reading and
// writing, copy, hard links, rename without replacing, delete, existence,
// identity, folders (create, remove, list), the current folder and the
// system's error texts. Every operation returns an IoResult with the errno
// value of the failing call; nothing is left in errno for a later reader.
//
// The system calls go through a small table that tests can replace (FileOps),
// so a full disk, a failing fsync, a refused rename or delete can be shown
// to leave the files as they were, even when the tests run as root.

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace lexido {

struct FileOps {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    int (*fsync)(int fd);
    int (*close)(int fd);
    // Replaces an existing target.
    int (*rename)(const char* from, const char* to);
    ssize_t (*read)(int fd, void* buffer, std::size_t size);
    int (*unlink)(const char* path);
    int (*link)(const char* from, const char* to);
    // Fails with EEXIST rather than replace the target; EINVAL or ENOSYS
    // where the filesystem or the kernel cannot promise that.
    int (*renameNoReplace)(const char* from, const char* to);
    int (*flock)(int fd, int operation);
};

// The real system calls.
const FileOps& systemFileOps();

// The table in use.
const FileOps& currentFileOps();

// Replaces the table used by every operation below; returns the previous one.
// Tests only.
FileOps setFileOpsForTesting(const FileOps& ops);

// Result of a file operation: 0 on success, else the errno value of the
// failing call.
struct IoResult {
    int error = 0;
    explicit operator bool() const { return error == 0; }
};

// The read and write primitives every operation here uses.

// One read of at most `size` bytes, retried when a signal interrupts it;
// `got` is the number of bytes read, 0 at the end of the file.
IoResult readSome(int fd, void* buffer, std::size_t size, std::size_t& got);

// Writes all `size` bytes, going on after short writes and interruptions. A
// write that takes nothing fails with EIO.
IoResult writeAll(int fd, const void* data, std::size_t size);

// A file open for reading, closed when the object goes.
class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens `path` for reading; a folder is refused with EISDIR.
    IoResult open(const std::string& path);
    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // A regular file, which can be opened and read again from its start
    // (a pipe or a device cannot).
    bool isRegular() const { return m_regular; }

    // As readSome on this file.
    IoResult read(void* buffer, std::size_t size, std::size_t& got);

private:
    int m_fd = -1;
    bool m_regular = false;
};

// What identifies a file's content on disk: a later write by anyone changes it.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at `path` (links followed).
IoResult identifyFile(const std::string& path, FileIdentity& out);

// Whether a replaced file is synced to the disk before it takes its name.
enum class Durability { Synced, Unsynced };

// Replaces (or creates) the file at `path` with `size` bytes, so that the file
// is either the old one or the whole new one, never a part:
//  - an existing target that cannot be opened for writing fails with nothing
//    changed (EACCES, EROFS, EISDIR...);
//  - the bytes go to a hidden temporary file in the target's folder,
//    ".lexido-XXXXXXXX.tmp" (short whatever the target's name, and never
//    matching "*.OVD"), which its writer holds locked (flock) while it bears
//    that name; it is written, synced (Synced only) and closed, every step
//    checked, then renamed over the target; with Synced the folder is synced
//    after that;
//  - before that (Synced only), files of the same pattern in the folder that
//    nobody holds locked, left by writers that were killed, are removed; no
//    other file is touched;
//  - the new file keeps the old one's permission bits, its group (and owner
//    where the system lets us) and its access control list;
//  - a symbolic link is written through: the file it points to is replaced;
//    a link that the kernel's protected-symlinks rule forbids following (one
//    in a sticky, world-writable folder, owned by neither us nor the folder's
//    owner) is refused with EACCES;
//  - on any failure the temporary file is removed.
IoResult writeFileAtomically(const std::string& path, const void* data, std::size_t size,
                             Durability durability = Durability::Synced);

// Writes a file whole or not at all, without syncing, at little cost where
// the name is free (the slices of a split): a new file is created exclusively
// under its own name and written there, and when a write or the close fails it
// is removed again, so no fragment stays. A name that something bears already
// (a file, a link, a folder) goes the road of writeFileAtomically with
// Durability::Unsynced, so an older file stays as it was when the write fails.
// Unlike that road, a writer killed while it fills a new file leaves the
// beginning of it under the name.
IoResult writeFileWhole(const std::string& path, const void* data, std::size_t size);

// The first road of writeFileWhole alone: a file created exclusively under a
// free name and written whole, or removed again. EEXIST, with nothing
// changed, when something bears the name.
IoResult writeFreshFileWhole(const std::string& path, const void* data, std::size_t size);

// Writes a file that must not exist yet: the bytes go to a temporary file as
// with writeFileAtomically, which is then linked into place without
// replacing anything (where hard links are refused, renamed without
// replacing; where that is unknown too, copied into a file created
// exclusively). EEXIST when anything bears the name, also a file that
// appears meanwhile. A writer killed at any point leaves either nothing or
// the whole file under the name, except on that last road (filesystems with
// neither hard links nor a rename that refuses to replace), where the file is
// filled under its final name.
IoResult writeNewFile(const std::string& path, const void* data, std::size_t size);

// Removes from `folder` the temporary files of killed writers: regular files
// named ".lexido-XXXXXXXX.tmp" that nobody holds locked.
void removeLeftTemporaryFiles(const std::string& folder);

// Creates or truncates `path` and writes the bytes into it (no temporary file,
// no sync): for plain output files, opened by the kernel as given (its
// protected-symlinks rule applies).
IoResult writeFilePlain(const std::string& path, const void* data, std::size_t size);

// Reads the whole file into `out` (replacing its content; empty on failure).
// A file longer than `limit` bytes (or a device that goes on past it) fails
// with EFBIG, having read no more than that.
IoResult readWholeFile(const std::string& path, std::string& out, std::size_t limit = SIZE_MAX);

// What a copy does with a file that bears the target's name.
enum class ExistingTarget {
    Replace, // replaced whole
    Keep,    // never replaced: the copy fails with EEXIST, also when the file appears meanwhile
};

// Copies the file `from` to `to` the same way as writeFileAtomically: the
// target is either as it was, or absent, or the whole copy; a new target gets
// the source's permission bits. Copying a file onto itself fails with EINVAL
// and changes nothing.
IoResult copyFile(const std::string& from, const std::string& to, ExistingTarget existing = ExistingTarget::Replace);

// Renames (moves) a file; fails with EEXIST when the target exists, never
// replacing it, also on filesystems that know no such rename.
IoResult renameNoReplace(const std::string& from, const std::string& to);

// Deletes a file. A refusal by the file's attributes or the folder's sticky
// bit (EPERM) is reported as the refused access it is (EACCES).
IoResult deleteFile(const std::string& path);

// Gives the file at `from` (links followed) the second name `to`: a hard link
// where the filesystem allows one, else a copy made as copyFile makes it.
// Never replaces anything that bears the name `to`: EEXIST.
IoResult linkOrCopyFile(const std::string& from, const std::string& to);

// Creates the folder `path` (permission bits 0777 less the umask); success
// also when a folder bears the name already, ENOTDIR when something else does.
IoResult makeFolder(const std::string& path);

// Removes the folder `path`, which must be empty (else ENOTEMPTY).
IoResult removeFolder(const std::string& path);

// The names in the folder `path`, "." and ".." left out, in no particular
// order (replacing the content of `names`; empty on failure).
IoResult folderEntries(const std::string& path, std::vector<std::string>& names);

// Success when a file (not a folder) exists at the path (links followed):
// else ENOENT, EISDIR for a folder, or the error of the look-up.
IoResult fileExists(const std::string& path);

// Success when a folder exists at the path: links followed with
// LinkFollowing::Follow, else a symbolic link is not a folder (ENOTDIR);
// ENOTDIR too for anything else that bears the name.
enum class LinkFollowing { Follow, DoNotFollow };
IoResult folderExists(const std::string& path, LinkFollowing links = LinkFollowing::Follow);

// The absolute path of `path` with every symbolic link, "." and ".." resolved
// (the path must exist).
IoResult canonicalPath(const std::string& path, std::string& out);

// The process's current folder, and changing it.
IoResult currentFolder(std::string& out);
IoResult setCurrentFolder(const std::string& path);

// The system's text for an errno value, e.g. "No such file or directory";
// "Unknown error 4242" for a code the system has no text for.
std::string systemErrorText(int error);

} // namespace lexido
