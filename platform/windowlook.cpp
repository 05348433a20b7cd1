#include "platform/windowlook.h"

#include <QEvent>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace lexido::platform {
namespace {

// The frame margins seen last on a mapped window of the program: the best
// guess for a window that is about to be mapped.
QMargins g_lastFrame;

QMargins frameMarginsOf(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

class CentringFilter : public QObject {
public:
    explicit CentringFilter(QWidget* window) : QObject(window), m_window(window) {}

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
            }
            break;
        case QEvent::Hide:
            if (!event->spontaneous())
                m_settling = false;
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Paint:
        case QEvent::WindowActivate:
        case QEvent::ActivationChange:
            if (m_settling && m_window->isVisible()) {
                const QMargins frame = frameMarginsOf(m_window);
                // No frame at all: no window manager, or it has not framed the
                // window yet; keep watching.
                if (!frame.isNull()) {
                    m_settling = false;
                    g_lastFrame = frame;
                    if (frame != m_assumed)
                        centre(frame);
                }
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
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
