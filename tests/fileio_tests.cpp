// The file operations of the core: copy, rename without replacing, delete
// with its error classes, existence, identity, the current folder, the read
// and write primitives and error texts. Failures are driven through the
// replaceable system calls, so they show the same even when run as root.

#include "base/fileio.h"
#include "base/fileio_detail.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace lexido {
namespace {

using test::listFolder;
using test::readFile;
using test::ScopedFileOps;
using test::TempDir;
using test::writeFile;

// The system calls that the fakes below fail on purpose, and with what.
namespace fake {

// Each failing fake puts this value into errno before it returns -1. Each test sets it before the
// fakes can run.
int g_error = 0;

// All six failing fakes have one shape: they ignore their arguments, set errno from g_error and
// return -1, as the real call does when it fails.
ssize_t failingWrite(int, const void*, std::size_t)
{
    errno = g_error;
    return -1;
}

ssize_t failingRead(int, void*, std::size_t)
{
    errno = g_error;
    return -1;
}

int failingFsync(int)
{
    errno = g_error;
    return -1;
}

int failingRename(const char*, const char*)
{
    errno = g_error;
    return -1;
}

int failingUnlink(const char*)
{
    errno = g_error;
    return -1;
}

int failingLink(const char*, const char*)
{
    errno = g_error;
    return -1;
}

// A write that takes nothing and reports no error.
ssize_t stalledWrite(int, const void*, std::size_t)
{
    // A write of a nonzero count that returns 0 makes no progress. The copy test expects this to
    // end in EIO rather than in an endless loop or a success.
    return 0;
}

// Reads of at most 3 bytes, each after one interruption.
bool g_interrupt = true;
ssize_t choppyRead(int fd, void* buffer, std::size_t size)
{
    // The flag starts true, so the first call flips it and fails with EINTR. The next call flips
    // it back and reads. Calls keep alternating: interruption, read, interruption, read.
    g_interrupt = !g_interrupt;
    if (!g_interrupt) {
        errno = EINTR;
        return -1;
    }
    return ::read(fd, buffer, std::min<std::size_t>(size, 3));
}

// Unlinks only the copy's temporary files, so that a failed link-and-unlink
// rename can be shown.
int unlinkAllButSource(const char* path)
{
    // Only the tests' source path ends in "/a.OVD", so only the source's old name refuses to go,
    // with EBUSY. Every other path is really unlinked.
    if (std::string(path).ends_with("/a.OVD")) {
        errno = EBUSY;
        return -1;
    }
    return ::unlink(path);
}

// The kernel's rename without replacing, refused as by a filesystem that
// does not know it.
int renameNoReplaceUnsupported(const char*, const char*)
{
    // EINVAL is the answer the tests use for a flag the filesystem does not know.
    errno = EINVAL;
    return -1;
}

} // namespace fake

TEST(SystemErrorText, IsTheSystemsTextAndNamesAnUnknownCode)
{
    // Code 0 must give "Success". Unknown codes, positive or negative, must give "Unknown error"
    // followed by the number. These are the glibc strerror texts.
    const struct {
        int error;
        const char* text;
    } cases[] = {
        {ENOENT, "No such file or directory"}, {EACCES, "Permission denied"}, {0, "Success"},
        {4242, "Unknown error 4242"},          {-1, "Unknown error -1"},
    };
    // The code is streamed into the failure message so the failing case can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ(systemErrorText(c.error), c.text) << c.error;
}

TEST(RenameNoReplace, MovesTheFileWhenTheTargetIsFree)
{
    TempDir dir;
    writeFile(dir.file("a.OVD"), "alpha");
    ASSERT_TRUE(renameNoReplace(dir.file("a.OVD"), dir.file("b.OVD")));
    EXPECT_FALSE(fileExists(dir.file("a.OVD")));
    EXPECT_EQ(readFile(dir.file("b.OVD")), "alpha");
}

// With the kernel's flag, without it (link and unlink), and without hard
// links either (a test for the target first): never a replaced target.
TEST(RenameNoReplace, NeverReplacesAnExistingTargetWhateverTheFilesystemKnows)
{
    // Starts from the real calls and replaces only the rename with the flag.
    FileOps noFlag = systemFileOps();
    noFlag.renameNoReplace = fake::renameNoReplaceUnsupported;
    // Copied from noFlag, so in this case the flag is refused and link fails as well.
    FileOps noLinks = noFlag;
    noLinks.link = fake::failingLink;
    const struct {
        const char* name;
        FileOps ops;
    } cases[] = {{"flag", systemFileOps()}, {"no flag", noFlag}, {"no hard links", noLinks}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFile(dir.file("a.OVD"), "alpha");
        writeFile(dir.file("b.OVD"), "beta");
        // Only the failing link of the "no hard links" case reads this value. The other cases
        // install no fake that uses it.
        fake::g_error = EPERM; // what a filesystem without hard links answers
        ScopedFileOps scoped(c.ops);
        // Whatever path is taken, an existing target gives EEXIST, and both files keep their
        // bytes.
        EXPECT_EQ(renameNoReplace(dir.file("a.OVD"), dir.file("b.OVD")).error, EEXIST);
        EXPECT_EQ(readFile(dir.file("a.OVD")), "alpha");
        EXPECT_EQ(readFile(dir.file("b.OVD")), "beta");
        ASSERT_TRUE(renameNoReplace(dir.file("a.OVD"), dir.file("c.OVD")));
        // The listing after the rename to a free name proves that no extra name is left behind by
        // link-and-unlink or by the check that comes first.
        EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"b.OVD", "c.OVD"}));
        EXPECT_EQ(readFile(dir.file("c.OVD")), "alpha");
    }
}

