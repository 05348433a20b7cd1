/*
 * Keeps a list of fake windows, a public top-to-bottom `order` and a `focused` id, and answers the
 * WindowSystem calls from them. Listing, raise, foreground, focus, key, create and title calls
 * each append a line to `log` so a test can check the sequence. Ids come from a counter that
 * starts at 1, so 0 can mean no window or no parent. Windows added by tests go on top of `order`,
 * created application windows at the bottom, and child windows never enter it. The two public
 * flags let a foreground or focus call succeed without moving `focused`.
 */
#include "support/windows_fake.h"

#include <algorithm>

namespace lexido::platform {

// Linear search by id; the pointer it returns is into `m_windows` and stays valid only until that
// vector next grows or has an element erased.
FakeWindowSystem::Window* FakeWindowSystem::find(WindowId window)
{
    const auto found =
        std::find_if(m_windows.begin(), m_windows.end(), [&](const Window& w) { return w.id == window; });
    return found == m_windows.end() ? nullptr : &*found;
}

const FakeWindowSystem::Window* FakeWindowSystem::window(WindowId window) const
{
    // Reuses the non-const lookup; `find` changes nothing, so the cast only serves the return
    // type.
    return const_cast<FakeWindowSystem*>(this)->find(window);
}

WindowId FakeWindowSystem::addWindow(const QString& title, bool viewable)
{
    // Ids only grow, so an id is never handed out again after `removeWindow`.
    const WindowId id = m_next++;
    m_windows.push_back({id, title, viewable, {}});
    order.insert(order.begin(), id);
    return id;
}

WindowId FakeWindowSystem::addChildWindow(WindowId parent, const QString& title)
{
    const WindowId id = m_next++;
    // Child windows stay out of `order`, so `topLevelWindows` never lists them; they are always
    // viewable.
    m_windows.push_back({id, title, true, {}, parent});
    return id;
}

void FakeWindowSystem::removeWindow(WindowId window)
{
    m_windows.erase(std::remove_if(m_windows.begin(), m_windows.end(), [&](const Window& w) { return w.id == window; }),
                    m_windows.end());
    order.erase(std::remove(order.begin(), order.end(), window), order.end());
    if (focused == window)
        focused = 0;
}

std::vector<WindowId> FakeWindowSystem::topLevelWindows()
{
    log << QStringLiteral("list");
    return order;
}

QString FakeWindowSystem::windowTitle(WindowId window)
{
    const Window* found = find(window);
    return found ? found->title : QString();
}

bool FakeWindowSystem::raiseWindow(WindowId window)
{
    // Logged before the lookup, so raising an unknown id still appears in the log.
    log << QStringLiteral("raise %1").arg(window);
    Window* found = find(window);
    if (!found)
        return false;
    // Moves the window to the front: order {3, 2, 1} and a raise of 1 give {1, 3, 2}.
    order.erase(std::remove(order.begin(), order.end(), window), order.end());
    order.insert(order.begin(), window);
    if (found->onRaised) {
        // Runs a copy, so a handler that replaces itself through `setRaisedHandler` does not
        // destroy the function while it runs.
        const std::function<void()> handler = found->onRaised;
        handler();
    }
    return true;
}

bool FakeWindowSystem::setForegroundWindow(WindowId window)
{
    log << QStringLiteral("foreground %1").arg(window);
    const Window* found = find(window);
    if (!found || !found->viewable)
        return false;
    if (!managerIgnoresActivation)
        focused = window;
    return true;
}

bool FakeWindowSystem::focusWindow(WindowId window)
{
    log << QStringLiteral("focus %1").arg(window);
    const Window* found = find(window);
    if (!found || !found->viewable)
        return false;
    if (!directFocusLost)
        focused = window;
    return true;
}

WindowId FakeWindowSystem::focusedWindow()
{
    WindowId window = focused;
    // Climbs parents to the top-level window: a focused child 3 of window 1 reports 1; an unknown
    // or zero id is returned as it is.
    for (const Window* found = find(window); found && found->parent; found = find(window))
        window = found->parent;
    return window;
}

bool FakeWindowSystem::hasFocusIn(WindowId window)
{
    // True when `window` is the focused window or any ancestor of it; the walk ends at parent 0,
    // which no window has as id.
    for (const Window* found = find(focused); found; found = find(found->parent)) {
        if (found->id == window)
            return true;
    }
    return false;
}

void FakeWindowSystem::sendKey(unsigned virtualKey, bool keyUp)
{
    // Two hex digits: virtual key 18 is logged as "key 0x12 down".
    log << QStringLiteral("key 0x%1 %2").arg(virtualKey, 2, 16, QLatin1Char('0')).arg(keyUp ? "up" : "down");
}

WindowId FakeWindowSystem::createApplicationWindow(const QString& title)
{
    log << QStringLiteral("create %1").arg(title);
    const WindowId id = m_next++;
    // Created not viewable, so foreground and focus requests for it fail.
    m_windows.push_back({id, title, false, {}});
    order.push_back(id); // at the bottom, as the real one is kept
    return id;
}

void FakeWindowSystem::setWindowTitle(WindowId window, const QString& title)
{
    log << QStringLiteral("title %1 %2").arg(window).arg(title);
    // An unknown id is still logged; only the title change is skipped.
    if (Window* found = find(window))
        found->title = title;
}

void FakeWindowSystem::setRaisedHandler(WindowId window, std::function<void()> handler)
{
    if (Window* found = find(window))
        found->onRaised = std::move(handler);
}

} // namespace lexido::platform
