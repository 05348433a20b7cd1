#pragma once

// Helpers shared by the core tests.

#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "base/fileio.h"
#include "base/folderlock.h"
#include "base/messages.h"
#include "operations/lemmalist.h"

namespace lexido::test {

// Records every message shown through the core's sink while it lives.
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;
    const std::vector<std::string>& messages() const { return m_messages; }

private:
    std::vector<std::string> m_messages;
    MessageSink m_previous;
};

// A fresh empty folder under the system's temporary folder, removed with its
// content when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);
std::vector<std::string> listFolder(const std::string& path); // sorted names

// The text with every decimal digit replaced by '9': its shape, for texts
// that hold times and dates.
std::string digitShape(std::string text);

// What our writers left in a folder apart from the dictionaries, the lock
// file and the dictionaries' own folder: the temporary files of killed or
// failed writes.
std::vector<std::string> debrisIn(const std::string& folder);

// The Word-list text of lemmata: each followed by CR LF.
std::string wordList(const std::vector<std::string>& lemmata);

// Bytes from a list of hex values.
std::string bytes(std::initializer_list<int> values);

// The argument vector of a program started with `args`: argv[0] is the
// program, the last entry null, as posix_spawn and exec take it.
class ArgumentVector {
public:
    ArgumentVector(const std::string& program, const std::vector<std::string>& args) : m_strings{program}
    {
        m_strings.insert(m_strings.end(), args.begin(), args.end());
        for (std::string& arg : m_strings)
            m_pointers.push_back(arg.data());
        m_pointers.push_back(nullptr);
    }
    ArgumentVector(const ArgumentVector&) = delete;
    ArgumentVector& operator=(const ArgumentVector&) = delete;
    char* const* data() { return m_pointers.data(); }

private:
    std::vector<std::string> m_strings;
    std::vector<char*> m_pointers;
};

// Replaces the core's file operations for the lifetime of the object.
// The lemmata of a list, in list order.
std::vector<std::string> lemmataOf(const LemmaList& list);

// File operations under which every write fails with a full disk (ENOSPC);
// reading still works.
FileOps fullDiskOps();

class ScopedFileOps {
public:
    explicit ScopedFileOps(const FileOps& ops) : m_previous(setFileOpsForTesting(ops)) {}
    ~ScopedFileOps() { setFileOpsForTesting(m_previous); }
    ScopedFileOps(const ScopedFileOps&) = delete;
    ScopedFileOps& operator=(const ScopedFileOps&) = delete;

private:
    FileOps m_previous;
};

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

} // namespace lexido::test
