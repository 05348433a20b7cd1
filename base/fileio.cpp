#include "base/fileio.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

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

constexpr FileOps kSystemOps{sysOpen, sysWrite, sysFsync, sysClose, sysRename};

FileOps& currentOps()
{
    static FileOps ops = kSystemOps;
    return ops;
}

IoResult fail()
{
    IoResult r;
    r.error = errno ? errno : EIO;
    return r;
}

// Writes all bytes, going on after short writes and interruptions.
bool writeAll(const FileOps& ops, int fd, const void* data, std::size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ops.write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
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
bool resolveLinks(std::string& path)
{
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        std::string target(PATH_MAX, '\0');
        ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0)
            return false;
        target.resize(static_cast<std::size_t>(n));
        if (target.empty())
            return false;
        path = target[0] == '/' ? target : folderOf(path) + "/" + target;
    }
    errno = ELOOP;
    return false;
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

IoResult writeFileAtomically(const std::string& givenPath, const void* data, std::size_t size, Durability durability)
{
    const FileOps& ops = currentOps();
    errno = 0;
    if (givenPath.empty()) {
        errno = ENOENT;
        return fail();
    }
    std::string path = givenPath;
    if (!resolveLinks(path))
        return fail();

    struct stat old;
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (exists) {
        if (S_ISDIR(old.st_mode)) {
            errno = EISDIR;
            return fail();
        }
        // The target must be writable as it is: a read-only file stays as it
        // was. Opening without O_TRUNC changes nothing.
        int probe = ops.open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
        if (probe < 0)
            return fail();
        ops.close(probe);
        if (!S_ISREG(old.st_mode)) {
            // A device or pipe cannot be replaced by a rename: write into it.
            return writeFilePlain(path, data, size);
        }
    }

    const std::string folder = folderOf(path);
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = folder + "/." + nameOf(path) + "-" + randomSuffix() + ".tmp";
        fd = ops.open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, exists ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            return fail();
    }
    if (fd < 0)
        return fail();

    auto abandon = [&](int error) {
        ops.close(fd);
        ::unlink(temp.c_str());
        IoResult r;
        r.error = error ? error : EIO;
        return r;
    };

    if (exists) {
        // Keep the old file's permissions, and its owner where we may.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Not the owner: the file becomes ours, as any rewrite would make it.
        }
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            return abandon(errno);
    }
    if (!writeAll(ops, fd, data, size))
        return abandon(errno);
    if (durability == Durability::Synced && ops.fsync(fd) != 0)
        return abandon(errno);
    int closeResult = ops.close(fd);
    fd = -1;
    if (closeResult != 0) {
        int error = errno;
        ::unlink(temp.c_str());
        IoResult r;
        r.error = error ? error : EIO;
        return r;
    }
    if (ops.rename(temp.c_str(), path.c_str()) != 0) {
        int error = errno;
        ::unlink(temp.c_str());
        IoResult r;
        r.error = error ? error : EIO;
        return r;
    }
    // Make the rename itself durable; a failure here no longer loses data.
    if (durability == Durability::Synced) {
        int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
    }
    return {};
}

IoResult writeFilePlain(const std::string& path, const void* data, std::size_t size)
{
    const FileOps& ops = currentOps();
    errno = 0;
    int fd = ops.open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return fail();
    if (!writeAll(ops, fd, data, size)) {
        IoResult r = fail();
        ops.close(fd);
        return r;
    }
    if (ops.close(fd) != 0)
        return fail();
    return {};
}

IoResult readWholeFile(const std::string& path, std::string& out)
{
    errno = 0;
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail();
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return fail();
    }
    std::size_t expected = (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) ? static_cast<std::size_t>(st.st_size) : 0;
    out.resize(expected + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == out.size())
            out.resize(out.size() * 2 + 4096);
        ssize_t n = ::read(fd, out.data() + used, out.size() - used);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            IoResult r = fail();
            ::close(fd);
            out.clear();
            return r;
        }
        if (n == 0)
            break;
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    out.resize(used);
    return {};
}

IoResult identifyFile(const std::string& path, FileIdentity& out)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return fail();
    out.device = st.st_dev;
    out.inode = st.st_ino;
    out.size = st.st_size;
    out.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return {};
}

std::string systemErrorText(int error)
{
    char buf[256];
    // The GNU strerror_r returns the text, which may not be in buf.
    const char* text = ::strerror_r(error, buf, sizeof buf);
    return text ? std::string(text) : std::string("Unknown error ") + std::to_string(error);
}

} // namespace lexido
