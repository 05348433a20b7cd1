// With Qt drawing offscreen the window system looks at no display, even when
// one is there: it finds nothing and does nothing.

#include "platform/windows.h"
#include "support/windows_fake.h"

#include <gtest/gtest.h>

namespace lexido::platform {
namespace {

// The nonzero ids passed here name no window at all. Every query must answer empty, 0 or false,
// and sending keys must simply return without a display.
TEST(WindowsOffscreen, FindNothingAndDoNothing)
{
    WindowSystem& windows = windowSystem();
    EXPECT_TRUE(windows.topLevelWindows().empty());
    EXPECT_EQ(windows.findWindow(QStringLiteral("Lexido")), 0u);
    EXPECT_EQ(windows.createApplicationWindow(QStringLiteral("Lexido")), 0u);
    EXPECT_FALSE(windows.raiseWindow(1));
    EXPECT_FALSE(windows.setForegroundWindow(1));
    EXPECT_FALSE(windows.focusWindow(1));
    EXPECT_FALSE(windows.hasDisplay());
    EXPECT_EQ(windows.focusedWindow(), 0u);
    EXPECT_FALSE(windows.hasFocusIn(1));
    // sendKey returns nothing; the check is only that a press and release of Alt come back without
    // a display.
    windows.sendKey(VK_MENU, false);
    windows.sendKey(VK_MENU, true);
}

// Qt's X11 platform is chosen where there is an X display, unless the user
// chose a platform; without a display Qt is left to find its own.
TEST(PlatformChoice, X11WhereThereIsAnXDisplayUnlessTheUserChose)
{
    struct Case {
        const char* display; // nullptr: not set
        const char* chosen;  // QT_QPA_PLATFORM before; nullptr: not set
        const char* result;  // QT_QPA_PLATFORM after; nullptr: not set
    };
    // For example, {":0", nullptr, "xcb"}: a display with no choice gets xcb. {"", nullptr,
    // nullptr}: an empty DISPLAY counts as none and leaves the variable unset. {":0", "", ""}: an
    // empty but set choice is still the user's and stays empty.
    const Case cases[] = {
        {":0", nullptr, "xcb"},
        {":0", "wayland", "wayland"},
        {":0", "offscreen", "offscreen"},
        {nullptr, nullptr, nullptr},
        {"", nullptr, nullptr},
        {nullptr, "wayland", "wayland"},
        {":0", "", ""},
    };
    // Value and presence are saved apart, because qgetenv gives an empty array both for an unset
    // and for an empty variable, and the restore must tell them apart.
    const QByteArray savedDisplay = qgetenv("DISPLAY");
    const bool hadDisplay = qEnvironmentVariableIsSet("DISPLAY");
    const QByteArray savedPlatform = qgetenv("QT_QPA_PLATFORM");
    const bool hadPlatform = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    const auto set = [](const char* name, const char* value) {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "DISPLAY " << (c.display ? c.display : "unset") << ", QT_QPA_PLATFORM "
                                        << (c.chosen ? c.chosen : "unset"));
        set("DISPLAY", c.display);
        set("QT_QPA_PLATFORM", c.chosen);
        preferX11Platform();
        // A null result means the variable must stay unset, so presence is checked before the
        // value.
        EXPECT_EQ(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"), c.result != nullptr);
        if (c.result) {
            EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray(c.result));
        }
    }
    set("DISPLAY", hadDisplay ? savedDisplay.constData() : nullptr);
    set("QT_QPA_PLATFORM", hadPlatform ? savedPlatform.constData() : nullptr);
}

// Only a whole title matches, ignoring case. "ORVEL32" finds the second window, not "Orvel32 -
// notes", and the prefix "Orvel" finds nothing, so it yields 0.
TEST(FakeWindows, FindAWholeTitleWithoutRegardToCase)
{
    ScopedFakeWindows fake;
    fake.addWindow(QStringLiteral("Orvel32 - notes"));
    const WindowId host = fake.addWindow(QStringLiteral("Orvel32"));
    EXPECT_EQ(windowSystem().findWindow(QStringLiteral("ORVEL32")), host);
    EXPECT_EQ(windowSystem().findWindow(QStringLiteral("Orvel")), 0u);
}

TEST(FakeWindows, KnowTheFocusInAWindowInsideATopLevelOne)
{
    ScopedFakeWindows fake;
    const WindowId top = fake.addWindow(QStringLiteral("Orvel32"));
    const WindowId other = fake.addWindow(QStringLiteral("Other"));
    // inner is a grandchild of top. With the focus on it, the focused top-level window is top, and
    // hasFocusIn holds both for top and for inner itself.
    const WindowId inner = fake.addChildWindow(fake.addChildWindow(top));
    fake.focused = inner;
    EXPECT_EQ(fake.focusedWindow(), top);
    EXPECT_TRUE(fake.hasFocusIn(top));
    EXPECT_TRUE(fake.hasFocusIn(inner));
    EXPECT_FALSE(fake.hasFocusIn(other));
    // Only the two top-level windows are listed, in the order other, top; the child windows are
    // left out.
    EXPECT_EQ(fake.topLevelWindows(), (std::vector<WindowId>{other, top}));
}

TEST(FakeWindows, RunTheRaisedHandlerOfAnApplicationWindow)
{
    ScopedFakeWindows fake;
    WindowSystem& windows = windowSystem();
    // While the fake lives, windowSystem() answers through it, so these calls reach its log.
    const WindowId own = windows.createApplicationWindow(QStringLiteral("Lexido"));
    int raised = 0;
    windows.setRaisedHandler(own, [&raised] { ++raised; });
    windows.setWindowTitle(own, QStringLiteral("Pellix"));
    EXPECT_EQ(windows.findWindow(QStringLiteral("Lexido")), 0u);
    // The search ignores case, so "pellix" finds the retitled window; raising it runs the handler
    // once.
    EXPECT_TRUE(windows.raiseWindow(windows.findWindow(QStringLiteral("pellix"))));
    EXPECT_EQ(raised, 1);
    // The log holds one entry per call. "title 1" shows the created window got id 1. The two
    // "list" entries come from the two findWindow calls, and the raise comes last.
    EXPECT_EQ(fake.log, QStringList({QStringLiteral("create Lexido"), QStringLiteral("title 1 Pellix"),
                                     QStringLiteral("list"), QStringLiteral("list"), QStringLiteral("raise 1")}));
}

} // namespace
} // namespace lexido::platform
