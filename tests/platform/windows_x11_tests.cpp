// The window system on a real X server (Xvfb), with and without a window
// manager: finding windows of other programs by title, the application
// window and its raise notices, focus, typed keys, and windows that vanish.

#include "helpers/messageboxes.h"
#include "platform/dialogs.h"
#include "platform/windows.h"

#include "helperprocess.h"
#include "qstringprinter.h"
#include "tests/eventually.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <thread>

namespace lexido::platform {
namespace {

using test::eventually;

using test::HelperProcess;

// Parses a helper's "word NUMBER" line. For example, "window 42" with word "window" gives 42,
// while "appwindow 42" gives 0 because the prefix differs. A number that is not readable also
// gives 0, which the tests treat as failure.
WindowId idFrom(const QString& line, const QString& word)
{
    return line.startsWith(word + QLatin1Char(' ')) ? line.mid(word.size() + 1).toULong() : 0;
}

class X11Windows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test here talks to the X server, so any other Qt platform skips the test instead
        // of failing it.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display (QT_QPA_PLATFORM=xcb)";
    }
    WindowSystem& windows = windowSystem();
};

TEST_F(X11Windows, FindAnotherProgramsWindowByItsWholeTitleWithoutRegardToCase)
{
    HelperProcess helper({QStringLiteral("window"), QStringLiteral("Lexido")});
    const WindowId id = idFrom(helper.readLine(), QStringLiteral("window"));
    ASSERT_NE(id, 0u);
    // The helper prints its id before the window and its title reach the server, so the search is
    // retried until it finds the window.
    ASSERT_TRUE(eventually([&] { return windows.findWindow(QStringLiteral("lexido")) == id; }));
    EXPECT_EQ(windows.findWindow(QStringLiteral("LEXIDO")), id);
    EXPECT_EQ(windows.windowTitle(id), QStringLiteral("Lexido"));
    // A longer title and a shorter prefix both find nothing: only the whole title matches.
    EXPECT_EQ(windows.findWindow(QStringLiteral("Lexido - x")), 0u);
    EXPECT_EQ(windows.findWindow(QStringLiteral("Lexid")), 0u);
}

TEST_F(X11Windows, MatchTitlesBeyondAsciiWithoutRegardToCase)
{
    HelperProcess helper({QStringLiteral("window"), QStringLiteral("Wörterbuch Äpfel")});
    const WindowId id = idFrom(helper.readLine(), QStringLiteral("window"));
    ASSERT_NE(id, 0u);
    // Case is ignored beyond ASCII too: "Ö" matches "ö" and "ä" matches "Ä".
    ASSERT_TRUE(eventually([&] { return windows.findWindow(QStringLiteral("WÖRTERBUCH äpfel")) == id; }));
    EXPECT_EQ(windows.windowTitle(id), QStringLiteral("Wörterbuch Äpfel"));
}

TEST_F(X11Windows, FindTheHiddenApplicationWindowOfAnotherProgramAndLetItNoticeEachRaise)
{
    HelperProcess owner({QStringLiteral("appwindow"), QStringLiteral("Lexido")});
    const WindowId id = idFrom(owner.readLine(), QStringLiteral("appwindow"));
    ASSERT_NE(id, 0u);
    // No retry is needed here: the helper's application window is found as soon as its id is
    // printed.
    EXPECT_EQ(windows.findWindow(QStringLiteral("Lexido")), id);
    ASSERT_TRUE(windows.raiseWindow(id));
    // Each raise makes the owner print "raised" from its handler. Reading a second line shows
    // every raise is noticed, not only the first.
    EXPECT_EQ(owner.readLine(), QStringLiteral("raised"));
    ASSERT_TRUE(windows.raiseWindow(id));
    EXPECT_EQ(owner.readLine(), QStringLiteral("raised"));
}

TEST_F(X11Windows, NoticeARaiseOfTheirOwnApplicationWindow)
{
    const WindowId own = windows.createApplicationWindow(QStringLiteral("Lexido own"));
    ASSERT_NE(own, 0u);
    int raised = 0;
    windows.setRaisedHandler(own, [&raised] { ++raised; });
    ASSERT_TRUE(windows.raiseWindow(own));
    // In this process the handler runs from the event loop, so the count is polled while events
    // are handled, rising to 1 and then 2.
    EXPECT_TRUE(eventually([&] { return raised == 1; }));
    ASSERT_TRUE(windows.raiseWindow(own));
    EXPECT_TRUE(eventually([&] { return raised == 2; }));
}

