// The window system over X11, through an Xlib connection of our own (Qt's
// connection is not ours to use or to disturb).

#include "platform/windows.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <fcntl.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <memory>

namespace lexido::platform {
namespace {

// Errors on our connection (mostly a window that vanished meanwhile) are
// noted, never fatal. Errors on other connections go to the handler that was
// there before.
Display* g_display = nullptr;
XErrorHandler g_previousHandler = nullptr;
int g_xError = 0;

int onXError(Display* display, XErrorEvent* event)
{
    if (display == g_display) {
        g_xError = event->error_code;
        return 0;
    }
    return g_previousHandler ? g_previousHandler(display, event) : 0;
}

unsigned long keysymOf(unsigned virtualKey)
{
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return XK_a + (virtualKey - 'A');
    if (virtualKey >= '0' && virtualKey <= '9')
        return XK_0 + (virtualKey - '0');
    switch (virtualKey) {
    case 0x08:
        return XK_BackSpace;
    case 0x09:
        return XK_Tab;
    case VK_RETURN:
        return XK_Return;
    case 0x10:
        return XK_Shift_L;
    case 0x11:
        return XK_Control_L;
    case VK_MENU:
        return XK_Alt_L;
    case 0x1B:
        return XK_Escape;
    case 0x20:
        return XK_space;
    case VK_LEFT:
        return XK_Left;
    case VK_UP:
        return XK_Up;
    case VK_RIGHT:
        return XK_Right;
    case VK_DOWN:
        return XK_Down;
    default:
        return NoSymbol;
    }
}

class X11WindowSystem final : public WindowSystem {
public:
    std::vector<WindowId> topLevelWindows() override;
    QString windowTitle(WindowId window) override;
    bool raiseWindow(WindowId window) override;
    bool hasDisplay() override { return display() != nullptr; }
    bool setForegroundWindow(WindowId window) override;
    bool focusWindow(WindowId window) override;
    WindowId focusedWindow() override;
    bool hasFocusIn(WindowId window) override;
    void sendKey(unsigned virtualKey, bool keyUp) override;
    WindowId createApplicationWindow(const QString& title) override;
    void setWindowTitle(WindowId window, const QString& title) override;
    void setRaisedHandler(WindowId window, std::function<void()> handler) override;

private:
    Display* display();
    Atom atom(const char* name) { return XInternAtom(m_display, name, False); }
    bool hasWmState(Window window);
    bool takesFocus(Window window);
    std::vector<Window> children(Window window);
    Window parentOf(Window window);
    Window topLevelAncestor(Window window);
    std::vector<unsigned long> cardinals(Window window, Atom property, Atom type);
    bool managerSupports(Atom feature);
    // Runs a request and waits for its answer; false when it raised an error.
    template <typename Request>
    bool checked(Request request);
    void keepTitleForApplicationWindow(const QString& title);
    void watchEvents();
    void handleEvents();
    void handleQueuedEventsSoon();

