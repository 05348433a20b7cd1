// Help: finding, starting and driving the host editor, headless. The window
// system is a fake, the pauses are recorded instead of slept, and the host's
// start is either recorded or real (a small script standing for the host).

#include <QApplication>
#include <QCursor>
#include <QPushButton>

#include <chrono>
#include <functional>
#include <sys/stat.h>
#include <thread>

#include "platform/qstringprinter.h"
#include "shellfixture.h"
#include "support/windows_fake.h"

namespace lexido::test {
namespace {

using platform::ShownDialog;
using platform::WindowId;

struct Launch {
    std::string file;
    std::string parameters;
    std::string directory;
    int showCommand;
    bool operator==(const Launch&) const = default;
};

void PrintTo(const Launch& launch, std::ostream* out)
{
    *out << "{" << launch.file << ", \"" << launch.parameters << "\", \"" << launch.directory << "\", "
         << launch.showCommand << "}";
}

// The key events of the seven steps, each step after its pause.
const QStringList kSettle = {"sleep 1000"};
const std::vector<QStringList> kKeySteps = {
    {"key 0x12 down", "key 0x46 down", "key 0x12 up", "key 0x46 up"},
    {"sleep 200", "key 0x25 down", "key 0x25 up"},
    {"sleep 200", "key 0x25 down", "key 0x25 up"},
    {"sleep 200", "key 0x28 down", "key 0x28 up"},
    {"sleep 200", "key 0x28 down", "key 0x28 up"},
    {"sleep 200", "key 0x28 down", "key 0x28 up"},
    {"sleep 200", "key 0x0d down", "key 0x0d up"},
};

// What happens after the host window is in front: the settle time, then
// `steps` of the key steps (a step that is not typed leaves its pause).
QStringList settleAndKeys(std::size_t steps = kKeySteps.size())
{
    QStringList expected = kSettle;
    for (std::size_t i = 0; i < steps; ++i)
        expected += kKeySteps[i];
    return expected;
}

QStringList keysOnly(const QStringList& log)
{
    QStringList keys;
    for (const QString& entry : log)
        if (entry.startsWith(QLatin1String("key ")))
            keys << entry;
    return keys;
}

// "Orvel32 not found" in a folder without the host editor.
const QString kNotFoundHere =
    QStringLiteral("Orvel32 not found\nThe host editor's folder can be chosen with \"Choose dictionary folder...\" in "
                   "the menu of the dictionary list.");

class HelpCommand : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        makeForm();
        HelpSeams seams;
        seams.sleep = [this](int ms) {
            m_windows.log << QStringLiteral("sleep %1").arg(ms);
            if (m_onSleep)
                m_onSleep(ms);
        };
        seams.handleMessagesFor = [this](int ms) {
            m_windows.log << QStringLiteral("wait %1").arg(ms);
            ++m_waits;
            if (m_onWait)
                m_onWait(m_waits);
        };
        if (m_recordLaunches) {
            seams.execute = [this](const std::string& file, const std::string& parameters, const std::string& directory,
                                   int showCommand, platform::StartedProgram& started) {
                m_windows.log << QStringLiteral("launch");
                m_launches.push_back({file, parameters, directory, showCommand});
                if (m_launchAccepted) {
                    started.throughWine = m_throughWine;
                    started.ended = [this] { return m_hostEnded; };
                }
                return m_launchAccepted;
            };
        }
        setHelpSeamsForTesting(std::move(seams));
    }

    void TearDown() override
    {
        setHelpSeamsForTesting({});
        ShellTest::TearDown();
    }

    // The host's executable in the dictionary folder.
    void placeHost(const std::string& script = "#!/bin/sh\n", mode_t mode = 0755)
    {
        writeFile(file("Orvel32.exe"), script);
        ASSERT_EQ(::chmod(file("Orvel32.exe").c_str(), mode), 0);
    }

    // Clicks Help and returns what was done, without the window searches.
    QStringList clickHelp()
    {
        m_windows.log.clear();
        m_form->HelpBtn->click();
        QStringList done;
        for (const QString& entry : m_windows.log)
            if (entry != QLatin1String("list"))
                done << entry;
        return done;
    }

