#include "platform/system.h"
#include "platform/system_detail.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace lexido::platform {
namespace {

int g_lastError = 0;

// Records errno of the call that just failed and returns false.
bool failed()
{
    g_lastError = errno;
    return false;
}

bool failedWith(int error)
{
    g_lastError = error;
    return false;
}

// Closes a descriptor without letting a signal leave it open.
int closeFile(int fd)
{
    return ::close(fd) == 0 || errno == EINTR ? 0 : -1;
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Launch result codes, as the launcher's callers know them.
constexpr unsigned launchOk = 33;
constexpr unsigned launchNotFound = 2;
constexpr unsigned launchPathNotFound = 3;
constexpr unsigned launchNoHandler = 31;

// How long a document's opener is given to say that it found no program.
constexpr auto openerVerdictTime = std::chrono::milliseconds(2000);

bool isDirectory(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool hasExtension(const std::string& path)
{
    // A dot that begins the name (".profile") starts no extension.
    const size_t nameStart = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
    const size_t dot = path.rfind('.');
    return dot != std::string::npos && dot > nameStart;
}

bool endsWithExe(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return tail == ".exe";
}

// Whether the file is to be run (an execute bit, or a name ending in ".exe")
// rather than opened as a document.
bool isProgram(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return false;
    return (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0 || endsWithExe(path);
}

// A bare name (no "/") that is not in the current folder is looked up in
// PATH, as a shell would for a program.
std::string searchPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return {};
    std::string list = path;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string folder = end > start ? list.substr(start, end - start) : std::string(".");
        const std::string candidate = folder + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0 && !isDirectory(candidate))
            return candidate;
        start = end + 1;
    }
    return {};
}

std::vector<std::string> splitAtBlanks(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

unsigned launchCodeOf(int error)
{
    switch (error) {
    case ENOENT:
        return 2;
    case ENOTDIR:
        return 3;
    case EACCES:
    case EPERM:
        return 5;
    case ENOMEM:
        return 8;
    case ENOEXEC:
        return 11;
    case ETXTBSY:
        return 26;
    default:
        return 0;
    }
}

// Reaps a started child in the background, so that it never stays a zombie
// while it runs on detached from us.
void reapLater(pid_t pid)
{
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the child stays a zombie once it ends.
    }
}

// Starts argv[0] in its own session, in `directory` when that is not empty.
// Returns 0 and the child's id, or the errno of the failed start (including
// a failed exec).
int spawnDetached(const std::vector<std::string>& args, const std::string& directory, bool searchPathForIt, pid_t& pid)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    if (!directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const int error = searchPathForIt ? ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ)
                                      : ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

// Opens a document with the desktop's opener. The opener's own verdict is
// awaited for a moment: it ends at once when there is no program for the
// file; a program it runs in the foreground is left to run on.
unsigned openDocument(const std::string& path, const std::string& directory)
{
    pid_t pid = 0;
    const int error = spawnDetached({"xdg-open", path}, directory, true, pid);
    if (error != 0) {
        g_lastError = error;
        return error == ENOENT || error == EACCES ? launchNoHandler : launchCodeOf(error);
    }
    const auto deadline = std::chrono::steady_clock::now() + openerVerdictTime;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                return launchOk;
            // xdg-open: 2 for a file that is not there, 3 and 4 when no
            // program could open it.
            return WIFEXITED(status) && WEXITSTATUS(status) == 2 ? launchNotFound : launchNoHandler;
        }
        if (done < 0 && errno != EINTR)
            return launchOk;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    reapLater(pid);
    return launchOk;
}

} // namespace

int lastError()
{
    return g_lastError;
}

void setLastError(int error)
{
    g_lastError = error;
}

std::string errorText(int error)
{
    // An unknown code has no text of its own (strerror would make one up).
    if (!strerrordesc_np(error))
        return {};
    char buffer[256] = {};
    // The GNU strerror_r gives the text in the user's language; it may or may
    // not be in the buffer.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    return text ? std::string(text) : std::string();
}

