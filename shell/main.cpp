// The program's entry: one running instance per user, the splash window, the
// main window and the editor window, the message loop.

#include <malloc.h>

#include <clocale>
#include <memory>
#include <string>
#include <vector>

#include "base/messages.h"
#include "editor/lexidoedit.h"
#include "platform/dialogs.h"
#include "platform/singleinstance.h"
#include "platform/warmup.h"
#include "platform/windowlook.h"
#include "platform/windows.h"
#include "shell/accessibility.h"
#include "shell/application.h"
#include "shell/form1.h"
#include "shell/globals.h"
#include "shell/splash.h"

namespace {

// The title by which another start of the program finds this one.
const QString kSearchedTitle = QStringLiteral("Lexido");
// The title a second start gives its own application window before it
// searches, so that it cannot find itself.
const QString kThrowAwayTitle = QStringLiteral("Pellix");

// A second start: bring the first instance's application window to the top
// (that instance then brings its windows to the front) and end.
void actAsSecondInstance(lexido::platform::WindowId ownApplicationWindow)
{
    lexido::platform::WindowSystem& windows = lexido::platform::windowSystem();
    lexido::platform::setApplicationTitle(kThrowAwayTitle);
    if (ownApplicationWindow)
        windows.setWindowTitle(ownApplicationWindow, kThrowAwayTitle);
    if (const lexido::platform::WindowId first = windows.findWindow(kSearchedTitle))
        windows.raiseWindow(first);
}

// Brings the program's windows to the front: the editor when it is open
// (modal, above the main window), else the main window.
void bringToFront(QWidget* mainWindow, QWidget* editor)
{
    QWidget* front = editor && editor->isVisible() ? editor : mainWindow;
    if (mainWindow->isMinimized())
        mainWindow->showNormal();
    mainWindow->raise();
    front->raise();
    front->activateWindow();
    // The request comes from the user's second start: asked for as the user's
    // own, a window manager's focus-stealing rule does not hold it back (as
    // it may hold back the toolkit's request under load).
    lexido::platform::windowSystem().setForegroundWindow(static_cast<lexido::platform::WindowId>(front->winId()));
}

} // namespace

int main(int argc, char** argv)
{
    using namespace lexido;
    // One heap for all threads: the threads of the start (the warm-up, the
    // toolkit's) would each take an arena of their own, whose pages stay with
    // the process.
    mallopt(M_ARENA_MAX, 1);
    // DecodeBuffer was allocated when the process started (globals.cpp).
    setCommandLine(std::vector<std::string>(argv, argv + argc));

    // The locale the application object would set: set before the warm-up
    // thread reads it, not while.
    std::setlocale(LC_ALL, "");
    // The font configuration and the collator are made ready on the other
    // core meanwhile.
    platform::StartupWarmUp warmUp;
    TApplication app(argc, argv);
    installAccessibleInterfaces();
    // Every window, menu and message box in the font the windows were laid
    // out for; the system's default font is then never loaded.
    QApplication::setFont(platform::windowFont());
    // The face itself is loaded here, by the first window that measures text:
    // the toolkit keeps its font engines per thread, so loading it ahead on
    // another thread did the work twice and slowed the start.
    platform::setApplicationTitle(applicationTitleFromExecutable(QCoreApplication::applicationFilePath()));
    platform::WindowSystem& windows = platform::windowSystem();
    const platform::WindowId applicationWindow = windows.createApplicationWindow(platform::applicationTitle());

    platform::SingleInstanceGuard guard;
    if (!guard.acquire()) {
        actAsSecondInstance(applicationWindow);
        return 0;
    }

    // The core's messages (the reader of dictionary files) in plain boxes.
    setMessageSink([](const std::string& text) { platform::ShowMessage(QString::fromUtf8(text)); });

    std::unique_ptr<TSplash> splash;
    std::unique_ptr<TForm1> form1;
    warmUp.wait();
    runGuarded([&] {
        splash = std::make_unique<TSplash>();
        splash->show();
        splash->repaint();
        QApplication::processEvents();

        // The editor's controls are made when the user first opens it.
        form1 = std::make_unique<TForm1>(nullptr, TLexidoEdit::Controls::OnFirstShow);
        form1->setSplash(splash.get());
        TLexidoEdit* lexidoEdit = form1->lexidoEdit();

        if (applicationWindow)
            windows.setRaisedHandler(applicationWindow,
                                     [&form1, lexidoEdit] { bringToFront(form1.get(), lexidoEdit); });

        form1->show();
        QApplication::exec();
        return true;
    });

    guard.release();
    return 0;
}
