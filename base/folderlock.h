#pragma once

// One writer at a time in a folder of dictionaries.
//
// Every write that replaces, creates, renames or removes a dictionary holds
// an exclusive flock on the folder's hidden lock file, ".lexido.lock", for its
// whole read-modify-write span, so that two of our programs never write over
// each other's words. Reading never locks.
//
// Within one process the lock is shared: taking it again for a folder the
// process already holds succeeds at once (merging a dictionary into itself
// never waits on itself). Where the lock cannot be had for reasons that say
// nothing about other writers (a folder we cannot write, a filesystem that
// knows no flock) the write goes on unguarded, as it would without us.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace lexido {

enum class FolderLockStatus {
    Locked,    // held until the FolderLock goes or is released
    Unguarded, // no lock to be had (folder not writable, flock unsupported): write without it
    Busy,      // another program held it for the whole wait
    Failed,    // the lock file is not what it must be (a link, not a regular file...): see `error`
};

struct FolderLockWait {
    std::chrono::milliseconds limit{10000};
    // Called between two tries while the lock is held by another program,
    // every `step`; the windows let their messages through here.
    std::function<void()> whileWaiting;
    std::chrono::milliseconds step{50};
};

// The lock file's name in every folder of dictionaries.
inline constexpr const char* kFolderLockName = ".lexido.lock";

class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock() = default;
    FolderLock(FolderLock&&) = default;
    FolderLock& operator=(FolderLock&&) = default;

    // Takes the lock of the folder that holds the file at `filePath`.
    FolderLockStatus acquire(const std::string& filePath, const FolderLockWait& wait = {});
    // Lets the lock go (for this holder; the process keeps it while another
    // holder of the same folder lives).
    void release() { m_held.reset(); }

    bool held() const { return static_cast<bool>(m_held); }
    // Failed: the errno value of the failing call.
    int error() const { return m_error; }

    struct Held;

private:
    std::shared_ptr<Held> m_held;
    int m_error = 0;
};

// What a writer that found the lock busy tells: "NAME is being written by
// another program; nothing was written".
std::string lockBusyText(const std::string& shownPath);

// What a writer tells when the lock file is not what it must be.
std::string lockFailedText(const std::string& folderLockPath, int error);

// The path of the lock file of the folder that holds `filePath`.
std::string folderLockPath(const std::string& filePath);

} // namespace lexido
