#include "base/fileio.h"
#include "base/fileio_detail.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <random>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace lexido {
namespace {

int sysOpen(const char* path, int flags, mode_t mode)
{
    return ::open(path, flags, mode);
}

ssize_t sysWrite(int fd, const void* data, std::size_t size)
{
    return ::write(fd, data, size);
}

int sysFsync(int fd)
{
    return ::fsync(fd);
}

int sysClose(int fd)
{
    return ::close(fd);
}

int sysRename(const char* from, const char* to)
{
    return ::rename(from, to);
}

ssize_t sysRead(int fd, void* buffer, std::size_t size)
{
    return ::read(fd, buffer, size);
}

int sysUnlink(const char* path)
{
    return ::unlink(path);
}

int sysLink(const char* from, const char* to)
{
    return ::link(from, to);
}

int sysRenameNoReplace(const char* from, const char* to)
{
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int sysFlock(int fd, int operation)
{
    return ::flock(fd, operation);
}

constexpr FileOps kSystemOps{sysOpen, sysWrite,  sysFsync, sysClose,           sysRename,
                             sysRead, sysUnlink, sysLink,  sysRenameNoReplace, sysFlock};

FileOps& currentOps()
{
    static FileOps ops = kSystemOps;
    return ops;
}

// The result for an error code; a call that failed without saying why
// counts as an I/O error, never as success.
IoResult failure(int error)
{
    return IoResult{error != 0 ? error : EIO};
}

// The result for the system call that has just failed.
IoResult lastCallFailed()
{
    return failure(errno);
}

std::string folderOf(const std::string& path)
{
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the kernel's protected-symlinks rule forbids following the link
// whose own status is `link` at `path`: a link in a sticky, world-writable
// folder is followed only by its owner or when the folder's owner owns it.
bool protectedLink(const std::string& path, const struct stat& link)
{
    struct stat folder;
    if (::stat(folderOf(path).c_str(), &folder) != 0)
        return false;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return shared && link.st_uid != ::geteuid() && link.st_uid != folder.st_uid;
}

// Follows symbolic links so that the file behind them is replaced, not the
// link. A dangling link gives the path it points to. A link the kernel would
// refuse to follow is refused the same way (EACCES).
IoResult resolveLinks(std::string& path)
{
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return {};
        if (protectedLink(path, st))
            return failure(EACCES);
        std::string target(PATH_MAX, '\0');
        ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0)
            return lastCallFailed();
        target.resize(static_cast<std::size_t>(n));
        if (target.empty())
            return failure(ENOENT);
        path = target[0] == '/' ? target : folderOf(path) + "/" + target;
    }
    return failure(ELOOP);
}

constexpr std::string_view kTempPrefix = ".lexido-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kTempRandomLength = 8;
constexpr std::string_view kTempAlphabet = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

std::string randomSuffix()
{
    static std::mt19937_64 rng{std::random_device{}() ^ static_cast<unsigned long long>(::getpid())};
    std::string s;
    for (std::size_t i = 0; i < kTempRandomLength; ++i)
        s.push_back(kTempAlphabet[rng() % kTempAlphabet.size()]);
    return s;
}

} // namespace

bool detail::isTemporaryFileName(std::string_view name)
{
    if (name.size() != kTempPrefix.size() + kTempRandomLength + kTempSuffix.size() || !name.starts_with(kTempPrefix) ||
        !name.ends_with(kTempSuffix))
        return false;
    const std::string_view random = name.substr(kTempPrefix.size(), kTempRandomLength);
    return random.find_first_not_of(kTempAlphabet) == std::string_view::npos;
}

void removeLeftTemporaryFiles(const std::string& folder)
{
    const FileOps& ops = currentOps();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        if (detail::isTemporaryFileName(entry->d_name))
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        struct stat named;
        if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode))
            continue;
        const int fd = ops.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0);
        if (fd < 0)
            continue;
        // Only a file nobody holds is debris; the name is checked again under
        // the lock, since its writer may have renamed it meanwhile.
        struct stat opened;
        struct stat still;
        if (ops.flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && sameFile(opened, named) &&
            ::lstat(path.c_str(), &still) == 0 && sameFile(still, named))
            ops.unlink(path.c_str());
        ops.close(fd);
    }
}