    Display* m_display = nullptr;
    bool m_opened = false;
    bool m_handling = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::map<Window, std::function<void()>> m_raisedHandlers;
};

Display* X11WindowSystem::display()
{
    if (m_opened)
        return m_display;
    m_opened = true;
    // Qt drawing nowhere means no desktop to look at either.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
            return nullptr;
    }
    m_display = XOpenDisplay(nullptr);
    if (!m_display)
        return nullptr;
    ::fcntl(ConnectionNumber(m_display), F_SETFD, FD_CLOEXEC);
    g_display = m_display;
    g_previousHandler = XSetErrorHandler(onXError);
    return m_display;
}

template <typename Request>
bool X11WindowSystem::checked(Request request)
{
    XSync(m_display, False);
    g_xError = 0;
    request();
    XSync(m_display, False);
    handleQueuedEventsSoon();
    return g_xError == 0;
}

bool X11WindowSystem::hasWmState(Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(m_display, window, atom("WM_STATE"), 0, 0, False, AnyPropertyType, &type,
                                          &format, &count, &after, &data);
    if (data)
        XFree(data);
    return status == Success && type != None;
}

// A window's children, bottom first as the server stacks them.
std::vector<Window> X11WindowSystem::children(Window window)
{
    Window root = 0;
    Window parent = 0;
    Window* list = nullptr;
    unsigned count = 0;
    std::vector<Window> result;
    if (XQueryTree(m_display, window, &root, &parent, &list, &count) && list)
        result.assign(list, list + count);
    if (list)
        XFree(list);
    return result;
}

std::vector<unsigned long> X11WindowSystem::cardinals(Window window, Atom property, Atom type)
{
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> result;
    if (XGetWindowProperty(m_display, window, property, 0, LONG_MAX / 4, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data && actual == type && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        result.assign(values, values + count);
    }
    if (data)
        XFree(data);
    return result;
}

// Whether a window manager runs that offers `feature` (_NET_SUPPORTED lists
// may be left behind by one that has ended: its check window must exist).
bool X11WindowSystem::managerSupports(Atom feature)
{
    const Window root = DefaultRootWindow(m_display);
    const std::vector<unsigned long> check = cardinals(root, atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW);
    if (check.empty())
        return false;
    const std::vector<unsigned long> own = cardinals(check[0], atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW);
    if (own.empty() || own[0] != check[0])
        return false;
    for (unsigned long supported : cardinals(root, atom("_NET_SUPPORTED"), XA_ATOM)) {
        if (supported == feature)
            return true;
    }
    return false;
}

std::vector<WindowId> X11WindowSystem::topLevelWindows()
{
    std::vector<WindowId> result;
    if (!display())
        return result;
    auto add = [&result](Window window) {
        if (std::find(result.begin(), result.end(), window) == result.end())
            result.push_back(window);
    };
    const Window root = DefaultRootWindow(m_display);
    const std::vector<Window> stacked = children(root);

    // A window manager's frames, each with the client windows inside it,
    // which stand in its place. The manager's client list names the clients;
    // without one, the clients are the children of a frame that carry
    // WM_STATE.
    std::map<Window, std::vector<Window>> frames;
    const std::vector<unsigned long> clients = cardinals(root, atom("_NET_CLIENT_LIST"), XA_WINDOW);
    for (unsigned long client : clients)
        frames[topLevelAncestor(client)].push_back(client);
    if (clients.empty()) {
        for (Window window : stacked) {
            if (hasWmState(window))
                continue;
            for (Window inner : children(window)) {
                if (hasWmState(inner))
                    frames[window].push_back(inner);
            }
        }
    }

    for (auto it = stacked.rbegin(); it != stacked.rend(); ++it) {
        const auto frame = frames.find(*it);
        if (frame == frames.end()) {
            add(*it);
            continue;
        }
        for (auto client = frame->second.rbegin(); client != frame->second.rend(); ++client)
            add(*client);
    }
    for (unsigned long client : clients)
        add(client);
    handleQueuedEventsSoon();
    return result;
}

// The parent of a window; 0 when it is gone.
Window X11WindowSystem::parentOf(Window window)
{
    Window root = 0;
    Window parent = 0;
    Window* list = nullptr;
    unsigned count = 0;
    if (!XQueryTree(m_display, window, &root, &parent, &list, &count))
        return 0;
    if (list)
        XFree(list);
    return parent;
}

// The child of the root that holds `window` (the window itself when it is
// one); 0 when it is gone.
Window X11WindowSystem::topLevelAncestor(Window window)
{
    const Window root = DefaultRootWindow(m_display);
    while (window) {
        const Window parent = parentOf(window);
        if (parent == root)
            return window;
        window = parent;
    }
    return 0;
}

QString X11WindowSystem::windowTitle(WindowId window)
{
    if (!display() || !window)
        return {};
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom utf8 = atom("UTF8_STRING");
    QString title;
    if (XGetWindowProperty(m_display, window, atom("_NET_WM_NAME"), 0, LONG_MAX / 4, False, utf8, &type, &format,
                           &count, &after, &data) == Success &&
        data && type == utf8 && format == 8) {
        title = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count));
        XFree(data);
        return title;
    }
    if (data)
        XFree(data);

    XTextProperty text{};
    if (!XGetWMName(m_display, window, &text) || !text.value)
        return {};
    if (text.encoding == XA_STRING) {
        title = QString::fromLatin1(reinterpret_cast<const char*>(text.value), static_cast<qsizetype>(text.nitems));
    } else if (text.encoding == utf8) {
        title = QString::fromUtf8(reinterpret_cast<const char*>(text.value), static_cast<qsizetype>(text.nitems));
    } else {
        char** list = nullptr;
        int pieces = 0;
        if (Xutf8TextPropertyToTextList(m_display, &text, &list, &pieces) >= Success && list) {
            for (int i = 0; i < pieces; ++i)
                title += QString::fromUtf8(list[i]);
            XFreeStringList(list);
        }
    }
    XFree(text.value);
    return title;
}

