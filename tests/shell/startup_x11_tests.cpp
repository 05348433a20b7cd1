// The program started as its users start it, on an X server: one running
// instance per user, a second start bringing the first to the front.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QWidget>

#include <chrono>
#include <thread>

#include "platform/windows.h"
#include "tests/eventually.h"

namespace lexido::test {
namespace {

// Main windows are found by this exact title.
const QString kMainTitle = QStringLiteral("Orvel Dictionary Manager 1.9 r1");

class Startup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests need a real X server, so any other platform skips them.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display (QT_QPA_PLATFORM=xcb)";
        ASSERT_TRUE(m_runtime.isValid());
        // A lock folder of our own, so that no other run of the program on
        // this machine counts as the first instance.
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        // The started programs also run on X, whatever the test environment says.
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }

    void TearDown() override
    {
        // Any instance still running is killed, and the test waits up to ten seconds for each to
        // end.
        for (auto& process : m_processes) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(10000);
            }
        }
    }

    QProcess& start(const QStringList& arguments = {})
    {
        // The fixture keeps each process so TearDown can reach it; the returned reference stays
        // valid because the vector holds only pointers.
        m_processes.push_back(std::make_unique<QProcess>());
        QProcess& process = *m_processes.back();
        process.setProcessEnvironment(m_environment);
        // The child's error output goes to the test's own error output.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(LEXIDO_EXECUTABLE), arguments);
        // The result is not checked; a start that fails shows up in the window checks that follow.
        process.waitForStarted(10000);
        return process;
    }

    int mainWindowCount()
    {
        int count = 0;
        platform::WindowSystem& windows = platform::windowSystem();
        // Counts every top-level window on the display with the main title, whichever process owns
        // it.
        for (const platform::WindowId window : windows.topLevelWindows())
            if (windows.windowTitle(window) == kMainTitle)
                ++count;
        return count;
    }

    // Gives 0 when no such window exists.
    platform::WindowId mainWindow() { return platform::windowSystem().findWindow(kMainTitle); }

    QTemporaryDir m_runtime;
    QProcessEnvironment m_environment;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

TEST_F(Startup, ASecondStartEndsWithCodeZeroAndBringsTheFirstToTheFront)
{
    QProcess& first = start();
    ASSERT_TRUE(eventually([&] { return mainWindow() != 0; })) << "the first instance shows its main window";

    // Another window takes the focus first, so the later focus check can only pass if the second
    // start moved it.
    QWidget other;
    other.setWindowTitle(QStringLiteral("Another program"));
    other.setGeometry(50, 50, 800, 600);
    other.show();
    other.activateWindow();
    platform::WindowSystem& windows = platform::windowSystem();
    ASSERT_TRUE(eventually([&] { return windows.windowTitle(windows.focusedWindow()) == "Another program"; }));

    // The second start is given a file name as well.
    QProcess& second = start({QStringLiteral("Sample.OVD")});
    // The second instance must end by itself within thirty seconds.
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    EXPECT_TRUE(eventually([&] { return windows.windowTitle(windows.focusedWindow()) == kMainTitle; }))
        << "the first instance's main window comes to the front";
    // Exactly one main window means the second instance showed none of its own.
    EXPECT_EQ(mainWindowCount(), 1) << "the second start shows no window";
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(Startup, AStartAfterTheFirstWasKilledRunsAsTheFirst)
{
    QProcess& first = start();
    ASSERT_TRUE(eventually([&] { return mainWindow() != 0; }));
    first.kill(); // SIGKILL: nothing is cleaned up
    ASSERT_TRUE(first.waitForFinished(10000));
    // The window must be gone before the next start, so that start cannot find the killed
    // instance's window.
    ASSERT_TRUE(eventually([&] { return mainWindow() == 0; }));

    // The killed instance left behind whatever it held, and that must not make this start count as
    // a second one.
    QProcess& next = start();
    EXPECT_TRUE(eventually([&] { return mainWindow() != 0; })) << "it shows its own main window";
    EXPECT_EQ(next.state(), QProcess::Running);
}

} // namespace
} // namespace lexido::test