namespace {

// Writes a file's new content into an open descriptor.
using ContentWriter = std::function<IoResult(int fd)>;

// Creates or truncates `path` and lets `write` fill it.
IoResult writeInPlace(const std::string& path, const ContentWriter& write)
{
    const FileOps& ops = currentOps();
    const int fd = ops.open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return lastCallFailed();
    if (const IoResult written = write(fd); !written) {
        ops.close(fd);
        return written;
    }
    if (ops.close(fd) != 0)
        return lastCallFailed();
    return {};
}

// A hidden temporary file beside the target, locked (flock) by its writer for
// as long as it bears its name: a file of the same pattern that nobody holds
// is what a killed writer left behind, and the next writer removes it.
class TempFile {
public:
    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() { discard(); }

    IoResult create(const std::string& folder, mode_t mode)
    {
        const FileOps& ops = currentOps();
        for (int attempt = 0; attempt < 32; ++attempt) {
            std::string path = folder + "/" + std::string(kTempPrefix) + randomSuffix() + std::string(kTempSuffix);
            const int fd = ops.open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
            if (fd < 0) {
                if (errno == EEXIST)
                    continue;
                return lastCallFailed();
            }
            // The lock is taken at once; a remover that came first took the
            // name away, and a new one is tried.
            struct stat mine;
            struct stat named;
            const int locked = ops.flock(fd, LOCK_EX | LOCK_NB);
            const int lockError = locked != 0 ? errno : 0;
            const bool unsupported = lockError == ENOLCK || lockError == EOPNOTSUPP;
            const bool ours = ::fstat(fd, &mine) == 0 && ::lstat(path.c_str(), &named) == 0 && sameFile(mine, named);
            if ((locked == 0 || unsupported) && ours) {
                m_fd = fd;
                m_path = std::move(path);
                return {};
            }
            // Still under our name but not locked, and not held by a remover
            // either (who would remove it): it goes now, not at the next write.
            if (ours && lockError != EWOULDBLOCK)
                ops.unlink(path.c_str());
            ops.close(fd);
        }
        return failure(EEXIST);
    }

    int fd() const { return m_fd; }
    const std::string& path() const { return m_path; }

    // Closes the descriptor that was written, checked; a second descriptor of
    // the same open file keeps the lock until the name is gone.
    IoResult closeWritten()
    {
        const FileOps& ops = currentOps();
        m_holder = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
        const int closed = ops.close(m_fd);
        m_fd = -1;
        if (closed != 0)
            return lastCallFailed();
        return {};
    }

    // The name now belongs to the target (renamed) or is gone: only the lock
    // remains to be let go.
    void released()
    {
        m_path.clear();
        discard();
    }

    // Removes the file and lets the lock go.
    void discard()
    {
        const FileOps& ops = currentOps();
        if (!m_path.empty())
            ops.unlink(m_path.c_str());
        m_path.clear();
        if (m_fd >= 0)
            ops.close(m_fd);
        m_fd = -1;
        if (m_holder >= 0)
            ::close(m_holder);
        m_holder = -1;
    }

private:
    int m_fd = -1;
    int m_holder = -1;
    std::string m_path;
};

// Copies the content of the written temporary file into a new file that
// nothing bore the name of: the last resort of a filesystem that neither
// links nor renames without replacing.
IoResult copyIntoNewFile(int fromFd, const std::string& to, mode_t mode)
{
    const FileOps& ops = currentOps();
    const int fd = ops.open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0)
        return lastCallFailed();
    auto failed = [&](IoResult result) {
        ops.close(fd);
        ops.unlink(to.c_str());
        return result;
    };
    if (::lseek(fromFd, 0, SEEK_SET) != 0)
        return failed(lastCallFailed());
    std::vector<char> buffer(1 << 16);
    for (;;) {
        std::size_t got = 0;
        if (const IoResult read = readSome(fromFd, buffer.data(), buffer.size(), got); !read)
            return failed(read);
        if (got == 0)
            break;
        if (const IoResult written = writeAll(fd, buffer.data(), got); !written)
            return failed(written);
    }
    if (ops.fsync(fd) != 0)
        return failed(lastCallFailed());
    if (ops.close(fd) != 0) {
        const IoResult result = lastCallFailed();
        ops.unlink(to.c_str());
        return result;
    }
    return {};
}