TEST(RenameNoReplace, NeverReplacesWhereTheFilesystemRefusesTheFlag)
{
    TempDir dir;
    writeFile(dir.file("a.OVD"), "alpha");
    writeFile(dir.file("b.OVD"), "beta");
    // Calls the fallback directly with the real calls, so it is used even on a kernel that knows
    // the flag.
    EXPECT_EQ(detail::renameNoReplaceWithoutFlag(dir.file("a.OVD"), dir.file("b.OVD")).error, EEXIST);
    EXPECT_EQ(readFile(dir.file("a.OVD")), "alpha");
    EXPECT_EQ(readFile(dir.file("b.OVD")), "beta");
    ASSERT_TRUE(detail::renameNoReplaceWithoutFlag(dir.file("a.OVD"), dir.file("c.OVD")));
    EXPECT_FALSE(fileExists(dir.file("a.OVD")));
    EXPECT_EQ(readFile(dir.file("c.OVD")), "alpha");
}

TEST(RenameNoReplace, LeavesOneNameWhenTheOldNameCannotGo)
{
    TempDir dir;
    writeFile(dir.file("a.OVD"), "alpha");
    FileOps ops = systemFileOps();
    ops.renameNoReplace = fake::renameNoReplaceUnsupported;
    ops.unlink = fake::unlinkAllButSource;
    ScopedFileOps scoped(ops);
    // Linking to c.OVD works, but the source name cannot be unlinked. The error EBUSY comes back,
    // and the listing shows that c.OVD was taken away again, leaving exactly one name.
    EXPECT_EQ(renameNoReplace(dir.file("a.OVD"), dir.file("c.OVD")).error, EBUSY);
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"a.OVD"});
}

TEST(RenameNoReplace, ReportsAMissingSourceAndARefusedRename)
{
    TempDir dir;
    // A missing source gives ENOENT without any fake in place.
    EXPECT_EQ(renameNoReplace(dir.file("missing"), dir.file("b.OVD")).error, ENOENT);

    writeFile(dir.file("a.OVD"), "alpha");
    FileOps ops = systemFileOps();
    ops.renameNoReplace = fake::failingRename;
    fake::g_error = EACCES;
    ScopedFileOps scoped(ops);
    // The code from the refused rename comes back unchanged, and nothing new is created.
    EXPECT_EQ(renameNoReplace(dir.file("a.OVD"), dir.file("b.OVD")).error, EACCES);
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"a.OVD"});
}

