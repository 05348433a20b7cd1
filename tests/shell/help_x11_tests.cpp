// Help end to end on an X server: Lexido, started from a folder that holds
// the stand-in host editor, starts the host when Help is clicked, brings it
// to the front and opens its help with the typed keys; a second click finds
// the running host and opens the help again without starting another. The
// same again with the Windows build of the stand-in, started through Wine,
// printing how long Help takes to show the help.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows.h"
#include "tests/eventually.h"

namespace lexido::test {
namespace {

using platform::WindowId;

const QString kMainTitle = QStringLiteral("Orvel Dictionary Manager 1.9 r1");
const QString kHostTitle = QStringLiteral("Orvel32");
// The centre of the main window's Help button, in the window's coordinates.
constexpr int kHelpButtonX = 260 + 83 / 2;
constexpr int kHelpButtonY = 226 + 25 / 2;

// Errors on the test's own connection (a window that went away while it was
// looked at) are noted, never fatal; others go to the handler before.
Display* g_display = nullptr;
XErrorHandler g_previousHandler = nullptr;
int g_xError = 0;

// In a Wayland session (Weston with Xwayland) the display whose input feeds
// the compositor, where the test moves the pointer as a user does; empty on
// a plain X server.
QByteArray seatDisplay()
{
    return qgetenv("LEXIDO_TEST_SEAT_DISPLAY");
}

int onXError(Display* display, XErrorEvent* event)
{
    if (display == g_display) {
        g_xError = event->error_code;
        return 0;
    }
    return g_previousHandler ? g_previousHandler(display, event) : 0;
}

class HelpEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display (QT_QPA_PLATFORM=xcb)";
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(m_runtime.isValid());
        m_display = XOpenDisplay(nullptr);
        ASSERT_NE(m_display, nullptr);
        g_display = m_display;
        g_previousHandler = XSetErrorHandler(onXError);