// Gives the temporary file the target's name without ever replacing a file
// that bears it: a hard link (refused when the name is taken), where there
// are none the kernel's rename without replacing, and where that is unknown
// too a new file made exclusively and filled from the temporary one.
IoResult publishWithoutReplacing(TempFile& temp, const std::string& path, mode_t mode)
{
    const FileOps& ops = currentOps();
    if (ops.link(temp.path().c_str(), path.c_str()) == 0)
        return {};
    int error = errno;
    if (error != EPERM && error != EOPNOTSUPP && error != ENOSYS && error != EMLINK)
        return failure(error);
    if (ops.renameNoReplace(temp.path().c_str(), path.c_str()) == 0) {
        temp.released();
        return {};
    }
    error = errno;
    if (error != EINVAL && error != ENOSYS)
        return failure(error);
    const int reader = ::open(temp.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (reader < 0)
        return lastCallFailed();
    const IoResult copied = copyIntoNewFile(reader, path, mode);
    ::close(reader);
    return copied;
}

// Gives the new file the replaced one's owner where we may (else at least its
// group, which a member of the group may keep), its permission bits and its
// access control list where the filesystem has one.
IoResult takeOverAttributes(int fd, const std::string& oldPath, const struct stat& old)
{
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        // Neither owner nor in the group: the file becomes ours, as any
        // rewrite by us would make it.
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0)
        return lastCallFailed();
    static constexpr const char* kAcl = "system.posix_acl_access";
    std::vector<char> acl(256);
    ssize_t n = ::getxattr(oldPath.c_str(), kAcl, acl.data(), acl.size());
    if (n < 0 && errno == ERANGE) {
        n = ::getxattr(oldPath.c_str(), kAcl, nullptr, 0);
        if (n > 0) {
            acl.resize(static_cast<std::size_t>(n));
            n = ::getxattr(oldPath.c_str(), kAcl, acl.data(), acl.size());
        }
    }
    if (n > 0) {
        // The list holds the group class bits as its mask; setting it last
        // keeps the permissions exactly as they were.
        ::fsetxattr(fd, kAcl, acl.data(), static_cast<std::size_t>(n), 0);
    }
    return {};
}