TEST(CopyFile, CopiesAndReplacesTheTarget)
{
    TempDir dir;
    // The NUL byte makes the check byte-exact. The longer old target checks that the result is 6
    // bytes and that no tail of the old content is left.
    writeFile(dir.file("a.OVD"), std::string("al\0pha", 6));
    writeFile(dir.file("b.OVD"), "a much longer old content");
    ASSERT_TRUE(copyFile(dir.file("a.OVD"), dir.file("b.OVD")));
    EXPECT_EQ(readFile(dir.file("b.OVD")), std::string("al\0pha", 6));
    EXPECT_EQ(readFile(dir.file("a.OVD")), std::string("al\0pha", 6));
    EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"a.OVD", "b.OVD"}));
}

TEST(CopyFile, KeepingAnExistingTargetNeverReplacesAnything)
{
    TempDir dir;
    writeFile(dir.file("a.OVD"), "alpha");
    writeFile(dir.file("b.OVD"), "kept");
    // A dangling link still takes the name. Keep must count it as existing and not follow it.
    ASSERT_EQ(::symlink("nowhere.OVD", dir.file("link.OVD").c_str()), 0);
    EXPECT_EQ(copyFile(dir.file("a.OVD"), dir.file("b.OVD"), ExistingTarget::Keep).error, EEXIST);
    EXPECT_EQ(copyFile(dir.file("a.OVD"), dir.file("link.OVD"), ExistingTarget::Keep).error, EEXIST);
    EXPECT_EQ(readFile(dir.file("b.OVD")), "kept");

    // A file that appears while the copy is made is kept as well.
    FileOps ops = systemFileOps();
    // Plays another writer: at the moment the copy is linked into place, this fake creates the
    // target itself and reports EEXIST.
    ops.link = [](const char*, const char* to) {
        writeFile(to, "appeared");
        errno = EEXIST;
        return -1;
    };
    {
        ScopedFileOps racing(ops);
        EXPECT_EQ(copyFile(dir.file("a.OVD"), dir.file("c.OVD"), ExistingTarget::Keep).error, EEXIST);
    }
    // The other writer's content must survive the copy that lost the race.
    EXPECT_EQ(readFile(dir.file("c.OVD")), "appeared");

    ASSERT_TRUE(copyFile(dir.file("a.OVD"), dir.file("d.OVD"), ExistingTarget::Keep));
    EXPECT_EQ(readFile(dir.file("d.OVD")), "alpha");
    EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"a.OVD", "b.OVD", "c.OVD", "d.OVD", "link.OVD"}))
        << "no temporary file is left";
}

