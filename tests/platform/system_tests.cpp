// File services of the platform layer: copy, rename without replacing,
// delete with its error classes, the current folder, and error texts.

#include "platform/system.h"
#include "platform/system_detail.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lexido::platform {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// errorText gives the C library's text for a known code, including "Success" for 0; for a code the
// library does not know it gives an empty string, not a generic unknown-error text.
TEST(ErrorText, IsTheSystemsTextAndEmptyForUnknownCodes)
{
    EXPECT_EQ(errorText(ENOENT), "No such file or directory");
    EXPECT_EQ(errorText(0), "Success");
    EXPECT_EQ(errorText(4242), "");
}

TEST(RenameNoReplace, MovesTheFileWhenTheTargetIsFree)
{
    TempDir dir;
    writeFile(dir.file("a.OVD"), "alpha");
    ASSERT_TRUE(renameNoReplace(dir.file("a.OVD"), dir.file("b.OVD")));
    EXPECT_FALSE(fileExists(dir.file("a.OVD")));
    EXPECT_EQ(readFile(dir.file("b.OVD")), "alpha");
}

TEST(RenameNoReplace, NeverReplacesAnExistingTarget)
{
    TempDir dir;
    writeFile(dir.file("a.OVD"), "alpha");
    writeFile(dir.file("b.OVD"), "beta");
    // Clearing the code first means EEXIST can only come from this failed rename, not from an
    // earlier call.
    setLastError(0);
    EXPECT_FALSE(renameNoReplace(dir.file("a.OVD"), dir.file("b.OVD")));
    EXPECT_EQ(lastError(), EEXIST);
    EXPECT_EQ(readFile(dir.file("a.OVD")), "alpha");
    EXPECT_EQ(readFile(dir.file("b.OVD")), "beta");
}

TEST(RenameNoReplace, NeverReplacesWhereTheFilesystemRefusesTheFlag)
{
    TempDir dir;
    writeFile(dir.file("a.OVD"), "alpha");
    writeFile(dir.file("b.OVD"), "beta");
    // This is the path taken where the filesystem refuses the no-replace flag, called directly so
    // it runs on any filesystem. It must refuse an occupied target with EEXIST and leave both
    // files, then move the file once the target name is free.
    EXPECT_FALSE(detail::renameNoReplaceWithoutFlag(dir.file("a.OVD"), dir.file("b.OVD")));
    EXPECT_EQ(lastError(), EEXIST);
    EXPECT_EQ(readFile(dir.file("a.OVD")), "alpha");
    EXPECT_EQ(readFile(dir.file("b.OVD")), "beta");
    ASSERT_TRUE(detail::renameNoReplaceWithoutFlag(dir.file("a.OVD"), dir.file("c.OVD")));
    EXPECT_FALSE(fileExists(dir.file("a.OVD")));
    EXPECT_EQ(readFile(dir.file("c.OVD")), "alpha");
}

TEST(RenameNoReplace, ReportsAMissingSource)
{
    TempDir dir;
    EXPECT_FALSE(renameNoReplace(dir.file("missing"), dir.file("b.OVD")));
    EXPECT_EQ(lastError(), ENOENT);
}

TEST(CopyFile, CopiesAndReplacesTheTarget)
{
    TempDir dir;
    // Six bytes with a zero inside show the copy is byte-exact. The longer old target shows it is
    // replaced as a whole, with no old tail left after the new content.
    writeFile(dir.file("a.OVD"), std::string("al\0pha", 6));
    writeFile(dir.file("b.OVD"), "a much longer old content");
    ASSERT_TRUE(copyFile(dir.file("a.OVD"), dir.file("b.OVD")));
    EXPECT_EQ(readFile(dir.file("b.OVD")), std::string("al\0pha", 6));
    EXPECT_EQ(readFile(dir.file("a.OVD")), std::string("al\0pha", 6));
}

TEST(CopyFile, FailsWithTheSystemsCodeAndKeepsAFileCopiedOntoItself)
{
    TempDir dir;
    EXPECT_FALSE(copyFile(dir.file("missing"), dir.file("b.OVD")));
    EXPECT_EQ(lastError(), ENOENT);
    EXPECT_FALSE(fileExists(dir.file("b.OVD")));

    writeFile(dir.file("a.OVD"), "alpha");
    // Copying a file onto itself must fail, and the content must stay: emptying the target before
    // reading would also empty the source.
    EXPECT_FALSE(copyFile(dir.file("a.OVD"), dir.file("a.OVD")));
    EXPECT_EQ(readFile(dir.file("a.OVD")), "alpha");
}

TEST(DeleteFile, RemovesAFileAndTellsMissingFromRefused)
{
    TempDir dir;
    writeFile(dir.file("a.OVD"), "alpha");
    // deleteFile returns 0 on success and the system's code otherwise, the same code that
    // lastError then reports. Deleting the same file again yields ENOENT, told apart from EACCES
    // in the next test.
    EXPECT_EQ(deleteFile(dir.file("a.OVD")), 0);
    EXPECT_FALSE(fileExists(dir.file("a.OVD")));
    EXPECT_EQ(deleteFile(dir.file("a.OVD")), ENOENT);
    EXPECT_EQ(lastError(), ENOENT);
}

TEST(DeleteFile, ReportsARefusedAccess)
{
    TempDir dir;
    std::string refused;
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
    const int error = deleteFile(refused);
    // Permission is restored right after the call so that the temporary folder can be removed
    // afterwards.
    if (::geteuid() != 0)
        ::chmod(dir.file("locked").c_str(), 0700);
    EXPECT_EQ(error, EACCES);
    EXPECT_EQ(lastError(), EACCES);
}

TEST(FileExists, IsTrueForFilesOnly)
{
    TempDir dir;
    writeFile(dir.file("a.OVD"), "");
    EXPECT_TRUE(fileExists(dir.file("a.OVD")));
    // A folder exists but is not a file, so the answer is false.
    EXPECT_FALSE(fileExists(dir.path()));
    EXPECT_FALSE(fileExists(dir.file("missing")));
}

TEST(CurrentFolder, FollowsSetCurrentFolderAndKeepsItOnFailure)
{
    TempDir dir;
    const std::string before = currentFolder();
    ASSERT_TRUE(setCurrentFolder(dir.path()));
    // The temporary path may pass through links, while the current folder is reported resolved, so
    // both sides are compared after realpath.
    char resolved[4096];
    ASSERT_NE(::realpath(dir.path().c_str(), resolved), nullptr);
    EXPECT_EQ(currentFolder(), resolved);
    // A failed change reports ENOENT and leaves the current folder where it was.
    EXPECT_FALSE(setCurrentFolder(dir.file("missing")));
    EXPECT_EQ(lastError(), ENOENT);
    EXPECT_EQ(currentFolder(), resolved);
    // Going back keeps later tests in this process from running inside a removed folder.
    ASSERT_TRUE(setCurrentFolder(before));
}

} // namespace
} // namespace lexido::platform