// Replaces the file at `givenPath` with what `write` puts into a hidden
// temporary file beside it (see writeFileAtomically). A new file is created
// with `newFileMode`. With ExistingTarget::Keep an existing file is never
// replaced: the temporary file is moved into place only under a free name.
IoResult replaceFile(const std::string& givenPath, mode_t newFileMode, Durability durability,
                     const ContentWriter& write, ExistingTarget existing = ExistingTarget::Replace)
{
    const FileOps& ops = currentOps();
    if (givenPath.empty())
        return failure(ENOENT);
    if (existing == ExistingTarget::Keep) {
        // Anything bearing the name, a dangling link included, is kept.
        struct stat any;
        if (::lstat(givenPath.c_str(), &any) == 0)
            return failure(EEXIST);
    }
    std::string path = givenPath;
    if (const IoResult resolved = resolveLinks(path); !resolved)
        return resolved;

    struct stat old;
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (exists) {
        if (S_ISDIR(old.st_mode))
            return failure(EISDIR);
        // The target must be writable as it is: a read-only file stays as it
        // was. Opening without O_TRUNC changes nothing.
        const int probe = ops.open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
        if (probe < 0)
            return lastCallFailed();
        ops.close(probe);
        if (!S_ISREG(old.st_mode)) {
            // A device or pipe cannot be replaced by a rename: write into it.
            return writeInPlace(path, write);
        }
    }

    const std::string folder = folderOf(path);
    // Unsynced writes come many to a folder in a row (the slices of a split):
    // a scan of the folder before each would cost more than the writes. The
    // next synced write there (a dictionary's) clears what they left.
    if (durability == Durability::Synced)
        removeLeftTemporaryFiles(folder);
    TempFile temp;
    if (const IoResult created = temp.create(folder, exists ? 0600 : newFileMode); !created)
        return created;
    if (exists) {
        if (const IoResult taken = takeOverAttributes(temp.fd(), path, old); !taken)
            return taken;
    }
    if (const IoResult written = write(temp.fd()); !written)
        return written;
    if (durability == Durability::Synced && ops.fsync(temp.fd()) != 0)
        return lastCallFailed();
    if (const IoResult closed = temp.closeWritten(); !closed)
        return closed;
    if (existing == ExistingTarget::Keep) {
        if (const IoResult published = publishWithoutReplacing(temp, path, newFileMode); !published)
            return published;
        temp.discard(); // the temporary name goes; the file keeps the target's
    } else {
        if (ops.rename(temp.path().c_str(), path.c_str()) != 0)
            return lastCallFailed();
        temp.released();
    }
    if (durability == Durability::Synced) {
        // Make the rename itself durable; a failure here no longer loses data.
        const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
    }
    return {};
}

} // namespace

const FileOps& systemFileOps()
{
    return kSystemOps;
}

const FileOps& currentFileOps()
{
    return currentOps();
}

FileOps setFileOpsForTesting(const FileOps& ops)
{
    FileOps previous = currentOps();
    currentOps() = ops;
    return previous;
}

IoResult readSome(int fd, void* buffer, std::size_t size, std::size_t& got)
{
    const FileOps& ops = currentOps();
    got = 0;
    for (;;) {
        const ssize_t n = ops.read(fd, buffer, size);
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            return {};
        }
        if (errno != EINTR)
            return lastCallFailed();
    }
}

IoResult writeAll(int fd, const void* data, std::size_t size)
{
    const FileOps& ops = currentOps();
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ops.write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return lastCallFailed();
        }
        if (n == 0)
            return failure(EIO);
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return {};
}

InputFile::~InputFile()
{
    if (m_fd >= 0)
        currentOps().close(m_fd);
}

IoResult InputFile::open(const std::string& path)
{
    const FileOps& ops = currentOps();
    if (m_fd >= 0) {
        ops.close(m_fd);
        m_fd = -1;
    }
    const int fd = ops.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY, 0);
    if (fd < 0)
        return lastCallFailed();
    struct stat st;
    const bool known = ::fstat(fd, &st) == 0;
    if (known && S_ISDIR(st.st_mode)) {
        ops.close(fd);
        return failure(EISDIR);
    }
    m_fd = fd;
    m_regular = known && S_ISREG(st.st_mode);
    return {};
}

IoResult InputFile::read(void* buffer, std::size_t size, std::size_t& got)
{
    if (m_fd < 0) {
        got = 0;
        return failure(EBADF);
    }
    return readSome(m_fd, buffer, size, got);
}

IoResult identifyFile(const std::string& path, FileIdentity& out)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return lastCallFailed();
    out.device = st.st_dev;
    out.inode = st.st_ino;
    out.size = st.st_size;
    out.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return {};
}

IoResult writeFileAtomically(const std::string& path, const void* data, std::size_t size, Durability durability)
{
    return replaceFile(path, 0666, durability, [data, size](int fd) { return writeAll(fd, data, size); });
}

IoResult writeFileWhole(const std::string& path, const void* data, std::size_t size)
{
    IoResult written = writeFreshFileWhole(path, data, size);
    if (!written && written.error == EEXIST)
        written = writeFileAtomically(path, data, size, Durability::Unsynced);
    return written;
}

