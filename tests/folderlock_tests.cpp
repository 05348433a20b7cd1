/*
 * Tests the per-folder lock that writers take before changing a dictionary, together with the
 * handling of temporary files and the placing of new files. FolderLock::acquire gets a
 * dictionary's path and takes the lock file of that path's folder. It answers Locked, Busy,
 * Unguarded or Failed. A FolderLockWait gives it a time to keep trying, a callback run between
 * tries, and the pause between tries. A second holder is played by test::OtherLockHolder. Failing
 * system calls are made by swapping single entries of the FileOps table within a ScopedFileOps
 * scope.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/fileio.h"
#include "base/fileio_detail.h"
#include "base/folderlock.h"
#include "testsupport.h"

namespace lexido {
namespace {

using namespace std::chrono_literals;
using test::ScopedFileOps;
using test::TempDir;
using test::writeFile;

TEST(FolderLock, OneHolderAtATimeAndTheProcessSharesItsOwn)
{
    TempDir dir;
    const std::string dict = dir.file("a.OVD");
    {
        FolderLock first;
        // First holder. It keeps the lock until the end of this block.
        ASSERT_EQ(first.acquire(dict), FolderLockStatus::Locked);
        // The same process again, as a merge of a dictionary into itself: no wait.
        FolderLock second;
        // The same process asks again, through another dictionary in the same folder. It gets
        // Locked at once, even with a zero wait and the first holder still in place.
        EXPECT_EQ(second.acquire(dir.file("b.OVD"), FolderLockWait{0ms, {}, 10ms}), FolderLockStatus::Locked);
    }
    struct stat info;
    // The lock file stays after both holders are gone, and it is a regular file.
    ASSERT_EQ(::stat(dir.file(kFolderLockName).c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    // The umask can only be read by setting it, so it is set and put straight back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The lock file's mode is 0666 filtered by the umask; for example, a umask of 022 gives 0644.
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);

    // Let go: another program can take it now, and holds us off while it has it.
    test::OtherLockHolder other(dir.path());
    FolderLock mine;
    int waits = 0;
    // With 120ms to try and 10ms between tries, there is time for several tries. The callback
    // counts the turns the caller is given.
    FolderLockWait wait{120ms, [&] { ++waits; }, 10ms};
    EXPECT_EQ(mine.acquire(dict, wait), FolderLockStatus::Busy);
    EXPECT_FALSE(mine.held());
    EXPECT_GE(waits, 2) << "the caller is given a turn between tries";
    other.letGo();
    // Once the other holder has let go, the same wait succeeds.
    EXPECT_EQ(mine.acquire(dict, wait), FolderLockStatus::Locked);
}

TEST(FolderLock, WaitsForAnotherHolderToLetGo)
{
    TempDir dir;
    auto other = std::make_unique<test::OtherLockHolder>(dir.path());
    FolderLock mine;
    int waits = 0;
    FolderLockWait wait{10s,
                        [&] {
                            // The other holder is let go on the third turn. waits staying at 3
                            // shows that no turn is given after the lock is taken. The 10s limit
                            // is never reached.
                            if (++waits == 3)
                                other->letGo();
                        },
                        5ms};
    EXPECT_EQ(mine.acquire(dir.file("a.OVD"), wait), FolderLockStatus::Locked);
    EXPECT_EQ(waits, 3);
}

TEST(FolderLock, GoesOnUnguardedWhereNoLockCanBeHad)
{
    // A filesystem without flock.
    {
        TempDir dir;
        FileOps ops = systemFileOps();
        // flock failing with ENOLCK makes acquire go on without a lock and answer Unguarded.
        ops.flock = [](int, int) {
            errno = ENOLCK;
            return -1;
        };
        ScopedFileOps scoped(ops);
        FolderLock lock;
        EXPECT_EQ(lock.acquire(dir.file("a.OVD")), FolderLockStatus::Unguarded);
    }
    // A folder we may not write, without a lock file: the write itself will fail.
    {
        TempDir dir;
        FileOps ops = systemFileOps();
        // Only opens that create fail, with EACCES. Opening an existing file goes through to the
        // real call.
        ops.open = [](const char* path, int flags, mode_t mode) {
            if (flags & O_CREAT) {
                errno = EACCES;
                return -1;
            }
            return ::open(path, flags, mode);
        };
        ScopedFileOps scoped(ops);
        FolderLock lock;
        EXPECT_EQ(lock.acquire(dir.file("a.OVD")), FolderLockStatus::Unguarded);
        // With a lock file there, read-only is enough to lock.
        writeFile(dir.file(kFolderLockName), "");
        // The same FolderLock object takes the existing lock file through an open that does not
        // create it.
        EXPECT_EQ(lock.acquire(dir.file("a.OVD")), FolderLockStatus::Locked);
    }
}

TEST(FolderLock, RefusesALockFileThatIsALinkOrNoFile)
{
    TempDir dir;
    writeFile(dir.file("target"), "");
    // A link in place of the lock file gives Failed with ELOOP, even though the link points to a
    // plain file.
    ASSERT_EQ(::symlink("target", dir.file(kFolderLockName).c_str()), 0);
    FolderLock lock;
    EXPECT_EQ(lock.acquire(dir.file("a.OVD")), FolderLockStatus::Failed);
    EXPECT_EQ(lock.error(), ELOOP);

    TempDir other;
    // A FIFO in place of the lock file gives EINVAL.
    ASSERT_EQ(::mkfifo(other.file(kFolderLockName).c_str(), 0666), 0);
    EXPECT_EQ(lock.acquire(other.file("a.OVD")), FolderLockStatus::Failed);
    EXPECT_EQ(lock.error(), EINVAL);
    // The message quotes the lock's path and the system text, and says that nothing was written.
    EXPECT_EQ(lockFailedText(folderLockPath(other.file("a.OVD")), EINVAL),
              "Cannot take the lock \"" + other.path() + "/.lexido.lock\": Invalid argument. Nothing was written.");
}

TEST(TemporaryFiles, ALeftOneIsRemovedOnlyWhenNobodyHoldsIt)
{
    TempDir dir;
    // Leftovers are named ".lexido-", then 8 letters or digits, then ".tmp". This one matches, and
    // nobody holds it.
    writeFile(dir.file(".lexido-abcdEF12.tmp"), "left by a killed writer");
    writeFile(dir.file(".lexido-held0000.tmp"), "being written");
    // Nine characters in the middle, so it does not match the pattern.
    writeFile(dir.file(".lexido-toolong00.tmp"), "not the pattern");
    writeFile(dir.file(".other-abcdefgh.tmp"), "not ours");
    writeFile(dir.file("target"), "");
    // Matches the pattern, but it is a link. The listing shows it is kept.
    ASSERT_EQ(::symlink("target", dir.file(".lexido-link0000.tmp").c_str()), 0);
    const int held = ::open(dir.file(".lexido-held0000.tmp").c_str(), O_RDONLY);
    // This process holds an exclusive flock on the file, so it must survive.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    // The child holds nothing of ours: to it, the held file is someone else's.
    const pid_t child = ::fork();
    // The child closes its inherited copy of the descriptor and exits. The parent's descriptor
    // still carries the flock.
    if (child == 0) {
        ::close(held);
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    // Only this write runs between the setup and the listing. The listing shows that it removed
    // the unheld leftover and kept everything else.
    ASSERT_TRUE(writeFileAtomically(dir.file("a.OVD"), "new", 3));
    ::close(held);
    EXPECT_EQ(test::listFolder(dir.path()),
              (std::vector<std::string>{".lexido-held0000.tmp", ".lexido-link0000.tmp", ".lexido-toolong00.tmp",
                                        ".other-abcdefgh.tmp", "a.OVD", "target"}));

    for (const char* name : {".lexido-abcdEF12.tmp", ".lexido-00000000.tmp"})
        EXPECT_TRUE(detail::isTemporaryFileName(name)) << name;
    // Rejected: 7 characters, text after ".tmp", no leading dot, and a slash in the middle.
    for (const char* name :
         {".lexido-abcdEF1.tmp", ".lexido-abcdEF12.tmpx", "lexido-abcdEF12.tmp", ".lexido-abc/EF12.tmp"})
        EXPECT_FALSE(detail::isTemporaryFileName(name)) << name;
}

TEST(WriteFileAtomically, SavesUnderANameOfAnyLength)
{
    TempDir dir;
    // 251 bytes plus ".OVD" makes a name of 255 bytes.
    const std::string name = std::string(251, 'n') + ".OVD"; // 255 bytes, the most a name may have
    ASSERT_TRUE(writeFileAtomically(dir.file(name), "words", 5));
    // The second write replaces an existing file under that long name.
    ASSERT_TRUE(writeFileAtomically(dir.file(name), "more words", 10));
    EXPECT_EQ(test::readFile(dir.file(name)), "more words");
}

TEST(WriteNewFile, PlacesTheWholeFileOrNothingAndNeverReplaces)
{
    TempDir dir;
    FileOps noLinks = systemFileOps();
    // No hard links: link fails with EPERM.
    noLinks.link = [](const char*, const char*) {
        errno = EPERM;
        return -1;
    };
    FileOps noFlagEither = noLinks;
    // This case also refuses the rename flag, so neither linking nor the flag is available.
    noFlagEither.renameNoReplace = [](const char*, const char*) {
        errno = EINVAL;
        return -1;
    };
    const struct {
        const char* name;
        FileOps ops;
    } cases[] = {{"hard links", systemFileOps()}, {"no hard links", noLinks}, {"neither", noFlagEither}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes its own file in the shared folder.
        const std::string path = dir.file(std::string(c.name) + ".OVD");
        ScopedFileOps scoped(c.ops);
        ASSERT_TRUE(writeNewFile(path, "first", 5));
        // A second write to the same path gives EEXIST, and the first content stays.
        EXPECT_EQ(writeNewFile(path, "second", 6).error, EEXIST);
        EXPECT_EQ(test::readFile(path), "first");
    }
    // The listing shows that no temporary file is left by any of the three ways.
    EXPECT_EQ(test::listFolder(dir.path()),
              (std::vector<std::string>{"hard links.OVD", "neither.OVD", "no hard links.OVD"}));
}

TEST(WriteFileAtomically, RefusesALinkTheKernelWouldNotFollow)
{
    // Only root can hand the link and the folder to other owners.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a link owned by another user";
    TempDir dir;
    const std::string shared = dir.file("shared");
    ASSERT_EQ(::mkdir(shared.c_str(), 01777), 0);
    // chmod is run again because mkdir's mode is filtered by the umask. For example, 01777 & ~022
    // gives 01755, which is not world-writable.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    writeFile(dir.file("victim"), "precious");
    const std::string link = shared + "/planted.OVD";
    ASSERT_EQ(::symlink(dir.file("victim").c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), 4242, 4242), 0);
    ASSERT_EQ(::chown(shared.c_str(), 4343, 4343), 0);
    // In a sticky, world-writable folder, a link owned by neither the follower nor the folder's
    // owner is not followed under fs.protected_symlinks. The write must give EACCES and leave the
    // victim as it was.
    EXPECT_EQ(writeFileAtomically(link, "overwritten", 11).error, EACCES);
    EXPECT_EQ(test::readFile(dir.file("victim")), "precious");
    // The folder's owner's link is followed.
    ASSERT_EQ(::lchown(link.c_str(), 4343, 4343), 0);
    EXPECT_TRUE(writeFileAtomically(link, "through", 7));
    EXPECT_EQ(test::readFile(dir.file("victim")), "through");
}

TEST(WriteFileAtomically, KeepsTheGroupAndTheAccessList)
{
    TempDir dir;
    const std::string path = dir.file("a.OVD");
    writeFile(path, "old");
    gid_t groups[64];
    const int count = ::getgroups(64, groups);
    gid_t other = ::getegid();
    // Picks a group of the process other than the effective one, if there is one.
    for (int i = 0; i < count; ++i)
        if (groups[i] != ::getegid())
            other = groups[i];
    // Root may give the file any group.
    if (::geteuid() == 0)
        other = 4242;
    // A uid of -1 leaves the owner as it is and changes only the group.
    ASSERT_EQ(::chown(path.c_str(), static_cast<uid_t>(-1), other), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0660), 0);
    ASSERT_TRUE(writeFileAtomically(path, "new", 3));
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_gid, other);
    // Masking with 07777 also takes in the setuid, setgid and sticky bits, so the mode must be
    // exactly 0660.
    EXPECT_EQ(info.st_mode & 07777, 0660u);
}

} // namespace
} // namespace lexido