    QStringList raiseAndForeground(WindowId window) const
    {
        return {QStringLiteral("raise %1").arg(window), QStringLiteral("foreground %1").arg(window)};
    }

    QStringList raiseAndFocus(WindowId window) const
    {
        return {QStringLiteral("raise %1").arg(window), QStringLiteral("focus %1").arg(window)};
    }

    QStringList waits(int count) const
    {
        QStringList entries;
        for (int i = 0; i < count; ++i)
            entries << QStringLiteral("wait 50");
        return entries;
    }

    platform::ScopedFakeWindows m_windows;
    bool m_recordLaunches = true;
    bool m_launchAccepted = true;
    bool m_throughWine = false; // the recorded launch went through Wine
    bool m_hostEnded = false;   // the process of the recorded launch has ended
    std::vector<Launch> m_launches;
    int m_waits = 0;
    std::function<void(int wait)> m_onWait;
    std::function<void(int ms)> m_onSleep;
};

// The real launcher starts the host.
class HelpCommandRealLaunch : public HelpCommand {
protected:
    void SetUp() override
    {
        m_recordLaunches = false;
        HelpCommand::SetUp();
    }
};

TEST_F(HelpCommand, ARunningHostIsBroughtForwardAndGetsTheKeysAfterASecond)
{
    placeHost(); // present, but it runs already: not started again
    m_windows.addWindow(QStringLiteral("Notes"));
    const WindowId host = m_windows.addWindow(QStringLiteral("Orvel32"));
    m_windows.addWindow(QStringLiteral("Orvel32 - notes.txt"));

    EXPECT_EQ(clickHelp(), raiseAndForeground(host) + settleAndKeys());
    EXPECT_TRUE(m_launches.empty());
    EXPECT_TRUE(m_script->shown().empty());
    EXPECT_EQ(m_windows.order.front(), host);
}

TEST_F(HelpCommand, TheHostTitleIsComparedWithoutRegardToCase)
{
    for (const char* title : {"orvel32", "ORVEL32", "oRvEl32"}) {
        SCOPED_TRACE(title);
        const WindowId host = m_windows.addWindow(QString::fromLatin1(title));
        EXPECT_EQ(clickHelp(), raiseAndForeground(host) + settleAndKeys());
        m_windows.removeWindow(host);
    }
    EXPECT_TRUE(m_script->shown().empty());
}

TEST_F(HelpCommand, OnlyAWindowTitledExactlyOrvel32IsTheHost)
{
    for (const char* title : {"Orvel32 - notes.txt", "Orvel32 Help", "Orvel32 ", " Orvel32", "Orvel3", "Orvel"})
        m_windows.addWindow(QString::fromLatin1(title));

    EXPECT_EQ(clickHelp(), QStringList());
    EXPECT_EQ(messages(), QStringList{kNotFoundHere});
}

TEST_F(HelpCommand, AnAbsentHostIsReportedAndNothingIsTyped)
{
    EXPECT_EQ(clickHelp(), QStringList());
    EXPECT_TRUE(m_launches.empty());
    ASSERT_EQ(m_script->shown().size(), 1u);
    const ShownDialog& box = m_script->shown()[0];
    EXPECT_EQ(box.kind, ShownDialog::Kind::Message);
    // The folder holds no host editor: the box says where to choose its folder.
    EXPECT_EQ(box.text, kNotFoundHere);
    EXPECT_EQ(box.caption, platform::applicationTitle());
}

TEST_F(HelpCommand, AHostNotRunningIsStartedAndDrivenOnceItsWindowIsThere)
{
    placeHost();
    WindowId host = 0;
    m_onWait = [&](int wait) {
        if (wait == 3)
            host = m_windows.addWindow(QStringLiteral("Orvel32"));
    };

    const QStringList done = clickHelp();
    ASSERT_NE(host, 0u);
    EXPECT_EQ(done, QStringList{"launch"} + waits(3) + raiseAndForeground(host) + settleAndKeys());
    const std::vector<Launch> expected = {{folder() + "Orvel32", "", "", 1}};
    EXPECT_EQ(m_launches, expected);
    EXPECT_TRUE(m_script->shown().empty());
}

