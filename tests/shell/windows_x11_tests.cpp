// Both windows stand centred on the screen with the window manager's frame,
// the editor at each of its showings, on a real X server (Xvfb), with and
// without a window manager.

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>

#include "editor/lexidoedit.h"
#include "eventually.h"
#include "platform/windows.h"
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

// ---- the active window after the editor closes ----

// Types keys into the focused window through the X server, as the user does.
void typeKeys(std::initializer_list<unsigned> keys)
{
    platform::WindowSystem& windows = platform::windowSystem();
    for (const unsigned key : keys)
        windows.sendKey(key, false);
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key)
        windows.sendKey(*key, true);
}

constexpr unsigned kEscape = 0x1B;

bool activeWithFocus(QWidget& window)
{
    return window.isActiveWindow() && platform::windowSystem().hasFocusIn(window.winId());
}

using EditorClosing = ShellTest;

// The editor is opened with Alt+E, closed with Escape and "No" to the
// question about its unsaved edits, ten times over: each time the main window
// is the active window again, and the next Alt+E reaches it.
TEST_F(EditorClosing, LeavesTheMainWindowActiveEveryTime)
{
    constexpr int kRounds = 10;
    writeDictionary("a.OVD", {"one"});
    makeForm();
    clickEntry(QStringLiteral("a.OVD"));
    ASSERT_TRUE(m_edit->dictionary().add("keepthree"));
    m_script.reset(); // the real close question, answered by a key
    m_form->activateWindow();
    ASSERT_TRUE(eventually([&] { return activeWithFocus(*m_form); }, std::chrono::seconds(10)));

    // Each step waits for what the last key brought about; the keys are typed
    // from a timer, which also runs inside the editor's and the box's loops.
    enum class Step { OpenEditor, CloseEditor, AnswerNo, WaitClosed, CheckActive, Done };
    Step step = Step::OpenEditor;
    int round = 1;
    int activeAfterClosing = 0;
    std::string failures;
    QElapsedTimer sinceStep;
    sinceStep.start();
    const auto next = [&](Step to) {
        step = to;
        sinceStep.restart();
    };
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        const bool late = sinceStep.elapsed() > 5000;
        switch (step) {
        case Step::OpenEditor:
            if (activeWithFocus(*m_form)) {
                typeKeys({platform::VK_MENU, 'E'});
                next(Step::CloseEditor);
            }
            break;
        case Step::CloseEditor:
            if (m_edit->isVisible() && activeWithFocus(*m_edit)) {
                typeKeys({kEscape});
                next(Step::AnswerNo);
            } else if (late) {
                failures += " round " + std::to_string(round) + ": Alt+E did not open the editor;";
                next(Step::Done);
            }
            break;
        case Step::AnswerNo:
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                box && activeWithFocus(*box)) {
                typeKeys({'N'});
                next(Step::WaitClosed);
            } else if (late) {
                failures += " round " + std::to_string(round) + ": no question after Escape;";
                next(Step::Done);
            }
            break;
        case Step::WaitClosed:
            if (!m_edit->isVisible())
                next(Step::CheckActive);
            else if (late) {
                failures += " round " + std::to_string(round) + ": the editor stayed open;";
                next(Step::Done);
            }
            break;
        case Step::CheckActive:
            if (activeWithFocus(*m_form) || sinceStep.elapsed() > 2000) {
                if (activeWithFocus(*m_form))
                    ++activeAfterClosing;
                else
                    failures += " round " + std::to_string(round) + ": no active window;";
                if (++round > kRounds) {
                    next(Step::Done);
                } else {
                    // Even after a failure the next round starts from an
                    // active main window.
                    m_form->activateWindow();
                    next(Step::OpenEditor);
                }
            }
            break;
        case Step::Done:
            break;
        }
    });
    driver.start();
    ASSERT_TRUE(eventually([&] { return step == Step::Done; }, std::chrono::seconds(120))) << failures;
    EXPECT_EQ(activeAfterClosing, kRounds) << failures;
    EXPECT_EQ(m_edit->lemmata().count(), 2u) << "the unsaved edit stays in the list";
}

} // namespace
} // namespace lexido::test