        // Lexido, the host and a dictionary in a folder of their own.
        const QDir folder(m_folder.path());
        m_lexidoPath = folder.filePath(QStringLiteral("Lexido"));
        m_hostPath = folder.filePath(QStringLiteral("Orvel32.exe"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(LEXIDO_EXECUTABLE), m_lexidoPath));
        ASSERT_TRUE(QFile::copy(hostToCopy(), m_hostPath));
        // Files copied from a Windows disk usually carry the execute bit.
        ASSERT_TRUE(QFile::setPermissions(m_hostPath, QFile::permissions(m_hostPath) | QFile::ExeOwner));
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(LEXIDO_SAMPLE_DICTIONARY), folder.filePath(QStringLiteral("Sample.OVD"))));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (seatDisplay().isEmpty()) {
            // A lock folder of our own, so that no other run of the program
            // on this machine counts as the first instance.
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        } else {
            // A Wayland session's own runtime folder (a new one for each
            // session), where the toolkit finds the compositor: left to
            // choose its platform, Lexido is to choose X11 itself.
            environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        }
        m_lexido.setProcessEnvironment(environment);
        m_lexido.setWorkingDirectory(m_folder.path());
        m_lexido.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }

    // The stand-in host editor that Help is to find beside Lexido.
    virtual QString hostToCopy() const { return QStringLiteral(ORVEL32_EXECUTABLE); }

    void TearDown() override
    {
        // The host runs detached from Lexido: end it by its process id, while
        // Lexido, which collects it, still runs.
        for (const pid_t pid : hostProcesses())
            ::kill(pid, SIGKILL);
        eventually([&] { return hostProcesses().empty(); });
        if (m_lexido.state() != QProcess::NotRunning) {
            m_lexido.kill();
            m_lexido.waitForFinished(10000);
        }
        if (m_display) {
            XCloseDisplay(m_display);
            g_display = nullptr;
        }
    }

    // The running processes of the host copied into the folder: the program
    // itself, or Wine running it (under the host's name).
    std::vector<pid_t> hostProcesses() const
    {
        std::vector<pid_t> found;
        if (m_hostPath.isEmpty()) // skipped before the host was copied
            return found;
        const std::filesystem::path host = m_hostPath.toStdString();
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
            const std::string name = entry.path().filename().string();
            if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            std::error_code unreadable;
            const std::filesystem::path executable = std::filesystem::read_symlink(entry.path() / "exe", unreadable);
            QFile commandLine(QString::fromStdString((entry.path() / "cmdline").string()));
            const QByteArray runsAs =
                commandLine.open(QIODevice::ReadOnly) ? commandLine.readAll().split('\0').value(0) : QByteArray();
            if ((!unreadable && executable == host) || runsAs == m_hostPath.toUtf8())
                found.push_back(static_cast<pid_t>(std::stol(name)));
        }
        return found;
    }

    bool viewable(WindowId window)
    {
        XWindowAttributes attributes{};
        XSync(m_display, False);
        g_xError = 0;
        const Status status = XGetWindowAttributes(m_display, window, &attributes);
        XSync(m_display, False);
        return status && g_xError == 0 && attributes.map_state == IsViewable;
    }

    // The first shown window titled `title`.
    WindowId shownWindow(const QString& title)
    {
        platform::WindowSystem& windows = platform::windowSystem();
        for (const WindowId window : windows.topLevelWindows()) {
            if (windows.windowTitle(window) == title && viewable(window))
                return window;
        }
        return 0;
    }

    // The host's help window, showing the guide to the dictionary manager
    // (the topic that the typed keys choose: other entries of the host's Help
    // menu show the same window with other titles).
    WindowId helpWindow() { return shownWindow(QStringLiteral("Orvel32 Help - Dictionary Manager")); }

    // Whether `upper` lies above `lower` in the window order.
    bool above(WindowId upper, WindowId lower)
    {
        const std::vector<WindowId> order = platform::windowSystem().topLevelWindows(); // topmost first
        const auto u = std::find(order.begin(), order.end(), upper);
        const auto l = std::find(order.begin(), order.end(), lower);
        return u != order.end() && l != order.end() && u < l;
    }

    // The whole scenario of both tests (defined below).
    void helpStartsTheHostThenReusesIt(std::chrono::milliseconds firstStart, const char* startedHow);

    // Brings Lexido's main window to the front and clicks its Help button
    // with the mouse, as the user does. In a Wayland session the compositor
    // alone gives the focus, and where it shows a window of an X program is
    // not where Xwayland has it: the user's keys go in through the display
    // that feeds the compositor's input, Super+Tab (Weston's window
    // switcher) until Lexido's main window is the active one, then Alt+H,
    // the Help button's access key.
    void clickHelp(WindowId mainWindow)
    {
        if (!seatDisplay().isEmpty()) {
            Display* seat = XOpenDisplay(seatDisplay().constData());
            ASSERT_NE(seat, nullptr) << "the display that feeds the compositor answers";
            const auto key = [&](KeySym symbol, bool down) {
                XTestFakeKeyEvent(seat, XKeysymToKeycode(seat, symbol), down ? True : False, CurrentTime);
                XSync(seat, False);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            };
            platform::WindowSystem& windows = platform::windowSystem();
            for (int tries = 0; tries < 8 && !windows.hasFocusIn(mainWindow); ++tries) {
                key(XK_Super_L, true);
                key(XK_Tab, true);
                key(XK_Tab, false);
                key(XK_Super_L, false);
                eventually([&] { return windows.hasFocusIn(mainWindow); }, std::chrono::milliseconds(500));
            }
            EXPECT_TRUE(windows.hasFocusIn(mainWindow)) << "Lexido's main window is the active one";
            key(XK_Alt_L, true);
            key(XK_h, true);
            key(XK_h, false);
            key(XK_Alt_L, false);
            XCloseDisplay(seat);
            return;
        }
        int x = 0;
        int y = 0;
        Window child = 0;
        platform::WindowSystem& windows = platform::windowSystem();
        ASSERT_TRUE(eventually([&] {
            windows.raiseWindow(mainWindow);
            windows.setForegroundWindow(mainWindow);
            return windows.focusedWindow() == mainWindow;
        })) << "Lexido's main window comes to the front";
        ASSERT_TRUE(XTranslateCoordinates(m_display, mainWindow, DefaultRootWindow(m_display), kHelpButtonX,
                                          kHelpButtonY, &x, &y, &child));
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XFlush(m_display);
    }

    // A message box of Lexido's (titled with the program's name).
    WindowId messageBox() { return shownWindow(QStringLiteral("Lexido")); }

    // Closes a window as its close button does.
    void closeWindow(WindowId window)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, window, False, NoEventMask, &event);
        XFlush(m_display);
    }

    QTemporaryDir m_folder;
    QTemporaryDir m_runtime;
    QString m_lexidoPath;
    QString m_hostPath;
    QProcess m_lexido;
    Display* m_display = nullptr;
};

// The same with the Windows stand-in, which Help starts through Wine. The
// test command makes the Wine prefix (WINEPREFIX) once beforehand; each run
// ends the prefix's Wine server, and with it the host, when done.
class HelpEndToEndUnderWine : public HelpEndToEnd {
protected:
    void SetUp() override
    {
        if (QString::fromUtf8(LEXIDO_WINDOWS_HOST).isEmpty())
            GTEST_SKIP() << "no Windows stand-in: the MinGW-w64 cross compiler is not installed";
        if (QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("wineserver")).isEmpty())
            GTEST_SKIP() << "Wine is not installed";
        if (qEnvironmentVariableIsEmpty("WINEPREFIX"))
            GTEST_SKIP() << "no Wine prefix made for the test (WINEPREFIX)";
        HelpEndToEnd::SetUp();
    }

    void TearDown() override
    {
        if (!IsSkipped())
            QProcess::execute(QStringLiteral("wineserver"), {QStringLiteral("-k")});
        HelpEndToEnd::TearDown();
    }

    QString hostToCopy() const override { return QString::fromUtf8(LEXIDO_WINDOWS_HOST); }
};