TEST_F(HelpCommand, AStartedHostIsWaitedForUntilItsWindowTakesTheFocus)
{
    // Found before it is shown: it cannot take the focus yet.
    placeHost();
    WindowId hidden = 0;
    WindowId shown = 0;
    m_onWait = [&](int wait) {
        if (wait == 2)
            hidden = m_windows.addWindow(QStringLiteral("Orvel32"), false);
        if (wait == 4) {
            m_windows.removeWindow(hidden);
            shown = m_windows.addWindow(QStringLiteral("Orvel32"));
        }
    };

    const QStringList done = clickHelp();
    EXPECT_EQ(done, QStringList{"launch"} + waits(2) + raiseAndForeground(hidden) + waits(1) +
                        raiseAndForeground(hidden) + waits(1) + raiseAndForeground(shown) + settleAndKeys());
}

// A host started through Wine is given longer to show its window, and is
// given up as soon as its process ends without one. A host started directly
// may hand over to another process: its end says nothing.
TEST_F(HelpCommand, NoHostWindowWithinTheBoundIsReportedAndNothingIsTyped)
{
    struct Case {
        bool throughWine;
        int endsAtWait; // 0: runs on
        int waits;
    };
    const Case cases[] = {
        {false, 0, 10000 / 50}, {false, 3, 10000 / 50}, {true, 0, 30000 / 50}, {true, 3, 3}, {true, 1, 1},
    };
    placeHost();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "through Wine " << c.throughWine << ", ends at wait " << c.endsAtWait);
        m_throughWine = c.throughWine;
        m_hostEnded = false;
        m_waits = 0;
        m_launches.clear();
        m_script->clear();
        bool hourglass = true;
        m_onWait = [&](int wait) {
            const QCursor* cursor = QApplication::overrideCursor();
            hourglass = hourglass && cursor && cursor->shape() == Qt::WaitCursor;
            if (wait == c.endsAtWait)
                m_hostEnded = true;
        };

        EXPECT_EQ(clickHelp(), QStringList{"launch"} + waits(c.waits));
        EXPECT_TRUE(hourglass) << "the wait is under the hourglass";
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(messages(), QStringList{"Orvel32 not found"});
        EXPECT_EQ(m_launches.size(), 1u);
    }
}

TEST_F(HelpCommand, AHostStartedThroughWineIsDrivenOnceItsWindowIsThere)
{
    placeHost();
    m_throughWine = true;
    WindowId host = 0;
    m_onWait = [&](int wait) {
        if (wait == 250) // after 12.5 s, longer than a host started directly is given
            host = m_windows.addWindow(QStringLiteral("Orvel32"));
    };

    const QStringList done = clickHelp();
    ASSERT_NE(host, 0u);
    EXPECT_EQ(done, QStringList{"launch"} + waits(250) + raiseAndForeground(host) + settleAndKeys());
    EXPECT_TRUE(m_script->shown().empty());
}

TEST_F(HelpCommand, AHostWindowThatNeverTakesTheFocusGetsNoKeys)
{
    placeHost();
    WindowId hidden = 0;
    m_onWait = [&](int wait) {
        if (wait == 1)
            hidden = m_windows.addWindow(QStringLiteral("Orvel32"), false);
    };

    const QStringList done = clickHelp();
    EXPECT_TRUE(keysOnly(done).isEmpty()) << done.join(QLatin1Char('\n')).toStdString();
    const QStringList giveUp = raiseAndForeground(hidden) + waits(2000 / 50) + raiseAndFocus(hidden);
    EXPECT_EQ(done.mid(done.size() - giveUp.size()), giveUp);
    EXPECT_EQ(messages(), QStringList{"Orvel32 could not be brought to the front"});
}