IoResult writeFreshFileWhole(const std::string& path, const void* data, std::size_t size)
{
    const FileOps& ops = currentOps();
    if (path.empty())
        return failure(ENOENT);
    // Three system calls for a new file, where the temporary file's road
    // takes a dozen: creation, lock, checks, rename.
    const int fd = ops.open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return lastCallFailed();
    IoResult result = writeAll(fd, data, size);
    if (ops.close(fd) != 0 && result)
        result = lastCallFailed();
    // The file is ours (created exclusively): a failed write takes it away.
    if (!result)
        ops.unlink(path.c_str());
    return result;
}

IoResult writeNewFile(const std::string& path, const void* data, std::size_t size)
{
    return replaceFile(
        path, 0666, Durability::Synced, [data, size](int fd) { return writeAll(fd, data, size); },
        ExistingTarget::Keep);
}

IoResult writeFilePlain(const std::string& path, const void* data, std::size_t size)
{
    return writeInPlace(path, [data, size](int fd) { return writeAll(fd, data, size); });
}

IoResult readWholeFile(const std::string& path, std::string& out, std::size_t limit)
{
    out.clear();
    InputFile file;
    if (const IoResult opened = file.open(path); !opened)
        return opened;
    struct stat st;
    const std::size_t expected =
        (::fstat(file.fd(), &st) == 0 && S_ISREG(st.st_mode)) ? static_cast<std::size_t>(st.st_size) : 0;
    if (expected > limit)
        return failure(EFBIG);
    // One byte past the limit is read to tell a file of exactly `limit`
    // bytes from a longer one; with no limit there is no byte past it.
    const std::size_t cap = limit < SIZE_MAX ? limit + 1 : SIZE_MAX;
    out.resize(std::min(expected + 1, cap));
    std::size_t used = 0;
    for (;;) {
        if (used > limit) {
            out.clear();
            return failure(EFBIG);
        }
        if (used == out.size()) {
            // A file without a size grows the buffer step by step.
            const std::size_t step = std::min<std::size_t>(out.size() + 4096, std::size_t{1} << 26);
            const std::size_t grown = cap - out.size() > step ? out.size() + step : cap;
            if (grown == out.size()) {
                out.clear();
                return failure(EFBIG);
            }
            out.resize(grown);
        }
        std::size_t got = 0;
        if (const IoResult read = file.read(out.data() + used, out.size() - used, got); !read) {
            out.clear();
            return read;
        }
        if (got == 0)
            break;
        used += got;
    }
    out.resize(used);
    return {};
}

IoResult copyFile(const std::string& from, const std::string& to, ExistingTarget existing)
{
    InputFile source;
    if (const IoResult opened = source.open(from); !opened)
        return opened;
    struct stat sourceInfo;
    if (::fstat(source.fd(), &sourceInfo) != 0)
        return lastCallFailed();
    // Copying a file onto itself would at best change nothing.
    struct stat targetInfo;
    if (::stat(to.c_str(), &targetInfo) == 0 && targetInfo.st_dev == sourceInfo.st_dev &&
        targetInfo.st_ino == sourceInfo.st_ino)
        return failure(EINVAL);
    std::vector<char> buffer(1 << 16);
    return replaceFile(
        to, sourceInfo.st_mode & 0777, Durability::Synced,
        [&](int fd) -> IoResult {
            for (;;) {
                std::size_t got = 0;
                if (const IoResult read = source.read(buffer.data(), buffer.size(), got); !read)
                    return read;
                if (got == 0)
                    return {};
                if (const IoResult written = writeAll(fd, buffer.data(), got); !written)
                    return written;
            }
        },
        existing);
}

IoResult renameNoReplace(const std::string& from, const std::string& to)
{
    if (currentOps().renameNoReplace(from.c_str(), to.c_str()) == 0)
        return {};
    const int error = errno;
    if (error != EINVAL && error != ENOSYS)
        return failure(error);
    // The filesystem knows no such flag.
    return detail::renameNoReplaceWithoutFlag(from, to);
}

