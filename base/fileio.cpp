#include "base/fileio.h"
#include "base/fileio_detail.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <random>
#include <sys/stat.h>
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

constexpr FileOps kSystemOps{sysOpen, sysWrite,  sysFsync, sysClose,          sysRename,
                             sysRead, sysUnlink, sysLink,  sysRenameNoReplace};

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

std::string nameOf(const std::string& path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links so that the file behind them is replaced, not the
// link. A dangling link gives the path it points to.
IoResult resolveLinks(std::string& path)
{
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return {};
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

std::string randomSuffix()
{
    static std::mt19937_64 rng{std::random_device{}() ^ static_cast<unsigned long long>(::getpid())};
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string s;
    for (int i = 0; i < 8; ++i)
        s.push_back(digits[rng() % 36]);
    return s;
}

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
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = folder + "/." + nameOf(path) + "-" + randomSuffix() + ".tmp";
        fd = ops.open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, exists ? 0600 : newFileMode);
        if (fd < 0 && errno != EEXIST)
            return lastCallFailed();
    }
    if (fd < 0)
        return failure(EEXIST);

    // Removes the temporary file after a failure; `result` is taken before.
    auto abandon = [&](IoResult result) {
        if (fd >= 0)
            ops.close(fd);
        ops.unlink(temp.c_str());
        return result;
    };

    if (exists) {
        // Keep the old file's permissions, and its owner where we may.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Not the owner: the file becomes ours, as any rewrite would make it.
        }
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            return abandon(lastCallFailed());
    }
    if (const IoResult written = write(fd); !written)
        return abandon(written);
    if (durability == Durability::Synced && ops.fsync(fd) != 0)
        return abandon(lastCallFailed());
    const int closed = ops.close(fd);
    fd = -1;
    if (closed != 0)
        return abandon(lastCallFailed());
    if (existing == ExistingTarget::Keep) {
        if (const IoResult moved = renameNoReplace(temp, path); !moved)
            return abandon(moved);
    } else if (ops.rename(temp.c_str(), path.c_str()) != 0) {
        return abandon(lastCallFailed());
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
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ops.close(fd);
        return failure(EISDIR);
    }
    m_fd = fd;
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

IoResult writeFilePlain(const std::string& path, const void* data, std::size_t size)
{
    return writeInPlace(path, [data, size](int fd) { return writeAll(fd, data, size); });
}

IoResult readWholeFile(const std::string& path, std::string& out)
{
    out.clear();
    InputFile file;
    if (const IoResult opened = file.open(path); !opened)
        return opened;
    struct stat st;
    const std::size_t expected =
        (::fstat(file.fd(), &st) == 0 && S_ISREG(st.st_mode)) ? static_cast<std::size_t>(st.st_size) : 0;
    out.resize(expected + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == out.size())
            out.resize(out.size() * 2 + 4096);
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

IoResult createNewFile(const std::string& path)
{
    const FileOps& ops = currentOps();
    const int fd = ops.open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return lastCallFailed();
    if (ops.close(fd) != 0) {
        const IoResult failed = lastCallFailed();
        ops.unlink(path.c_str());
        return failed;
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