// A window manager may carry out the request to activate the host late, or
// not at all (Weston's for windows of X programs). The host is given the
// focus directly when the manager has not done it within 2 s; when the
// focus is not there after all (another program took it), nothing is typed
// and the user is told.
TEST_F(HelpCommand, TheFocusIsCheckedBeforeTheFirstKeyAndGivenDirectlyWhenTheManagerIgnoresTheRequest)
{
    struct Case {
        const char* what;
        bool managerIgnores;
        int managerActsAtWait; // 0: never
        bool focusLost;        // the focus given directly does not stay
        int waitsBeforeDirect; // -1: not given directly
        bool typed;
    };
    const Case cases[] = {
        {"the manager activates the host at once", false, 0, false, -1, true},
        {"the manager activates the host after 0.5 s", true, 10, false, -1, true},
        {"the manager ignores the request", true, 0, false, 40, true},
        {"the focus given directly does not stay", true, 0, true, 40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_script->clear();
        m_windows.focused = 0;
        const WindowId host = m_windows.addWindow(QStringLiteral("Orvel32"));
        const WindowId other = m_windows.addWindow(QStringLiteral("Notes"));
        m_windows.focused = other;
        m_windows.managerIgnoresActivation = c.managerIgnores;
        m_windows.directFocusLost = c.focusLost;
        m_waits = 0;
        m_onWait = [&](int wait) {
            if (wait == c.managerActsAtWait)
                m_windows.focused = host;
        };

        const QStringList done = clickHelp();
        QStringList expected = raiseAndForeground(host);
        if (c.managerActsAtWait)
            expected += waits(c.managerActsAtWait);
        if (c.waitsBeforeDirect >= 0) {
            expected += waits(c.waitsBeforeDirect) + raiseAndFocus(host);
            if (!c.typed)
                expected += waits(40);
        }
        if (c.typed) {
            expected += settleAndKeys();
            EXPECT_TRUE(m_script->shown().empty());
        } else {
            EXPECT_EQ(messages(), QStringList{"Orvel32 could not be brought to the front"});
        }
        EXPECT_EQ(done, expected);

        m_windows.removeWindow(host);
        m_windows.removeWindow(other);
    }
    m_windows.managerIgnoresActivation = false;
    m_windows.directFocusLost = false;
}

// Without an X display (a Wayland session without Xwayland, a text console)
// no other program's window can be found: Help says what it needs, not that
// the host is missing, and starts nothing.
TEST_F(HelpCommand, WithoutAnXDisplayHelpSaysItNeedsOneAndStartsNothing)
{
    placeHost();
    m_windows.display = false;

    EXPECT_EQ(clickHelp(), QStringList());
    EXPECT_TRUE(m_launches.empty());
    const QStringList shown = messages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QLatin1String("Help needs an X11 display"))) << shown[0].toStdString();
    m_windows.display = true;
}

TEST_F(HelpCommand, ARefusedStartIsNotWaitedFor)
{
    placeHost();
    m_launchAccepted = false;

    EXPECT_EQ(clickHelp(), QStringList{"launch"});
    EXPECT_TRUE(m_script->shown().empty()) << "the launcher has explained the refusal";
}

TEST_F(HelpCommand, ASecondClickWhileWaitingStartsNoSecondHost)
{
    placeHost();
    WindowId host = 0;
    m_onWait = [&](int wait) {
        if (wait == 2)
            m_form->HelpBtn->click(); // let through by the wait
        if (wait == 4)
            host = m_windows.addWindow(QStringLiteral("Orvel32"));
    };

    const QStringList done = clickHelp();
    EXPECT_EQ(done, QStringList{"launch"} + waits(4) + raiseAndForeground(host) + settleAndKeys());
    EXPECT_EQ(m_launches.size(), 1u);
    EXPECT_TRUE(m_script->shown().empty());

    // Once done, Help works again.
    EXPECT_EQ(clickHelp(), raiseAndForeground(host) + settleAndKeys());
}