namespace detail {

IoResult renameNoReplaceWithoutFlag(const std::string& from, const std::string& to)
{
    const FileOps& ops = currentOps();
    // A hard link is refused when the target exists; the old name goes once
    // the new one is there.
    if (ops.link(from.c_str(), to.c_str()) == 0) {
        if (ops.unlink(from.c_str()) == 0)
            return {};
        const IoResult failed = lastCallFailed();
        ops.unlink(to.c_str()); // one name, as before
        return failed;
    }
    const int error = errno;
    if (error != EPERM && error != ENOSYS && error != EOPNOTSUPP)
        return failure(error);
    // Nor hard links (FAT and the like): test first, then rename.
    struct stat info;
    if (::lstat(to.c_str(), &info) == 0)
        return failure(EEXIST);
    if (errno != ENOENT)
        return lastCallFailed();
    if (ops.rename(from.c_str(), to.c_str()) != 0)
        return lastCallFailed();
    return {};
}

} // namespace detail

IoResult linkOrCopyFile(const std::string& from, const std::string& to)
{
    std::string source = from;
    if (const IoResult resolved = resolveLinks(source); !resolved)
        return resolved;
    if (currentOps().link(source.c_str(), to.c_str()) == 0)
        return {};
    const int error = errno;
    // Refused by the filesystem (no hard links, too many of them, another
    // mount) rather than by the names: a copy does instead.
    if (error != EPERM && error != EOPNOTSUPP && error != ENOSYS && error != EMLINK && error != EXDEV)
        return failure(error);
    return copyFile(source, to, ExistingTarget::Keep);
}

IoResult makeFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0777) == 0)
        return {};
    const int error = errno;
    struct stat info;
    if (error == EEXIST && ::stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? IoResult{} : failure(ENOTDIR);
    return failure(error);
}

IoResult removeFolder(const std::string& path)
{
    if (::rmdir(path.c_str()) != 0)
        return failure(errno == EEXIST ? ENOTEMPTY : errno);
    return {};
}

IoResult folderEntries(const std::string& path, std::vector<std::string>& names)
{
    names.clear();
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return lastCallFailed();
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0) {
        names.clear();
        return failure(error);
    }
    return {};
}

IoResult deleteFile(const std::string& path)
{
    if (currentOps().unlink(path.c_str()) == 0)
        return {};
    // A refusal by the file's attributes or the folder's sticky bit is a
    // refused access as well.
    return failure(errno == EPERM ? EACCES : errno);
}

IoResult fileExists(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return lastCallFailed();
    return S_ISDIR(info.st_mode) ? failure(EISDIR) : IoResult{};
}

IoResult folderExists(const std::string& path, LinkFollowing links)
{
    struct stat info;
    const int looked = links == LinkFollowing::Follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
    if (looked != 0)
        return lastCallFailed();
    return S_ISDIR(info.st_mode) ? IoResult{} : failure(ENOTDIR);
}

IoResult canonicalPath(const std::string& path, std::string& out)
{
    out.clear();
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return lastCallFailed();
    out = resolved;
    std::free(resolved);
    return {};
}

IoResult currentFolder(std::string& out)
{
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) {
            out.clear();
            return lastCallFailed();
        }
        buffer.resize(buffer.size() * 2);
    }
    out = buffer.data();
    return {};
}

IoResult setCurrentFolder(const std::string& path)
{
    if (::chdir(path.c_str()) != 0)
        return lastCallFailed();
    return {};
}

std::string systemErrorText(int error)
{
    const std::string unknown = "Unknown error " + std::to_string(error);
    // An unknown code has no text of its own; the system would make one up in
    // the user's language, which we spell the same way everywhere.
    if (!::strerrordesc_np(error))
        return unknown;
    char buffer[256] = {};
    // The GNU strerror_r gives the text in the user's language; it may or may
    // not be in the buffer.
    const char* text = ::strerror_r(error, buffer, sizeof buffer);
    return text && *text ? std::string(text) : unknown;
}

} // namespace lexido
