#include "base/folderlock.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "base/fileio.h"

namespace lexido {

// The open lock file of one folder, shared by every holder in the process.
struct FolderLock::Held {
    int fd = -1;
    ~Held()
    {
        if (fd >= 0)
            currentFileOps().close(fd); // closing lets the flock go
    }
};

namespace {

using FolderKey = std::pair<dev_t, ino_t>;

std::mutex& registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<FolderKey, std::weak_ptr<FolderLock::Held>>& registry()
{
    static std::map<FolderKey, std::weak_ptr<FolderLock::Held>> held;
    return held;
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool flockUnsupported(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS;
}

void sleepFor(std::chrono::milliseconds duration)
{
    timespec left{static_cast<time_t>(duration.count() / 1000), static_cast<long>(duration.count() % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

} // namespace

std::string folderLockPath(const std::string& filePath)
{
    return folderOf(filePath) + "/" + kFolderLockName;
}

FolderLockStatus FolderLock::acquire(const std::string& filePath, const FolderLockWait& wait)
{
    m_held.reset();
    m_error = 0;
    const std::string folder = folderOf(filePath);
    struct stat folderInfo;
    if (::stat(folder.c_str(), &folderInfo) != 0)
        return FolderLockStatus::Unguarded; // the write will say what is wrong with the folder
    const FolderKey key{folderInfo.st_dev, folderInfo.st_ino};
    {
        std::lock_guard<std::mutex> guard(registryMutex());
        if (std::shared_ptr<Held> held = registry()[key].lock()) {
            m_held = std::move(held);
            return FolderLockStatus::Locked;
        }
    }

    const FileOps& ops = currentFileOps();
    const std::string path = folder + "/" + kFolderLockName;
    constexpr int kCommon = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = ops.open(path.c_str(), O_RDWR | O_CREAT | kCommon, 0666);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        // flock needs no write access: a lock file we may only read will do.
        fd = ops.open(path.c_str(), O_RDONLY | kCommon, 0);
        if (fd < 0 && (errno == ENOENT || errno == EACCES || errno == EPERM || errno == EROFS))
            return FolderLockStatus::Unguarded; // nothing can be written here anyway
    }
    if (fd < 0) {
        // A link or a folder in the lock file's place is refused; any other
        // reason not to have a lock file (a full disk...) is the write's to
        // report with the system's own text.
        if (errno == ELOOP || errno == EISDIR || errno == ENXIO) {
            m_error = errno;
            return FolderLockStatus::Failed;
        }
        return FolderLockStatus::Unguarded;
    }
    auto held = std::make_shared<Held>();
    held->fd = fd;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        m_error = EINVAL;
        return FolderLockStatus::Failed;
    }

    const auto deadline = std::chrono::steady_clock::now() + wait.limit;
    for (;;) {
        if (ops.flock(fd, LOCK_EX | LOCK_NB) == 0)
            break;
        const int error = errno;
        if (flockUnsupported(error))
            return FolderLockStatus::Unguarded;
        if (error != EWOULDBLOCK && error != EINTR) {
            m_error = error;
            return FolderLockStatus::Failed;
        }
        if (error == EINTR)
            continue;
        if (std::chrono::steady_clock::now() >= deadline)
            return FolderLockStatus::Busy;
        if (wait.whileWaiting)
            wait.whileWaiting();
        sleepFor(wait.step);
    }
    {
        std::lock_guard<std::mutex> guard(registryMutex());
        registry()[key] = held;
    }
    m_held = std::move(held);
    return FolderLockStatus::Locked;
}

std::string lockBusyText(const std::string& shownPath)
{
    return shownPath + " is being written by another program; nothing was written";
}

std::string lockFailedText(const std::string& folderLockPath, int error)
{
    return "Cannot take the lock \"" + folderLockPath + "\": " + systemErrorText(error) + ". Nothing was written.";
}

} // namespace lexido