bool X11WindowSystem::raiseWindow(WindowId window)
{
    if (!display() || !window)
        return false;
    return checked([&] { XRaiseWindow(m_display, window); });
}

bool X11WindowSystem::setForegroundWindow(WindowId window)
{
    if (!display() || !window)
        return false;
    const Atom active = atom("_NET_ACTIVE_WINDOW");
    if (managerSupports(active) && hasWmState(window)) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = active;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2; // asked for by the user, so no focus-stealing rule holds it back
        event.xclient.data.l[1] = CurrentTime;
        return checked([&] {
            XSendEvent(m_display, DefaultRootWindow(m_display), False,
                       SubstructureRedirectMask | SubstructureNotifyMask, &event);
        });
    }
    return focusWindow(window);
}

bool X11WindowSystem::focusWindow(WindowId window)
{
    if (!display() || !window)
        return false;
    XWindowAttributes attributes{};
    if (!checked([&] { XGetWindowAttributes(m_display, window, &attributes); }) || attributes.map_state != IsViewable)
        return false;
    if (!checked([&] { XSetInputFocus(m_display, window, RevertToParent, CurrentTime); }))
        return false;
    // A window that takes part in giving itself the focus (WM_TAKE_FOCUS in
    // its WM_PROTOCOLS) is also asked to take it, as a window manager does:
    // some programs become the active window only so (Wine's windows, once
    // they have lost the focus to another program, take keys but no longer
    // act on them).
    if (takesFocus(window)) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = atom("WM_PROTOCOLS");
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(atom("WM_TAKE_FOCUS"));
        event.xclient.data.l[1] = CurrentTime;
        checked([&] { XSendEvent(m_display, window, False, NoEventMask, &event); });
    }
    return true;
}

bool X11WindowSystem::takesFocus(Window window)
{
    Atom* protocols = nullptr;
    int count = 0;
    bool found = false;
    if (XGetWMProtocols(m_display, window, &protocols, &count) && protocols) {
        const Atom takeFocus = atom("WM_TAKE_FOCUS");
        found = std::find(protocols, protocols + count, takeFocus) != protocols + count;
        XFree(protocols);
    }
    return found;
}

WindowId X11WindowSystem::focusedWindow()
{
    if (!display())
        return 0;
    // The server's own input focus, which is where typed keys go (a window
    // manager's _NET_ACTIVE_WINDOW may lag behind it).
    const Window root = DefaultRootWindow(m_display);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    // Up from the focused window to its top-level window.
    while (focus != None && focus != PointerRoot && focus != root) {
        if (hasWmState(focus))
            return focus;
        const Window parent = parentOf(focus);
        if (parent == root)
            return focus;
        focus = parent;
    }
    return 0;
}

bool X11WindowSystem::hasFocusIn(WindowId window)
{
    if (!display() || !window)
        return false;
    const Window root = DefaultRootWindow(m_display);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    // Up from the focused window through the windows that hold it.
    while (focus != None && focus != PointerRoot && focus != root) {
        if (focus == window)
            return true;
        focus = parentOf(focus);
    }
    return false;
}

void X11WindowSystem::sendKey(unsigned virtualKey, bool keyUp)
{
    if (!display())
        return;
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    const KeySym keysym = keysymOf(virtualKey);
    if (keysym == NoSymbol || !XTestQueryExtension(m_display, &event, &error, &major, &minor))
        return;
    const KeyCode code = XKeysymToKeycode(m_display, keysym);
    if (code == 0)
        return;
    XTestFakeKeyEvent(m_display, code, keyUp ? False : True, CurrentTime);
    XFlush(m_display);
}

