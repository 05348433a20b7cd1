#pragma once

// The top-level windows of the desktop: listing and finding them by title,
// raising them, giving one the keyboard focus, typing keys into the focused
// one, and the program's own application window (an unmapped top-level
// window that stands for the whole program, found by other instances by its
// title).
//
// The real implementation talks X11 through a display connection of its own.
// Where there is no X display (or Qt runs offscreen) it finds nothing and does
// nothing. Tests install a FakeWindowSystem (tests/support/windows_fake.h).

#include <QString>

#include <functional>
#include <vector>

namespace lexido::platform {

// A top-level window; 0 is no window.
using WindowId = unsigned long;

// Virtual-key codes of the keys that can be typed.
constexpr unsigned VK_RETURN = 0x0D;
constexpr unsigned VK_MENU = 0x12; // Alt
constexpr unsigned VK_LEFT = 0x25;
constexpr unsigned VK_UP = 0x26;
constexpr unsigned VK_RIGHT = 0x27;
constexpr unsigned VK_DOWN = 0x28;
// Letters and digits are their upper-case ASCII codes ('F' = 0x46).

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // Every top-level window, hidden ones included, topmost first: the
    // children of the root and, under a window manager that puts windows into
    // frames, the client windows in place of their frames.
    virtual std::vector<WindowId> topLevelWindows() = 0;
    virtual QString windowTitle(WindowId window) = 0;

    // The first top-level window whose whole title equals `title`, compared
    // without regard to case; 0 when there is none.
    WindowId findWindow(const QString& title);

    // Bring a window to the top of the window order. False when it is gone.
    virtual bool raiseWindow(WindowId window) = 0;
    // Whether there is a desktop to work with: an X display. Without one no
    // window is found and nothing can be raised or typed into.
    virtual bool hasDisplay() = 0;

    // Make a window the one with the keyboard focus. False when it is gone.
    // Under a window manager this asks the manager to activate it, which the
    // manager may do later, or never (some ignore such requests): check with
    // hasFocusIn.
    virtual bool setForegroundWindow(WindowId window) = 0;
    // Gives a window the keyboard focus directly, as is done without a window
    // manager: sets the input focus on it and asks it to take the focus (for
    // programs that take part in that). For a window manager that ignored
    // setForegroundWindow. False when the window is gone or not shown.
    virtual bool focusWindow(WindowId window) = 0;
    // The top-level window that has the keyboard focus; 0 when none.
    virtual WindowId focusedWindow() = 0;
    // Whether the keyboard focus is in `window`: on the window itself or on
    // a window inside it (one of its child windows, as a program's controls
    // may be).
    virtual bool hasFocusIn(WindowId window) = 0;

    // Presses (keyUp false) or releases a key, by virtual-key code, as if the
    // user had typed it; it reaches the focused window.
    virtual void sendKey(unsigned virtualKey, bool keyUp) = 0;

    // The program's application window: unmapped, never shown by a window
    // manager, titled `title`. 0 when there is no display. Qt titles some
    // windows of its own with the application name (its hidden client
    // leader, windows without a title): when that name equals `title`
    // (without regard to case), "-qt" is added to it, so that the
    // application window is the one window of the program with that title.
    // Best called before the first Qt window is made.
    virtual WindowId createApplicationWindow(const QString& title) = 0;
    virtual void setWindowTitle(WindowId window, const QString& title) = 0;
    // Runs `handler` (on the GUI thread) each time another program raises
    // `window`, one of our application windows.
    virtual void setRaisedHandler(WindowId window, std::function<void()> handler) = 0;
};

// Chooses Qt's X11 platform when there is an X display (DISPLAY set; on a
// Wayland desktop, its Xwayland) and the user has not chosen a platform
// (QT_QPA_PLATFORM): bringing another program's window forward and typing
// into it needs X11, and so does finding the running instance. Without an X
// display Qt starts on whatever it finds. Call before the application object
// is made.
void preferX11Platform();

// The window system in use: the X11 one unless a test installed another.
WindowSystem& windowSystem();
// Installs `system` in place of the X11 one; nullptr puts the X11 one back.
void setWindowSystem(WindowSystem* system);

} // namespace lexido::platform