TEST(CopyFile, GivesANewTargetTheSourcesPermissions)
{
    TempDir dir;
    writeFile(dir.file("a.OVD"), "alpha");
    ::chmod(dir.file("a.OVD").c_str(), 0640);
    // A plain new file would get 0666 & ~022 = 0644. A result of 0640 therefore shows that the
    // mode came from the source.
    const mode_t mask = ::umask(022);
    // The result is stored so the umask is put back before any assertion can return early.
    const IoResult copied = copyFile(dir.file("a.OVD"), dir.file("b.OVD"));
    ::umask(mask);
    ASSERT_TRUE(copied);
    struct stat st;
    ASSERT_EQ(::stat(dir.file("b.OVD").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(CopyFile, FailsWithTheSystemsCodeAndKeepsAFileCopiedOntoItself)
{
    TempDir dir;
    EXPECT_EQ(copyFile(dir.file("missing"), dir.file("b.OVD")).error, ENOENT);
    EXPECT_FALSE(fileExists(dir.file("b.OVD")));

    writeFile(dir.file("a.OVD"), "alpha");
    // Copying a file onto itself gives EINVAL, and the file keeps its content.
    EXPECT_EQ(copyFile(dir.file("a.OVD"), dir.file("a.OVD")).error, EINVAL);
    EXPECT_EQ(readFile(dir.file("a.OVD")), "alpha");
}

// Whichever step fails, the copy reports that step's error and leaves no
// target (or the old one, whole) and no temporary file.
TEST(CopyFile, AFailedStepLeavesTheTargetAsItWasAndReportsTheError)
{
    // Each FileOps swaps exactly one call.
    FileOps badWrite = systemFileOps();
    badWrite.write = fake::failingWrite;
    FileOps badRead = systemFileOps();
    badRead.read = fake::failingRead;
    FileOps badSync = systemFileOps();
    badSync.fsync = fake::failingFsync;
    FileOps badRename = systemFileOps();
    badRename.rename = fake::failingRename;
    FileOps stalled = systemFileOps();
    stalled.write = fake::stalledWrite;
    const struct {
        const char* name;
        FileOps ops;
        int error;  // what the failing call says
        // When the failing write leaves errno at 0, or takes nothing, the copy still reports EIO
        // and never 0, which would mean success.
        int expect; // what the copy reports
    } cases[] = {
        {"write, disk full", badWrite, ENOSPC, ENOSPC},
        {"write, no reason", badWrite, 0, EIO},
        {"write takes nothing", stalled, 0, EIO},
        {"read", badRead, EIO, EIO},
        {"sync", badSync, EIO, EIO},
        {"rename", badRename, EXDEV, EXDEV},
    };
    // Every case runs twice: once with a new target and once with a 3-byte old target that must
    // survive whole.
    for (const bool targetExists : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (targetExists ? ", replacing" : ", new target"));
            TempDir dir;
            writeFile(dir.file("a.OVD"), std::string(200000, 'x'));
            if (targetExists)
                writeFile(dir.file("b.OVD"), "old");
            // Set before the scope opens, so the fake sees it on its first call.
            fake::g_error = c.error;
            IoResult copied;
            {
                // The braces limit the fakes to the copy itself. The checks below run with the
                // real calls.
                ScopedFileOps scoped(c.ops);
                copied = copyFile(dir.file("a.OVD"), dir.file("b.OVD"));
            }
            EXPECT_EQ(copied.error, c.expect);
            if (targetExists) {
                EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"a.OVD", "b.OVD"}));
                EXPECT_EQ(readFile(dir.file("b.OVD")), "old");
            } else {
                EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"a.OVD"});
            }
        }
    }
}

TEST(DeleteFile, RemovesAFileAndTellsMissingFromRefused)
{
    TempDir dir;
    writeFile(dir.file("a.OVD"), "alpha");
    EXPECT_TRUE(deleteFile(dir.file("a.OVD")));
    EXPECT_FALSE(fileExists(dir.file("a.OVD")));
    // Deleting again gives ENOENT, which is kept apart from a refused access.
    EXPECT_EQ(deleteFile(dir.file("a.OVD")).error, ENOENT);
}

// A refusal by the folder's permissions (EACCES) and one by the file's
// attributes or a sticky folder (EPERM) are both a refused access.
TEST(DeleteFile, ReportsARefusedAccessAndKeepsTheFile)
{
    FileOps ops = systemFileOps();
    ops.unlink = fake::failingUnlink;
    for (const int refusal : {EACCES, EPERM}) {
        SCOPED_TRACE(refusal);
        TempDir dir;
        writeFile(dir.file("a.OVD"), "alpha");
        fake::g_error = refusal;
        IoResult deleted;
        {
            ScopedFileOps scoped(ops);
            deleted = deleteFile(dir.file("a.OVD"));
        }
        // Both EACCES and EPERM from unlink are reported as EACCES.
        EXPECT_EQ(deleted.error, EACCES);
        EXPECT_EQ(readFile(dir.file("a.OVD")), "alpha");
    }
}

TEST(DeleteFile, ReportsARefusedAccessByTheSystem)
{
    TempDir dir;
    std::string refused;
    // Folder permissions do not stop root. Root therefore uses a file that the kernel itself
    // refuses to remove.
    if (::geteuid() == 0) {
        // Root may delete anything in an ordinary folder; the kernel's own
        // files still refuse.
        refused = "/proc/version";
    } else {
        ::mkdir(dir.file("locked").c_str(), 0700);
        writeFile(dir.file("locked/a.OVD"), "alpha");
        ::chmod(dir.file("locked").c_str(), 0500);
        refused = dir.file("locked/a.OVD");
    }
    const IoResult deleted = deleteFile(refused);
    // Write permission is given back before the expectation, so it comes back even when the check
    // fails.
    if (::geteuid() != 0)
        ::chmod(dir.file("locked").c_str(), 0700);
    EXPECT_EQ(deleted.error, EACCES);
}