// A window inside the host (one of its controls) may hold the focus: the
// keys still go to the host.
TEST_F(HelpCommand, KeysGoOnWhileAWindowInsideTheHostHasTheFocus)
{
    const WindowId host = m_windows.addWindow(QStringLiteral("Orvel32"));
    const WindowId control = m_windows.addChildWindow(host);
    const WindowId inner = m_windows.addChildWindow(control);
    int sleeps = 0;
    m_onSleep = [&](int) { m_windows.focused = ++sleeps % 2 ? control : inner; };

    EXPECT_EQ(clickHelp(), raiseAndForeground(host) + settleAndKeys());
}

// The focus leaves the host during the pause before key step `step` (2 to
// 7): that step and the rest are not typed, as the user went to another
// window. Lost during the settle time before the first key, the host is
// given the focus once more, directly, and settles again; lost again (a
// window manager that takes back a focus given without it, as Weston's
// does), Help says so and types nothing.
TEST_F(HelpCommand, KeysStopWhenTheHostLosesTheFocus)
{
    for (std::size_t step = 1; step <= kKeySteps.size(); ++step) {
        SCOPED_TRACE(step);
        const WindowId host = m_windows.addWindow(QStringLiteral("Orvel32"));
        const WindowId other = m_windows.addWindow(QStringLiteral("Notes"));
        int sleeps = 0;
        m_onSleep = [&](int) {
            if (++sleeps == static_cast<int>(step))
                m_windows.focused = other;
        };

        QStringList expected = raiseAndForeground(host);
        if (step == 1)
            expected += kSettle + raiseAndFocus(host) + settleAndKeys();
        else
            expected += settleAndKeys(step - 1) + QStringList{"sleep 200"};
        m_script->clear();
        EXPECT_EQ(clickHelp(), expected);
        EXPECT_TRUE(m_script->shown().empty());

        m_windows.removeWindow(host);
        m_windows.removeWindow(other);
        m_onSleep = nullptr;
    }
}

// A window manager that takes back every focus the host is given (as
// Weston's does for X programs): after the second try Help says so, and no
// key goes out.
TEST_F(HelpCommand, AFocusTakenBackAtEverySettleIsReportedAndNothingIsTyped)
{
    const WindowId host = m_windows.addWindow(QStringLiteral("Orvel32"));
    const WindowId other = m_windows.addWindow(QStringLiteral("Notes"));
    m_onSleep = [&](int) { m_windows.focused = other; };

    EXPECT_EQ(clickHelp(), raiseAndForeground(host) + kSettle + raiseAndFocus(host) + kSettle);
    EXPECT_EQ(messages(), QStringList{"Orvel32 could not be brought to the front"});
}

TEST_F(HelpCommandRealLaunch, TheHostIsStartedByItsNameWithoutExtension)
{
    // The host writes the path it was started by beside itself.
    placeHost("#!/bin/sh\nprintf '%s' \"$0\" > \"$0.started\"\n");
    m_onWait = [&](int wait) {
        if (wait == 1)
            m_windows.addWindow(QStringLiteral("Orvel32"));
    };

    const QStringList done = clickHelp();
    EXPECT_EQ(keysOnly(done), keysOnly(settleAndKeys()));
    EXPECT_TRUE(m_script->shown().empty());
    const std::string marker = file("Orvel32.exe.started");
    for (int i = 0; i < 1000 && !fileExists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(readFile(marker), folder() + "Orvel32.exe");
}

TEST_F(HelpCommandRealLaunch, ARefusedStartShowsTheLaunchersBoxAndNothingElse)
{
    placeHost("#!/bin/sh\n", 0644); // no execute permission

    const QStringList done = clickHelp();
    EXPECT_TRUE(keysOnly(done).isEmpty());
    EXPECT_FALSE(done.contains(QStringLiteral("wait 50")));
    ASSERT_EQ(m_script->shown().size(), 1u);
    const ShownDialog& box = m_script->shown()[0];
    EXPECT_EQ(box.kind, ShownDialog::Kind::Box);
    EXPECT_EQ(box.caption, "FileExecute failure");
    EXPECT_EQ(box.icon, platform::DialogIcon::Stop);
    EXPECT_EQ(box.text,
              QStringLiteral("The operating system denied access to ") + QString::fromStdString(folder() + "Orvel32"));
}

} // namespace
} // namespace lexido::test