// How long from the click on Help until the host's help window is shown.
double secondsUntilHelpShows(const std::chrono::steady_clock::time_point clicked)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - clicked).count();
}

// Lexido starts without the host running. Help starts the host (within
// `firstStart`), brings it to the front and opens its help; with the help
// closed, Help again uses the running host. The time from each click until
// the help shows is printed.
void HelpEndToEnd::helpStartsTheHostThenReusesIt(std::chrono::milliseconds firstStart, const char* startedHow)
{
    m_lexido.start(m_lexidoPath, {});
    ASSERT_TRUE(m_lexido.waitForStarted(10000));
    WindowId mainWindow = 0;
    ASSERT_TRUE(eventually([&] { return (mainWindow = shownWindow(kMainTitle)) != 0; }))
        << "Lexido shows its main window";
    ASSERT_TRUE(hostProcesses().empty());
    ASSERT_EQ(helpWindow(), 0u);
    // A compositor places a new window, then activates it.
    if (!seatDisplay().isEmpty()) {
        ASSERT_TRUE(eventually([&] { return platform::windowSystem().hasFocusIn(mainWindow); }))
            << "the compositor activates Lexido's main window";
    }

    clickHelp(mainWindow);
    auto clicked = std::chrono::steady_clock::now();
    ASSERT_TRUE(eventually([&] { return helpWindow() != 0; }, firstStart))
        << "the host's help opens (host processes: " << hostProcesses().size()
        << ", host window: " << shownWindow(kHostTitle) << ", message box: " << messageBox() << ")";
    std::cout << "Help to help shown, host " << startedHow << ": " << secondsUntilHelpShows(clicked) << " s\n";
    const WindowId host = shownWindow(kHostTitle);
    ASSERT_NE(host, 0u) << "the host shows its main window";
    EXPECT_EQ(hostProcesses().size(), 1u);
    EXPECT_TRUE(above(host, mainWindow)) << "the host is in front of Lexido";

    // The help window closed as its close button does, Help opens it again
    // in the running host: ten rounds where a window manager (or none)
    // lets the host come forward, one where the compositor does not.
    const int rounds = seatDisplay().isEmpty() ? 10 : 1;
    int opened = 0;
    double slowest = 0;
    for (int round = 1; round <= rounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        closeWindow(helpWindow());
        ASSERT_TRUE(eventually([&] { return helpWindow() == 0; })) << "the help window closes";
        clickHelp(mainWindow);
        clicked = std::chrono::steady_clock::now();
        EXPECT_TRUE(eventually([&] { return helpWindow() != 0 || messageBox() != 0; }))
            << "the host's help opens again, or Lexido says why not";
        const bool helpShown = helpWindow() != 0;
        slowest = std::max(slowest, secondsUntilHelpShows(clicked));
        if (seatDisplay().isEmpty()) {
            ASSERT_TRUE(helpShown) << "the host's help opens again";
            EXPECT_TRUE(above(host, mainWindow)) << "the host is in front of Lexido again";
            ++opened;
        } else {
            std::cout << (helpShown ? "Help to help shown, host running: " : "Help to its message, host running: ")
                      << secondsUntilHelpShows(clicked) << " s\n";
            // Weston gives the focus to the windows the user clicks and to
            // new ones, never at another program's request (its window
            // manager for X programs ignores _NET_ACTIVE_WINDOW and takes
            // back a focus set behind its back; Weston 10.0.1): Help says
            // so, and types nothing.
            EXPECT_FALSE(helpShown) << "no keys reach a host that the compositor keeps in the background";
            EXPECT_NE(messageBox(), 0u) << "Orvel32 could not be brought to the front";
        }
    }
    if (seatDisplay().isEmpty())
        std::cout << "Help opened the help again " << opened << " times of " << rounds
                  << " after it was closed, the slowest in " << slowest << " s\n";
    EXPECT_EQ(hostProcesses().size(), 1u) << "the host is not started a second time";
    EXPECT_EQ(m_lexido.state(), QProcess::Running);
}

TEST_F(HelpEndToEndUnderWine, HelpStartsTheWindowsHostThroughWineAndReusesIt)
{
    // Wine's first start of a program in a fresh prefix takes its time.
    ASSERT_NO_FATAL_FAILURE(helpStartsTheHostThenReusesIt(std::chrono::seconds(60), "started through Wine"));
}

TEST_F(HelpEndToEnd, HelpStartsTheHostOpensItsHelpAndReusesTheRunningHost)
{
    ASSERT_NO_FATAL_FAILURE(helpStartsTheHostThenReusesIt(std::chrono::seconds(30), "started"));
}

} // namespace
} // namespace lexido::test