TEST(FileExists, IsTrueForFilesOnly)
{
    TempDir dir;
    writeFile(dir.file("a.OVD"), "");
    ::symlink("a.OVD", dir.file("link").c_str());
    EXPECT_TRUE(fileExists(dir.file("a.OVD")));
    // A link to a file counts as a file. A folder gives EISDIR, and a missing name gives ENOENT.
    EXPECT_TRUE(fileExists(dir.file("link")));
    EXPECT_EQ(fileExists(dir.path()).error, EISDIR);
    EXPECT_EQ(fileExists(dir.file("missing")).error, ENOENT);
}

TEST(CurrentFolder, FollowsSetCurrentFolderAndKeepsItOnFailure)
{
    TempDir dir;
    std::string before;
    // The starting folder is saved and restored at the end, so later tests in the same process do
    // not run inside a removed folder.
    ASSERT_TRUE(currentFolder(before));
    ASSERT_TRUE(setCurrentFolder(dir.path()));
    char resolved[PATH_MAX];
    // The expected value is resolved with realpath, because currentFolder must equal the resolved
    // form even when the temporary path goes through links.
    ASSERT_NE(::realpath(dir.path().c_str(), resolved), nullptr);
    std::string now;
    EXPECT_TRUE(currentFolder(now));
    EXPECT_EQ(now, resolved);
    // A failed change must leave the current folder where it was.
    EXPECT_EQ(setCurrentFolder(dir.file("missing")).error, ENOENT);
    EXPECT_TRUE(currentFolder(now));
    EXPECT_EQ(now, resolved);
    ASSERT_TRUE(setCurrentFolder(before));
}

TEST(IdentifyFile, ChangesWithEveryRewriteAndReportsAMissingFile)
{
    TempDir dir;
    writeFile(dir.file("a.OVD"), "alpha");
    FileIdentity first;
    FileIdentity again;
    ASSERT_TRUE(identifyFile(dir.file("a.OVD"), first));
    ASSERT_TRUE(identifyFile(dir.file("a.OVD"), again));
    EXPECT_EQ(first, again);

    // The same bytes written again are still a later write.
    ASSERT_TRUE(writeFileAtomically(dir.file("a.OVD"), "alpha", 5));
    FileIdentity rewritten;
    ASSERT_TRUE(identifyFile(dir.file("a.OVD"), rewritten));
    EXPECT_NE(rewritten, first);

    FileIdentity missing;
    EXPECT_EQ(identifyFile(dir.file("missing"), missing).error, ENOENT);
}

TEST(WriteFileAtomically, UnsyncedSkipsOnlyTheSync)
{
    FileOps ops = systemFileOps();
    ops.fsync = fake::failingFsync;
    fake::g_error = EIO;
    TempDir dir;
    writeFile(dir.file("a.OVD"), "old");
    ScopedFileOps scoped(ops);
    // With fsync failing, the synced write gives EIO and keeps the old content.
    EXPECT_EQ(writeFileAtomically(dir.file("a.OVD"), "new", 3).error, EIO);
    EXPECT_EQ(readFile(dir.file("a.OVD")), "old");
    ASSERT_TRUE(writeFileAtomically(dir.file("a.OVD"), "new", 3, Durability::Unsynced));
    EXPECT_EQ(readFile(dir.file("a.OVD")), "new");
    // The listing also shows that the failed first attempt left no temporary file.
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"a.OVD"});
}

TEST(WriteFileAtomically, UnsyncedStillChecksTheWriteAndTheRename)
{
    FileOps badWrite = systemFileOps();
    badWrite.write = fake::failingWrite;
    FileOps badRename = systemFileOps();
    badRename.rename = fake::failingRename;
    // Both ops fail with ENOSPC. Unsynced must still report the failure and keep the old file.
    for (const FileOps& ops : {badWrite, badRename}) {
        TempDir dir;
        writeFile(dir.file("a.OVD"), "old");
        fake::g_error = ENOSPC;
        ScopedFileOps scoped(ops);
        EXPECT_EQ(writeFileAtomically(dir.file("a.OVD"), "new", 3, Durability::Unsynced).error, ENOSPC);
        EXPECT_EQ(readFile(dir.file("a.OVD")), "old");
        EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"a.OVD"});
    }
}