bool copyFile(const std::string& from, const std::string& to)
{
    const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return failed();
    struct stat sourceInfo {};
    struct stat targetInfo {};
    if (::fstat(source, &sourceInfo) != 0) {
        failed();
        closeFile(source);
        return false;
    }
    // Opening the file itself as the target would empty it before the copy.
    if (::stat(to.c_str(), &targetInfo) == 0 && targetInfo.st_dev == sourceInfo.st_dev &&
        targetInfo.st_ino == sourceInfo.st_ino) {
        closeFile(source);
        return failedWith(EINVAL);
    }
    const int target = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, sourceInfo.st_mode & 0777);
    if (target < 0) {
        failed();
        closeFile(source);
        return false;
    }
    bool ok = true;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = ::read(source, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || (got > 0 && !writeAll(target, buffer.data(), static_cast<size_t>(got)))) {
            ok = failed();
            break;
        }
        if (got == 0)
            break;
    }
    closeFile(source);
    if (closeFile(target) != 0 && ok)
        ok = failed();
    return ok;
}

bool renameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return failed();
    // The filesystem knows no such flag.
    return detail::renameNoReplaceWithoutFlag(from, to);
}

namespace detail {

bool renameNoReplaceWithoutFlag(const std::string& from, const std::string& to)
{
    // A hard link is refused when the target exists; the old name goes once
    // the new one is there.
    if (::link(from.c_str(), to.c_str()) == 0) {
        if (::unlink(from.c_str()) == 0)
            return true;
        failed();
        ::unlink(to.c_str()); // one name, as before
        return false;
    }
    if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP)
        return failed();
    // Nor hard links (FAT and the like): test first, then rename.
    struct stat info {};
    if (::lstat(to.c_str(), &info) == 0)
        return failedWith(EEXIST);
    if (errno != ENOENT)
        return failed();
    if (::rename(from.c_str(), to.c_str()) != 0)
        return failed();
    return true;
}

} // namespace detail

int deleteFile(const std::string& path)
{
    if (::unlink(path.c_str()) == 0)
        return 0;
    // A refusal by the file's attributes or the folder's sticky bit is a
    // refused access as well.
    g_lastError = errno == EPERM ? EACCES : errno;
    return g_lastError;
}

bool fileExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::string currentFolder()
{
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) {
            failed();
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

bool setCurrentFolder(const std::string& path)
{
    return ::chdir(path.c_str()) == 0 || failed();
}

void sleepMilliseconds(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

unsigned launch(const std::string& file, const std::string& parameters, const std::string& directory,
                int /*showCommand: every window starts as its program shows it*/)
{
    if (file.empty())
        return launchNotFound;
    if (!directory.empty() && !isDirectory(directory)) {
        g_lastError = ENOENT;
        return launchPathNotFound;
    }

    std::string target = file;
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0 && !hasExtension(target) && ::stat((target + ".exe").c_str(), &info) == 0)
        target += ".exe";
    if (::stat(target.c_str(), &info) != 0 && target.find('/') == std::string::npos) {
        const std::string found = searchPath(target);
        if (!found.empty())
            target = found;
    }
    if (::stat(target.c_str(), &info) != 0) {
        g_lastError = errno;
        return launchCodeOf(errno);
    }

    // Relative names mean the current folder, whatever folder the program
    // is started in.
    if (target.front() != '/')
        target = currentFolder() + "/" + target;

    if (!isProgram(target))
        return openDocument(target, directory);

    std::vector<std::string> args{target};
    for (std::string& word : splitAtBlanks(parameters))
        args.push_back(std::move(word));
    pid_t pid = 0;
    const int error = spawnDetached(args, directory, false, pid);
    // A document that merely has an execute bit (as every file on some
    // removable media) is opened rather than refused.
    if (error == ENOEXEC && hasExtension(target) && !endsWithExe(target))
        return openDocument(target, directory);
    if (error != 0) {
        g_lastError = error;
        return launchCodeOf(error);
    }
    reapLater(pid);
    return launchOk;
}

} // namespace lexido::platform
