#pragma once

// Test equipment for the windows' writes under a folder's lock: another
// program that holds the lock, and a short wait for it.

#include <chrono>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/folderlock.h"
#include "helpers/lockwait.h"

namespace lexido::test {

// Holds the lock of `folder` in a child process until told to let go: for
// this process that is another program's lock.
class OtherLockHolder {
public:
    explicit OtherLockHolder(const std::string& folder)
    {
        // Everything the child needs is made before the fork: the child of a
        // process with threads may only make system calls.
        const std::string path = folder + "/" + kFolderLockName;
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            throw std::runtime_error("pipe");
        m_pid = ::fork();
        if (m_pid < 0)
            throw std::runtime_error("fork");
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0666);
            char c = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 1 : 0;
            (void)!::write(ready[1], &c, 1);
            (void)!::read(release[0], &c, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char locked = 0;
        const bool told = ::read(ready[0], &locked, 1) == 1;
        ::close(ready[0]);
        if (!told || !locked) {
            letGo();
            throw std::runtime_error("the other program could not take the lock");
        }
    }
    ~OtherLockHolder() { letGo(); }
    OtherLockHolder(const OtherLockHolder&) = delete;
    OtherLockHolder& operator=(const OtherLockHolder&) = delete;

    // Returns once the other program has ended, its lock gone with it.
    void letGo()
    {
        if (m_release < 0)
            return;
        // A byte, not the end of the pipe: a later child may hold a copy of
        // the pipe's end.
        const char c = 0;
        (void)!::write(m_release, &c, 1);
        ::close(m_release);
        m_release = -1;
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }

private:
    pid_t m_pid = -1;
    int m_release = -1;
};

// The windows give up waiting for a lock after `limit` while it lives.
class ShortLockWait {
public:
    explicit ShortLockWait(std::chrono::milliseconds limit = std::chrono::milliseconds(300))
        : m_previous(LockWaitScope::setLimitForTesting(limit))
    {
    }
    ~ShortLockWait() { LockWaitScope::setLimitForTesting(m_previous); }
    ShortLockWait(const ShortLockWait&) = delete;
    ShortLockWait& operator=(const ShortLockWait&) = delete;

private:
    std::chrono::milliseconds m_previous;
};

} // namespace lexido::test
