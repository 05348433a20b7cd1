/*
 * Guards against a second running copy with a non-blocking exclusive flock on a per-user lock
 * file. path() picks the file, acquire() opens, checks and locks it and keeps the descriptor in
 * m_fd, and release() or the destructor closes it. Only a lock already held elsewhere makes
 * acquire() fail; every other problem lets the program run unguarded.
 */
#include "platform/singleinstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace lexido::platform {

SingleInstanceGuard::SingleInstanceGuard(std::string name) : m_name(std::move(name))
{
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    release();
}

std::string SingleInstanceGuard::path() const
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/')
        return std::string(runtime) + "/" + m_name + ".lock";
    const char* temporary = std::getenv("TMPDIR");
    // A relative or empty TMPDIR falls back to /tmp, where the uid in the name keeps users apart.
    const std::string folder = temporary && *temporary == '/' ? temporary : "/tmp";
    return folder + "/" + m_name + "-" + std::to_string(::getuid()) + ".lock";
}

bool SingleInstanceGuard::acquire()
{
    if (held())
        return true;
    int fd = -1;
    do {
        // O_NOFOLLOW refuses a symbolic link left at the path.
        fd = ::open(path().c_str(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return true;
    // A file someone else made in a shared folder is not ours to trust.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_uid != ::getuid() || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return true;
    }
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // errno is read before close() can overwrite it.
        const bool taken = errno == EWOULDBLOCK;
        ::close(fd);
        return !taken;
    }
    m_fd = fd;
    return true;
}

void SingleInstanceGuard::release()
{
    if (m_fd < 0)
        return;
    ::close(m_fd); // closing the last descriptor drops the lock
    m_fd = -1;
}

} // namespace lexido::platform
