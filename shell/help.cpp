// Help: the program has no help of its own. The Help button brings the host
// editor forward, starting it from the dictionary folder when it is not
// running, and types the keys that open the host's help through its menu bar.

#include <QEventLoop>
#include <QScopeGuard>
#include <QTimer>

#include <chrono>
#include <string>
#include <utility>

#include "base/fileio.h"
#include "helpers/busy.h"
#include "helpers/launcher.h"
#include "platform/dialogs.h"
#include "platform/launch.h"
#include "platform/windows.h"
#include "shell/form1.h"
#include "shell/globals.h"

namespace lexido {
namespace {

using platform::WindowId;
using platform::WindowSystem;

// The host editor: the title of its main window (whole, case ignored), its
// executable in the dictionary folder, and the name it is started by (the
// launcher finds the ".exe" file beside it).
const QString kHostTitle = QStringLiteral("Orvel32");
const std::string kHostExecutable = "Orvel32.exe";
const std::string kHostLaunchName = "Orvel32";
constexpr int kShowNormal = 1;
// When the host's window could not be given the keyboard focus: some
// desktops let no program bring another's window forward.
const QString kNotInFront = QStringLiteral("Orvel32 could not be brought to the front");

// How long a host just started is given to show its window, and how often
// it is looked for meanwhile. A Windows host started through Wine is given
// longer: its first start in a new Wine prefix takes 10 s and more while
// Wine sets the prefix up (about 1.5 s later on, a quarter of a second with
// Wine's server running).
constexpr int kHostWaitMs = 10000;
constexpr int kWineHostWaitMs = 30000;
constexpr int kSearchIntervalMs = 50;

// How long a window manager is given to carry out a request to activate the
// host, and then the host to take the focus that was given to it directly.
constexpr int kFocusWaitMs = 2000;

// After the host is brought forward it is given time to settle before the
// first key, and each later key follows a pause.
constexpr int kSettleMs = 1000;
constexpr int kKeyPauseMs = 200;

struct KeyEvent {
    unsigned key;
    bool up;
};

struct KeyStep {
    int pauseBeforeMs;
    KeyEvent events[4];
    int eventCount;
};

// Alt+F opens the host's first menu, two Lefts go to its fourth menu, three
// Downs to that menu's fourth entry, Enter runs it. In the first step Alt is
// released before F.
constexpr KeyStep kHelpKeys[] = {
    {0, {{platform::VK_MENU, false}, {'F', false}, {platform::VK_MENU, true}, {'F', true}}, 4},
    {kKeyPauseMs, {{platform::VK_LEFT, false}, {platform::VK_LEFT, true}}, 2},
    {kKeyPauseMs, {{platform::VK_LEFT, false}, {platform::VK_LEFT, true}}, 2},
    {kKeyPauseMs, {{platform::VK_DOWN, false}, {platform::VK_DOWN, true}}, 2},
    {kKeyPauseMs, {{platform::VK_DOWN, false}, {platform::VK_DOWN, true}}, 2},
    {kKeyPauseMs, {{platform::VK_DOWN, false}, {platform::VK_DOWN, true}}, 2},
    {kKeyPauseMs, {{platform::VK_RETURN, false}, {platform::VK_RETURN, true}}, 2},
};

HelpSeams& seams()
{
    static HelpSeams installed;
    return installed;
}

void sleepFor(int milliseconds)
{
    if (seams().sleep)
        seams().sleep(milliseconds);
    else
        platform::sleepMilliseconds(milliseconds);
}

void letMessagesThroughFor(int milliseconds)
{
    if (seams().handleMessagesFor) {
        seams().handleMessagesFor(milliseconds);
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool startHost(const std::string& file, const std::string& parameters, const std::string& directory, int showCommand,
               platform::StartedProgram& started)
{
    if (seams().execute)
        return seams().execute(file, parameters, directory, showCommand, started);
    return FileExecute(file, parameters, directory, showCommand, &started);
}

// Lets window messages through until `done` holds or `boundMs` have passed,
// counting both the pauses and the clock: a test's pauses take no time, and a
// nested handler may hold a pause up for long.
template <typename Done>
bool waitUntil(int boundMs, Done done)
{
    const auto start = std::chrono::steady_clock::now();
    const auto bound = std::chrono::milliseconds(boundMs);
    for (int waited = 0; waited < boundMs && std::chrono::steady_clock::now() - start < bound;
         waited += kSearchIntervalMs) {
        letMessagesThroughFor(kSearchIntervalMs);
        if (done())
            return true;
    }
    return false;
}

// Waits under the hourglass, letting window messages through, until the
// window of a host just started is there and shown, or until the wait's
// bound is reached. A window may be found before it is shown (or, under a
// window manager, framed), and only then can it take the focus. Wine runs a
// Windows program in the process it was started as, so when that process has
// ended without a window (a 32-bit program where Wine can run 64-bit ones
// only, say) there is nothing more to wait for. Returns the window found, 0
// when there is none; `shown` tells whether it could be given the focus.
WindowId waitForStartedHost(WindowSystem& windows, const platform::StartedProgram& started, bool& shown)
{
    const HourglassCursor hourglass;
    shown = false;
    WindowId host = 0;
    waitUntil(started.throughWine ? kWineHostWaitMs : kHostWaitMs, [&] {
        host = windows.findWindow(kHostTitle);
        if (host) {
            windows.raiseWindow(host);
            shown = windows.setForegroundWindow(host);
            return shown;
        }
        return started.throughWine && started.ended && started.ended();
    });
    return host;
}

// Brings the host in front with the keyboard focus in it, and tells whether
// the focus is there. A window manager is asked first; it may take its time,
// or ignore the request (as some do with requests from other programs): then
// the host is raised and given the focus directly, as without a window
// manager. `asked` tells whether the manager has been asked already.
bool bringHostToFront(WindowSystem& windows, WindowId host, bool asked)
{
    const auto focused = [&] { return windows.hasFocusIn(host); };
    if (!asked) {
        windows.raiseWindow(host);
        windows.setForegroundWindow(host);
    }
    if (focused() || waitUntil(kFocusWaitMs, focused))
        return true;
    windows.raiseWindow(host);
    if (!windows.focusWindow(host))
        return false;
    return focused() || waitUntil(kFocusWaitMs, focused);
}

// Types the help keys into the host. The keys go to whatever window has the
// focus: when that is no longer the host or a window inside it (the user
// went to another window), the rest is not sent. False when the focus was
// not in the host even for the first key: a window manager may take back a
// focus given without it (Weston's does, at once).
bool typeHelpKeys(WindowSystem& windows, WindowId host)
{
    bool first = true;
    for (const KeyStep& step : kHelpKeys) {
        if (step.pauseBeforeMs > 0)
            sleepFor(step.pauseBeforeMs);
        if (!windows.hasFocusIn(host))
            return !first;
        first = false;
        for (int i = 0; i < step.eventCount; ++i)
            windows.sendKey(step.events[i].key, step.events[i].up);
    }
    return true;
}

} // namespace

void setHelpSeamsForTesting(HelpSeams installed)
{
    seams() = std::move(installed);
}

void TForm1::HelpBtnClick()
{
    // The wait below lets window messages through, and with them another
    // click on Help: that one would start a second host or type the keys
    // twice, so it is dropped.
    if (m_helpBusy)
        return;
    m_helpBusy = true;
    const auto done = qScopeGuard([this] { m_helpBusy = false; });

    WindowSystem& windows = platform::windowSystem();
    // Other programs' windows can be found, raised and typed into only
    // through an X display (on a Wayland desktop, through its X server).
    if (!windows.hasDisplay()) {
        platform::ShowMessage(QStringLiteral("Help needs an X11 display to bring Orvel32 to the front, and there is "
                                             "none: start Lexido in an X11 session, or in a Wayland session with "
                                             "Xwayland (DISPLAY set)."));
        return;
    }
    WindowId host = windows.findWindow(kHostTitle);
    bool asked = false;
    if (!host && fileExists(DictionaryFolder + kHostExecutable)) {
        // A refused start has been explained by the launcher's own box, and
        // there is no window to wait for.
        platform::StartedProgram started;
        if (!startHost(DictionaryFolder + kHostLaunchName, std::string(), std::string(), kShowNormal, started))
            return;
        host = waitForStartedHost(windows, started, asked);
    }
    if (!host) {
        QString text = QStringLiteral("Orvel32 not found");
        if (!fileExists(DictionaryFolder + kHostExecutable))
            text += QStringLiteral("\nThe host editor's folder can be chosen with \"Choose dictionary folder...\" "
                                   "in the menu of the dictionary list.");
        platform::ShowMessage(text);
        return;
    }
    // Keys typed while the focus is elsewhere would reach another program.
    bool inFront = false;
    {
        const HourglassCursor hourglass;
        inFront = bringHostToFront(windows, host, asked);
    }
    if (inFront) {
        passMessages();
        sleepFor(kSettleMs);
        // Another window may take the focus back meanwhile (a window manager
        // finishing an earlier request, or one that takes back a focus given
        // without it): the host is given the focus once more, directly.
        if (!windows.hasFocusIn(host)) {
            windows.raiseWindow(host);
            inFront = windows.focusWindow(host);
            if (inFront) {
                passMessages();
                sleepFor(kSettleMs);
            }
        }
        inFront = inFront && typeHelpKeys(windows, host);
    }
    if (!inFront)
        platform::ShowMessage(kNotInFront);
}

} // namespace lexido