WindowId X11WindowSystem::createApplicationWindow(const QString& title)
{
    if (!display())
        return 0;
    keepTitleForApplicationWindow(title);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.event_mask = StructureNotifyMask;
    const Window window = XCreateWindow(m_display, DefaultRootWindow(m_display), -1, -1, 1, 1, 0, 0, InputOnly,
                                        CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
    if (!window)
        return 0;
    setWindowTitle(window, title);
    // At the bottom, so that a raise is a change that the server reports;
    // done before anyone can learn of the window, as the server may take
    // requests of other programs first.
    XLowerWindow(m_display, window);
    XSync(m_display, False);
    watchEvents();
    return window;
}

void X11WindowSystem::setWindowTitle(WindowId window, const QString& title)
{
    if (!display() || !window)
        return;
    const QByteArray utf8 = title.toUtf8();
    XChangeProperty(m_display, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.constData()), static_cast<int>(utf8.size()));
    // WM_NAME as older programs read it: Latin-1 where it fits, else
    // compound text.
    char* list[] = {const_cast<char*>(utf8.constData())};
    XTextProperty text{};
    if (Xutf8TextListToTextProperty(m_display, list, 1, XStdICCTextStyle, &text) == Success && text.value) {
        XSetWMName(m_display, window, &text);
        XFree(text.value);
    } else {
        XChangeProperty(m_display, window, XA_WM_NAME, atom("UTF8_STRING"), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(utf8.constData()), static_cast<int>(utf8.size()));
    }
    XFlush(m_display);
}

// Qt titles its hidden client-leader window, and any window without a title
// of its own, with the application name, which is the executable's name and
// so the application window's title too. The application window must be the
// only window of ours with that title, or another instance could find and
// raise one of those instead.
void X11WindowSystem::keepTitleForApplicationWindow(const QString& title)
{
    if (!QCoreApplication::instance() ||
        QString::compare(QCoreApplication::applicationName(), title, Qt::CaseInsensitive) != 0)
        return;
    const QString toolkitName = QCoreApplication::applicationName() + QStringLiteral("-qt");
    QCoreApplication::setApplicationName(toolkitName);
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // Windows that Qt has made already keep the old name: rename them.
    std::vector<Window> made;
    for (QWindow* window : QGuiApplication::allWindows()) {
        if (!window->handle())
            continue;
        const auto id = static_cast<Window>(window->winId());
        if (window->title().isEmpty())
            made.push_back(id);
        for (unsigned long leader : cardinals(id, atom("WM_CLIENT_LEADER"), XA_WINDOW))
            made.push_back(leader);
    }
    for (Window window : made) {
        if (QString::compare(windowTitle(window), title, Qt::CaseInsensitive) == 0)
            setWindowTitle(window, toolkitName);
    }
}

void X11WindowSystem::setRaisedHandler(WindowId window, std::function<void()> handler)
{
    if (!display() || !window)
        return;
    m_raisedHandlers[window] = std::move(handler);
    watchEvents();
}

// Our connection's events are read when its socket has data and, since other
// requests may have queued some already, whenever the GUI thread goes idle.
void X11WindowSystem::watchEvents()
{
    if (m_notifier || !QCoreApplication::instance())
        return;
    m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(m_display), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { handleEvents(); });
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, m_notifier.get(), [this] {
            if (XEventsQueued(m_display, QueuedAlready) > 0)
                handleEvents();
        });
}

// Requests that wait for an answer read the events before it into Xlib's
// queue, where the socket notifier does not see them.
void X11WindowSystem::handleQueuedEventsSoon()
{
    if (m_notifier && XEventsQueued(m_display, QueuedAlready) > 0)
        QTimer::singleShot(0, m_notifier.get(), [this] { handleEvents(); });
}

void X11WindowSystem::handleEvents()
{
    if (m_handling)
        return;
    m_handling = true;
    std::vector<std::function<void()>> due;
    while (XPending(m_display) > 0) {
        XEvent event{};
        XNextEvent(m_display, &event);
        if (event.type != ConfigureNotify)
            continue;
        const auto found = m_raisedHandlers.find(event.xconfigure.window);
        // Lowering it ourselves puts it at the bottom (nothing below it);
        // anything else is someone raising it.
        if (found == m_raisedHandlers.end() || event.xconfigure.above == None)
            continue;
        XLowerWindow(m_display, event.xconfigure.window);
        XSync(m_display, False); // lowered before anyone hears of the notice
        if (found->second)
            due.push_back(found->second);
    }
    m_handling = false;
    for (const auto& handler : due)
        handler();
}

} // namespace

WindowSystem& x11WindowSystem()
{
    static auto* system = new X11WindowSystem; // lives as long as the process, as does its connection
    return *system;
}

} // namespace lexido::platform
