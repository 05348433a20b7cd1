#include "platform/launch.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/fileio.h"

extern char** environ;

namespace lexido::platform {
namespace {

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

// The launcher's answer for the errno of a failed start.
LaunchResult launchResultOf(int error)
{
    switch (error) {
    case ENOENT:
        return LaunchResult::FileNotFound;
    case ENOTDIR:
        return LaunchResult::PathNotFound;
    case EACCES:
    case EPERM:
        return LaunchResult::AccessDenied;
    case ENOMEM:
        return LaunchResult::OutOfMemory;
    case ENOEXEC:
        return LaunchResult::BadFormat;
    case ETXTBSY:
        return LaunchResult::SharingViolation;
    default:
        return LaunchResult::OutOfResources;
    }
}

// Reaps a started child in the background, so that it never stays a zombie
// while it runs on detached from us; `ended` is set once it has ended.
void reapLater(pid_t pid, std::shared_ptr<std::atomic<bool>> ended = nullptr)
{
    try {
        std::thread([pid, ended] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            if (ended)
                ended->store(true);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the child stays a zombie once it ends, and is
        // never seen to end.
    }
}

// Tells the caller about a child just started, and reaps it later.
void follow(pid_t pid, bool throughWine, StartedProgram* started)
{
    auto ended = std::make_shared<std::atomic<bool>>(false);
    reapLater(pid, ended);
    if (started) {
        started->throughWine = throughWine;
        started->ended = [ended] { return ended->load(); };
    }
}

// Starts argv[0] in its own session, in `directory` when that is not empty,
// with `environment` (ours when null). Returns 0 and the child's id, or the
// errno of the failed start (including a failed exec).
int spawnDetached(const std::vector<std::string>& args, const std::string& directory, bool searchPathForIt, pid_t& pid,
                  char* const* environment = nullptr)
{
    char* const* childEnvironment = environment ? environment : environ;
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
    const int error = searchPathForIt
                          ? ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), childEnvironment)
                          : ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), childEnvironment);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

// Opens a document with the desktop's opener. The opener's own verdict is
// awaited for a moment: it ends at once when there is no program for the
// file; a program it runs in the foreground is left to run on.
LaunchResult openDocument(const std::string& path, const std::string& directory)
{
    pid_t pid = 0;
    const int error = spawnDetached({"xdg-open", path}, directory, true, pid);
    if (error != 0)
        return error == ENOENT || error == EACCES ? LaunchResult::NoAssociation : launchResultOf(error);
    const auto deadline = std::chrono::steady_clock::now() + openerVerdictTime;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                return LaunchResult::Ok;
            // xdg-open: 2 for a file that is not there, 3 and 4 when no
            // program could open it.
            return WIFEXITED(status) && WEXITSTATUS(status) == 2 ? LaunchResult::FileNotFound
                                                                 : LaunchResult::NoAssociation;
        }
        if (done < 0 && errno != EINTR)
            return LaunchResult::Ok;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    reapLater(pid);
    return LaunchResult::Ok;
}

// The folder part of an absolute path ("/" for a file in the root).
std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

bool exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Starts a Windows program through Wine: `wine` from PATH runs it, with
// WINEPREFIX naming the prefix that holds its folder, if any. The program
// needs neither an execute bit nor any registration of Windows programs with
// the system.
LaunchResult startThroughWine(const std::string& program, const std::string& parameters, const std::string& directory,
                              StartedProgram* started)
{
    const std::string wine = searchPath("wine");
    if (wine.empty())
        return LaunchResult::NoAssociation;
    std::vector<std::string> args{wine, program};
    for (std::string& word : splitAtBlanks(parameters))
        args.push_back(std::move(word));

    // Our environment, with the prefix in place of any other.
    const std::string prefix = winePrefixOf(folderOf(program));
    std::string prefixEntry = "WINEPREFIX=" + prefix;
    std::vector<char*> environment;
    if (!prefix.empty()) {
        environment.push_back(prefixEntry.data());
        for (char** entry = environ; *entry; ++entry) {
            if (std::strncmp(*entry, "WINEPREFIX=", 11) != 0)
                environment.push_back(*entry);
        }
        environment.push_back(nullptr);
    }

    pid_t pid = 0;
    const int error = spawnDetached(args, directory, false, pid, prefix.empty() ? nullptr : environment.data());
    if (error != 0)
        return launchResultOf(error);
    follow(pid, true, started);
    return LaunchResult::Ok;
}

} // namespace

bool isWindowsProgram(const std::string& path)
{
    InputFile file;
    if (!file.open(path))
        return false;
    // The DOS header: "MZ", and at 0x3C the offset of the PE header.
    unsigned char header[0x40] = {};
    std::size_t got = 0;
    std::size_t total = 0;
    while (total < sizeof header && file.read(header + total, sizeof header - total, got) && got > 0)
        total += got;
    if (total < sizeof header || header[0] != 'M' || header[1] != 'Z')
        return false;
    const std::uint32_t offset =
        header[0x3C] | header[0x3D] << 8 | header[0x3E] << 16 | static_cast<std::uint32_t>(header[0x3F]) << 24;
    unsigned char signature[4] = {};
    const ssize_t read = ::pread(file.fd(), signature, sizeof signature, static_cast<off_t>(offset));
    return read == static_cast<ssize_t>(sizeof signature) && std::memcmp(signature, "PE\0\0", 4) == 0;
}

std::string winePrefixOf(const std::string& folder)
{
    char resolved[PATH_MAX];
    std::string path = ::realpath(folder.c_str(), resolved) ? std::string(resolved) : folder;
    while (!path.empty()) {
        if (isDirectory(path + "/drive_c") && exists(path + "/system.reg"))
            return path;
        if (path == "/")
            break;
        path = folderOf(path);
    }
    return {};
}

void sleepMilliseconds(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

LaunchResult launch(const std::string& file, const std::string& parameters, const std::string& directory,
                    int /*showCommand: every window starts as its program shows it*/, StartedProgram* started)
{
    if (file.empty())
        return LaunchResult::FileNotFound;
    if (!directory.empty() && !isDirectory(directory))
        return LaunchResult::PathNotFound;

    std::string target = file;
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0 && !hasExtension(target) && ::stat((target + ".exe").c_str(), &info) == 0)
        target += ".exe";
    if (::stat(target.c_str(), &info) != 0 && target.find('/') == std::string::npos) {
        const std::string found = searchPath(target);
        if (!found.empty())
            target = found;
    }
    if (::stat(target.c_str(), &info) != 0)
        return launchResultOf(errno);

    // Relative names mean the current folder, whatever folder the program
    // is started in.
    if (target.front() != '/') {
        std::string folder;
        if (const IoResult found = currentFolder(folder); !found)
            return launchResultOf(found.error);
        target = folder + "/" + target;
    }

    if (isWindowsProgram(target))
        return startThroughWine(target, parameters, directory, started);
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
    if (error != 0)
        return launchResultOf(error);
    follow(pid, false, started);
    return LaunchResult::Ok;
}

} // namespace lexido::platform