TEST(ReadSome, GoesOnAfterInterruptionsAndShortReads)
{
    TempDir dir;
    const std::string content = "a text longer than one short read";
    writeFile(dir.file("a.txt"), content);
    FileOps ops = systemFileOps();
    // The 33-byte content needs at least 11 successful reads of 3 bytes, each one after an EINTR.
    // Both the short reads and the retries must be handled for the text to come back whole.
    ops.read = fake::choppyRead;
    ScopedFileOps scoped(ops);
    std::string read;
    ASSERT_TRUE(readWholeFile(dir.file("a.txt"), read));
    EXPECT_EQ(read, content);
}

// A file without a size (a FIFO, a device) is read in growing steps up to
// the limit, the default limit (none) included: the step never wraps around
// to a read of SIZE_MAX bytes. (What is written to a refused FIFO fits in
// the pipe's buffer, so the writer never waits for a reader that stopped.)
TEST(ReadWholeFile, ReadsAFileWithoutASizeUpToTheLimit)
{
    struct Case {
        std::size_t bytes;
        std::size_t limit;
        int error; // 0: read whole
    };
    // 11 bytes against a limit of 10, and 5000 against 4096, must give EFBIG. With a limit of 0,
    // an empty FIFO is read and a 1-byte one is refused. The SIZE_MAX cases check that the growing
    // step never wraps around.
    const Case cases[] = {
        {0, SIZE_MAX, 0},    {1, SIZE_MAX, 0}, {100000, SIZE_MAX, 0}, {10, 10, 0}, {11, 10, EFBIG},
        {5000, 4096, EFBIG}, {0, 0, 0},        {1, 0, EFBIG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes << " bytes, limit " << c.limit);
        TempDir dir;
        const std::string fifo = dir.file("fifo");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const std::string content(c.bytes, 'x');
        // Opening the FIFO for writing blocks until the reader opens it. If the open fails, the
        // thread just returns.
        std::thread writer([&] {
            const int fd = ::open(fifo.c_str(), O_WRONLY);
            if (fd < 0)
                return;
            std::size_t done = 0;
            while (done < content.size()) {
                const ssize_t wrote = ::write(fd, content.data() + done, content.size() - done);
                // The writer stops on an error, or when a write makes no progress, so it cannot
                // loop forever.
                if (wrote <= 0)
                    break;
                done += static_cast<std::size_t>(wrote);
            }
            ::close(fd);
        });
        std::string read;
        const IoResult result = readWholeFile(fifo, read, c.limit);
        // The writer is joined before the checks, so it has finished with content and fifo.
        writer.join();
        EXPECT_EQ(result.error, c.error);
        if (c.error == 0) {
            EXPECT_EQ(read, content);
        } else {
            // A refused read must not leave a partial result in the string.
            EXPECT_TRUE(read.empty());
        }
    }
}

TEST(InputFile, ReportsAFolderAMissingFileAndAFailedRead)
{
    TempDir dir;
    InputFile file;
    // A folder gives EISDIR and leaves the file closed.
    EXPECT_EQ(file.open(dir.path()).error, EISDIR);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.open(dir.file("missing")).error, ENOENT);

    writeFile(dir.file("a.txt"), "alpha");
    ASSERT_TRUE(file.open(dir.file("a.txt")));
    char buffer[16];
    std::size_t got = 0;
    {
        FileOps ops = systemFileOps();
        ops.read = fake::failingRead;
        fake::g_error = EIO;
        ScopedFileOps scoped(ops);
        EXPECT_EQ(file.read(buffer, sizeof buffer, got).error, EIO);
        // A failed read must report 0 bytes.
        EXPECT_EQ(got, 0u);
    }
    // With the fake gone, the read starts from the beginning of the file: the failed read used up
    // nothing.
    ASSERT_TRUE(file.read(buffer, sizeof buffer, got));
    EXPECT_EQ(std::string(buffer, got), "alpha");
    // End of file is a success with 0 bytes.
    ASSERT_TRUE(file.read(buffer, sizeof buffer, got));
    EXPECT_EQ(got, 0u);
}

} // namespace
} // namespace lexido