TEST_F(X11Windows, NoLongerFindARetitledApplicationWindow)
{
    const WindowId own = windows.createApplicationWindow(QStringLiteral("Lexido retitled"));
    ASSERT_NE(own, 0u);
    EXPECT_EQ(windows.findWindow(QStringLiteral("lexido RETITLED")), own);
    windows.setWindowTitle(own, QStringLiteral("Pellix retitled"));
    // After the retitle, the old title finds nothing and the new one finds the same id.
    EXPECT_EQ(windows.findWindow(QStringLiteral("Lexido retitled")), 0u);
    EXPECT_EQ(windows.findWindow(QStringLiteral("Pellix retitled")), own);
}

TEST_F(X11Windows, KeepTheApplicationWindowTheOnlyOneOfTheProgramWithItsTitle)
{
    // Qt titles its own hidden windows, and those without a title, with the
    // application name, which is normally the executable's name.
    const QString previousName = QCoreApplication::applicationName();
    // Qt titles the untitled window with this name, so a window of this program carries the title
    // before the application window is made.
    QCoreApplication::setApplicationName(QStringLiteral("Lexido named"));
    QWidget untitled;
    untitled.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&untitled));
    ASSERT_TRUE(eventually([&] { return windows.findWindow(QStringLiteral("Lexido named")) != 0; }));

    // Made under the same title in other case, the application window must end up the only match.
    // The application name is changed afterwards, as the check below shows, so Qt's windows no
    // longer carry the title.
    const WindowId own = windows.createApplicationWindow(QStringLiteral("LEXIDO NAMED"));
    ASSERT_NE(own, 0u);
    EXPECT_EQ(windows.findWindow(QStringLiteral("lexido named")), own);
    std::vector<WindowId> named;
    for (WindowId window : windows.topLevelWindows()) {
        if (windows.windowTitle(window).compare(QStringLiteral("Lexido named"), Qt::CaseInsensitive) == 0)
            named.push_back(window);
    }
    EXPECT_EQ(named, std::vector<WindowId>{own});
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Lexido named-qt"));
    // The name is restored so later tests see the toolkit's own name.
    QCoreApplication::setApplicationName(previousName);
}

TEST_F(X11Windows, ShowABoxWithAnEmptyCaptionUnderAnEmptyTitle)
{
    // Qt would put the application name there.
    QString title = QStringLiteral("(not shown)");
    // The box runs its own modal loop, so a timer polls every 10 ms, reads the box's title from
    // the server and closes it. Closing ends the loop with IDOK.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || !box->isVisible())
            return;
        title = windows.windowTitle(static_cast<WindowId>(box->winId()));
        box->close();
    });
    watch.start(10);
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("text"), QString(), MB_TASKMODAL | MB_ICONWARNING), IDOK);
    // A title of blanks counts as empty too.
    EXPECT_TRUE(title.trimmed().isEmpty()) << title.toStdString();
}

TEST_F(X11Windows, AskConfirmBringsItsOwnerForwardBeforeAsking)
{
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("Owner"));
    QWidget other;
    other.setWindowTitle(QStringLiteral("Other"));
    owner.show();
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    // The other window is made active first, so the owner can only become active through
    // AskConfirm.
    other.activateWindow();
    ASSERT_TRUE(eventually([&] { return other.isActiveWindow(); }));

    DialogScript script;
    script.answerBox(IDYES);
    // The scripted answer IDYES makes AskConfirm return true without a user.
    EXPECT_TRUE(AskConfirm(QStringLiteral("Sure?"), &owner));
    EXPECT_TRUE(eventually([&] { return owner.isActiveWindow(); }));
}

TEST_F(X11Windows, SurviveAWindowThatVanishesBetweenSearchAndRaise)
{
    WindowId id = 0;
    {
        HelperProcess helper({QStringLiteral("window"), QStringLiteral("Short-lived")});
        id = idFrom(helper.readLine(), QStringLiteral("window"));
        ASSERT_NE(id, 0u);
        ASSERT_TRUE(eventually([&] { return windows.findWindow(QStringLiteral("Short-lived")) == id; }));
    } // killed: its windows go with its connection
    // Once the helper is killed its window goes away. Each call on the stale id must then fail
    // with false or an empty title, and listing windows must still work afterwards.
    ASSERT_TRUE(eventually([&] { return windows.findWindow(QStringLiteral("Short-lived")) == 0; }));
    EXPECT_FALSE(windows.raiseWindow(id));
    EXPECT_FALSE(windows.setForegroundWindow(id));
    EXPECT_TRUE(windows.windowTitle(id).isEmpty());
    EXPECT_FALSE(windows.topLevelWindows().empty());
}

