#include "platform/windowlook.h"

#include <QApplication>
#include <QEvent>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <optional>

// Last: Xlib defines macros (None, Status...) that Qt's headers use as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace lexido::platform {
namespace {

// The frame margins seen last on a mapped window of the program: the best
// guess for a window that is about to be mapped.
QMargins g_lastFrame;

// The frame as the window manager announces it on an X11 window
// (_NET_FRAME_EXTENTS: left, right, top, bottom), read afresh: Qt keeps the
// margins it saw first, which are none when it looked before the window was
// framed.
std::optional<QMargins> announcedFrame(const QWidget* window)
{
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display() || !window->internalWinId())
        return std::nullopt;
    Display* display = x11->display();
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", True);
    if (extents == 0)
        return std::nullopt;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::optional<QMargins> frame;
    if (XGetWindowProperty(display, static_cast<Window>(window->internalWinId()), extents, 0, 4, False, XA_CARDINAL,
                           &type, &format, &items, &after, &data) == Success &&
        data) {
        if (type == XA_CARDINAL && format == 32 && items == 4) {
            const auto* values = reinterpret_cast<const long*>(data);
            frame = QMargins(static_cast<int>(values[0]), static_cast<int>(values[2]), static_cast<int>(values[1]),
                             static_cast<int>(values[3]));
        }
        XFree(data);
    }
    return frame;
}

QMargins frameMarginsOf(const QWidget* window)
{
    if (const std::optional<QMargins> announced = announcedFrame(window))
        return *announced;
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

class CentringFilter : public QObject {
public:
    explicit CentringFilter(QWidget* window) : QObject(window), m_window(window)
    {
        // The frame may come without an event to the window (the manager
        // reparents it without moving the client): look for it a while.
        m_poll.setInterval(kPollMilliseconds);
        connect(&m_poll, &QTimer::timeout, this, [this] {
            if (++m_polls >= kPollCount)
                stopSettling();
            else
                settle();
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            // Sent before the window is mapped: centre with the best guess of
            // the frame, and watch for the real one.
            if (!event->spontaneous()) {
                const QMargins known = frameMarginsOf(m_window);
                m_assumed = known.isNull() ? g_lastFrame : known;
                centre(m_assumed);
                m_settling = true;
                m_polls = 0;
                m_poll.start();
            }
            break;
        case QEvent::Hide:
            if (!event->spontaneous())
                stopSettling();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Paint:
        case QEvent::WindowActivate:
        case QEvent::ActivationChange:
            settle();
            break;
        default:
            break;
        }
        return false;
    }

private:
    static constexpr int kPollMilliseconds = 20;
    static constexpr int kPollCount = 100;

    // Centres again once the window's own frame is known, if it differs from
    // the one assumed.
    void settle()
    {
        if (!m_settling || !m_window || !m_window->isVisible())
            return;
        const QMargins frame = frameMarginsOf(m_window);
        // No frame at all: no window manager, or it has not framed the
        // window yet; keep watching.
        if (frame.isNull())
            return;
        stopSettling();
        g_lastFrame = frame;
        if (frame != m_assumed)
            centre(frame);
    }

    void stopSettling()
    {
        m_settling = false;
        m_poll.stop();
    }

    void centre(const QMargins& frame)
    {
        const QScreen* screen = m_window->screen();
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        // The client rectangle, not move(): the position then means the same
        // before and after the window has been framed.
        m_window->setGeometry(clientInCentredFrame(screen->availableGeometry(), m_window->size(), frame));
    }

    QPointer<QWidget> m_window;
    QMargins m_assumed;
    bool m_settling = false;
    QTimer m_poll;
    int m_polls = 0;
};

} // namespace

QStringList windowFontFamilies()
{
    return {QStringLiteral("FreeSans"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
            QStringLiteral("Nimbus Sans"), QStringLiteral("Sans Serif")};
}

QFont windowFont()
{
    QFont font;
    font.setFamilies(windowFontFamilies());
    font.setPixelSize(kWindowFontPixels);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QRect centredFrame(const QRect& available, const QSize& frameSize)
{
    const QPoint topLeft(available.left() + (available.width() - frameSize.width()) / 2,
                         available.top() + (available.height() - frameSize.height()) / 2);
    return {topLeft, frameSize};
}

QRect clientInCentredFrame(const QRect& available, const QSize& clientSize, const QMargins& frame)
{
    const QSize frameSize(clientSize.width() + frame.left() + frame.right(),
                          clientSize.height() + frame.top() + frame.bottom());
    const QRect outer = centredFrame(available, frameSize);
    return {outer.topLeft() + QPoint(frame.left(), frame.top()), clientSize};
}

void keepCentredOnScreen(QWidget* window)
{
    window->installEventFilter(new CentringFilter(window));
}

} // namespace lexido::platform
