// Both windows stand centred on the screen with the window manager's frame,
// the editor at each of its showings, on a real X server (Xvfb), with and
// without a window manager.

#include <QGuiApplication>
#include <QScreen>
#include <QtTest/QTest>

#include "editor/lexidoedit.h"
#include "eventually.h"
#include "shellfixture.h"

// Last: Xlib defines macros (None, Status...) that other headers use as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace lexido::test {
namespace {

// Whether a window manager has announced itself on the root window.
bool windowManagerRunning()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    bool running = false;
    if (check != None) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                               &items, &after, &data) == Success) {
            running = items == 1;
            XFree(data);
        }
    }
    XCloseDisplay(display);
    return running;
}

// The frame is known (under a window manager) and centred on the screen,
// within a pixel for odd differences.
bool frameCentred(const QWidget& window, bool framed)
{
    if (!window.isVisible() || (framed && window.frameGeometry() == window.geometry()))
        return false;
    const QRect area = window.screen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    const int dx = (frame.left() - area.left()) - (area.right() - frame.right());
    const int dy = (frame.top() - area.top()) - (area.bottom() - frame.bottom());
    return std::abs(dx) <= 1 && std::abs(dy) <= 1;
}

std::string describe(const QWidget& window)
{
    const QRect f = window.frameGeometry();
    const QRect a = window.screen()->availableGeometry();
    return "frame " + std::to_string(f.x()) + "," + std::to_string(f.y()) + " " + std::to_string(f.width()) + "x" +
           std::to_string(f.height()) + " on " + std::to_string(a.width()) + "x" + std::to_string(a.height());
}

using Centring = ShellTest;

TEST_F(Centring, BothWindowsStayCentredWithTheirFramesAtEveryShowing)
{
    const bool framed = windowManagerRunning();
    makeForm();
    ASSERT_TRUE(eventually([&] { return frameCentred(*m_form, framed); })) << "main window: " << describe(*m_form);

    for (int showing = 1; showing <= 3; ++showing) {
        m_edit->show();
        ASSERT_TRUE(eventually([&] { return frameCentred(*m_edit, framed); }))
            << "editor, showing " << showing << ": " << describe(*m_edit);
        m_edit->hide();
        ASSERT_TRUE(eventually([&] { return !m_edit->isVisible(); }));
    }
}

} // namespace
} // namespace lexido::test