TEST_F(X11Windows, GiveTheFocusToAWindowAndTypeIntoIt)
{
    QWidget other;
    other.setWindowTitle(QStringLiteral("Other"));
    other.resize(200, 100);
    QLineEdit edit;
    edit.setWindowTitle(QStringLiteral("Typed into"));
    edit.resize(200, 40);
    other.show();
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));

    const auto otherId = static_cast<WindowId>(other.winId());
    const auto editId = static_cast<WindowId>(edit.winId());
    // Once viewable, one request each; then the focus follows.
    ASSERT_TRUE(eventually([&] { return windows.setForegroundWindow(otherId); }));
    ASSERT_TRUE(eventually([&] { return windows.focusedWindow() == otherId; }));
    ASSERT_TRUE(eventually([&] { return windows.setForegroundWindow(editId); }));
    ASSERT_TRUE(eventually([&] { return windows.focusedWindow() == editId && edit.isActiveWindow(); }));

    // Virtual key codes are sent as press and release pairs. Without Shift the letter arrives
    // lowercase, so the field reads "f3".
    windows.sendKey('F', false);
    windows.sendKey('F', true);
    windows.sendKey('3', false);
    windows.sendKey('3', true);
    EXPECT_TRUE(eventually([&] { return edit.text() == QStringLiteral("f3"); })) << edit.text().toStdString();
    // Left moves the cursor from after "3", position 2, to position 1.
    windows.sendKey(VK_LEFT, false);
    windows.sendKey(VK_LEFT, true);
    EXPECT_TRUE(eventually([&] { return edit.cursorPosition() == 1; }));
}

TEST_F(X11Windows, TellTheFocusInAWindowInsideATopLevelOne)
{
    QWidget top;
    top.setWindowTitle(QStringLiteral("Holding a control"));
    top.resize(200, 100);
    QWidget control(&top);
    control.setAttribute(Qt::WA_NativeWindow); // a window of its own on the server
    control.setGeometry(10, 10, 100, 40);
    QWidget other;
    other.setWindowTitle(QStringLiteral("Other"));
    other.resize(200, 100);
    top.show();
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));

    const auto topId = static_cast<WindowId>(top.winId());
    const auto controlId = static_cast<WindowId>(control.winId());
    const auto otherId = static_cast<WindowId>(other.winId());
    // The control must have a server window of its own, or the focus would never be inside a child
    // window.
    ASSERT_NE(topId, controlId);
    // The focus follows the request asynchronously, so the request and the focus check are retried
    // together.
    ASSERT_TRUE(eventually([&] { return windows.setForegroundWindow(otherId) && windows.hasFocusIn(otherId); }));
    EXPECT_FALSE(windows.hasFocusIn(topId));
    // The control itself takes the focus: it is in the top-level window.
    ASSERT_TRUE(eventually([&] { return windows.setForegroundWindow(controlId) && windows.hasFocusIn(controlId); }));
    // Focus in the control counts as focus in its top-level window and not in the other one.
    EXPECT_TRUE(windows.hasFocusIn(topId));
    EXPECT_FALSE(windows.hasFocusIn(otherId));
}

TEST_F(X11Windows, OpenAMenuWithAltAndItsAccessKey)
{
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("With a menu"));
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Open"));
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto id = static_cast<WindowId>(window.winId());
    ASSERT_TRUE(eventually([&] { return windows.setForegroundWindow(id); }));
    ASSERT_TRUE(eventually([&] { return windows.focusedWindow() == id && window.isActiveWindow(); }));

    // As the host editor's help is opened: Alt down, F down, Alt up, F up.
    windows.sendKey(VK_MENU, false);
    windows.sendKey('F', false);
    windows.sendKey(VK_MENU, true);
    windows.sendKey('F', true);
    // The access key of "&File" opens that menu.
    EXPECT_TRUE(eventually([&] { return file->isVisible(); }));
    // Pressing and releasing this key closes the open menu again, as the following check expects.
    windows.sendKey(0x1B, false);
    windows.sendKey(0x1B, true);
    EXPECT_TRUE(eventually([&] { return !file->isVisible(); }));
}

} // namespace
} // namespace lexido::platform
