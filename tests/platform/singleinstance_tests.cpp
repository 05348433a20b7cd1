// The single-instance guard between processes: held, seen by a second one,
// gone with its holder however it ends, and never passed to a started child.

#include "platform/singleinstance.h"

#include "helperprocess.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace lexido::platform {
namespace {

using test::HelperProcess;

constexpr int gotLock = 0;
constexpr int lockTaken = 1;

// A lock name of this test run alone, so that a running program is not
// disturbed; its file is removed afterwards.
class SingleInstance : public ::testing::Test {
protected:
    void TearDown() override { ::unlink(SingleInstanceGuard(m_name).path().c_str()); }
    QString name() const { return QString::fromStdString(m_name); }
    int probe() const { return HelperProcess::run({QStringLiteral("lock-probe"), name()}); }

    std::string m_name = "LexidoTest-" + std::to_string(::getpid()) + "-" +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name();
};

TEST_F(SingleInstance, IsSeenByASecondProcessWhileHeld)
{
    SingleInstanceGuard guard(m_name);
    ASSERT_TRUE(guard.acquire());
    ASSERT_TRUE(guard.held());
    EXPECT_EQ(probe(), lockTaken);
    guard.release();
    EXPECT_FALSE(guard.held());
    EXPECT_EQ(probe(), gotLock);
}

TEST_F(SingleInstance, IsRefusedWhileAnotherProcessHoldsIt)
{
    HelperProcess holder({QStringLiteral("lock-hold"), name()});
    ASSERT_EQ(holder.readLine(), QStringLiteral("held"));
    SingleInstanceGuard guard(m_name);
    EXPECT_FALSE(guard.acquire());
    EXPECT_FALSE(guard.held());
}

TEST_F(SingleInstance, GoesWithAHolderThatIsKilled)
{
    HelperProcess holder({QStringLiteral("lock-hold"), name()});
    ASSERT_EQ(holder.readLine(), QStringLiteral("held"));
    EXPECT_EQ(probe(), lockTaken);
    holder.kill(); // SIGKILL: no chance to release anything
    SingleInstanceGuard guard(m_name);
    EXPECT_TRUE(guard.acquire());
    EXPECT_TRUE(guard.held());
}

TEST_F(SingleInstance, IsNotInheritedByAStartedProgram)
{
    HelperProcess holder({QStringLiteral("lock-hold-spawn"), name()});
    const QString line = holder.readLine();
    ASSERT_TRUE(line.startsWith(QStringLiteral("held "))) << line.toStdString();
    const pid_t child = line.mid(5).toInt();
    ASSERT_GT(child, 0);
    holder.kill();
    // The child still runs; had it inherited the lock file, the lock would
    // still be held.
    EXPECT_EQ(::kill(child, 0), 0);
    EXPECT_EQ(probe(), gotLock);
    ::kill(child, SIGKILL);
}

TEST_F(SingleInstance, KeepsItsFileInTheUsersRuntimeFolderPrivately)
{
    test::TempDir runtime;
    const char* previous = std::getenv("XDG_RUNTIME_DIR");
    const std::string kept = previous ? previous : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    {
        SingleInstanceGuard guard(m_name);
        EXPECT_EQ(guard.path(), runtime.path() + "/" + m_name + ".lock");
        ASSERT_TRUE(guard.acquire());
        ASSERT_TRUE(guard.held());
        struct stat info {};
        ASSERT_EQ(::stat(guard.path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(info.st_uid, ::getuid());
    }
    ::unsetenv("XDG_RUNTIME_DIR");
    const std::string fallback = SingleInstanceGuard(m_name).path();
    if (previous)
        ::setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
    EXPECT_NE(fallback.find(m_name + "-" + std::to_string(::getuid())), std::string::npos);
}

TEST_F(SingleInstance, DoesNotFollowALinkPlantedAtItsPlace)
{
    test::TempDir runtime;
    const char* previous = std::getenv("XDG_RUNTIME_DIR");
    const std::string kept = previous ? previous : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    test::writeFile(runtime.file("victim"), "keep me");
    SingleInstanceGuard guard(m_name);
    ASSERT_EQ(::symlink(runtime.file("victim").c_str(), guard.path().c_str()), 0);
    // No lock can be made: the program runs as the first instance.
    EXPECT_TRUE(guard.acquire());
    EXPECT_FALSE(guard.held());
    EXPECT_EQ(test::readFile(runtime.file("victim")), "keep me");
    if (previous)
        ::setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

} // namespace
} // namespace lexido::platform
