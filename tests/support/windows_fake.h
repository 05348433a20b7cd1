#pragma once

// A window system for tests: windows are entries in a list, and every call
// is written to a log ("raise 2", "title 1 Pellix", "key 0x12 down", ...) so
// that a test can check what was done and in which order. Install it with
// setWindowSystem(&fake) and put the real one back with
// setWindowSystem(nullptr) (ScopedFakeWindows does both).

#include "platform/windows.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace lexido::platform {

class FakeWindowSystem : public WindowSystem {
public:
    struct Window {
        WindowId id = 0;
        QString title;
        bool viewable = true;
        std::function<void()> onRaised;
        WindowId parent = 0; // 0 for a top-level window
    };

    // Adds a top-level window at the top of the window order.
    WindowId addWindow(const QString& title, bool viewable = true);
    // Adds a window inside `parent` (not a top-level one); `focused` may name
    // it.
    WindowId addChildWindow(WindowId parent, const QString& title = {});
    void removeWindow(WindowId window);
    const Window* window(WindowId window) const;

    QStringList log;             // every call, in order
    std::vector<WindowId> order; // topmost first
    WindowId focused = 0;        // a top-level window or a child window
    bool display = true;         // whether there is a desktop at all
    // A window manager that takes requests to activate a window and does
    // nothing with them: setForegroundWindow succeeds and the focus stays.
    bool managerIgnoresActivation = false;
    // A focus given directly that does not stay: focusWindow succeeds and
    // the focus stays where it was (another program takes it back).
    bool directFocusLost = false;

    std::vector<WindowId> topLevelWindows() override;
    QString windowTitle(WindowId window) override;
    bool raiseWindow(WindowId window) override;
    bool hasDisplay() override { return display; }
    bool setForegroundWindow(WindowId window) override;
    bool focusWindow(WindowId window) override;
    WindowId focusedWindow() override;
    bool hasFocusIn(WindowId window) override;
    void sendKey(unsigned virtualKey, bool keyUp) override;
    WindowId createApplicationWindow(const QString& title) override;
    void setWindowTitle(WindowId window, const QString& title) override;
    // A raise of the window by raiseWindow runs the handler at once.
    void setRaisedHandler(WindowId window, std::function<void()> handler) override;

private:
    Window* find(WindowId window);
    std::vector<Window> m_windows;
    WindowId m_next = 1;
};

// Installs a FakeWindowSystem for as long as it lives.
class ScopedFakeWindows : public FakeWindowSystem {
public:
    ScopedFakeWindows() { setWindowSystem(this); }
    ~ScopedFakeWindows() override { setWindowSystem(nullptr); }
    ScopedFakeWindows(const ScopedFakeWindows&) = delete;
    ScopedFakeWindows& operator=(const ScopedFakeWindows&) = delete;
};

} // namespace lexido::platform
