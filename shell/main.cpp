// The program's entry: one running instance per user, the splash window, the
// main window and the editor window, the message loop.

#include <QElapsedTimer>
#include <QTimer>

#include <malloc.h>

#include <clocale>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "base/messages.h"
#include "editor/lexidoedit.h"
#include "helpers/display.h"
#include "operations/dictionaryfolder.h"
#include "platform/dialogs.h"
#include "platform/singleinstance.h"
#include "platform/warmup.h"
#include "platform/windowlook.h"
#include "platform/windows.h"
#include "shell/accessibility.h"
#include "shell/application.h"
#include "shell/folderchoice.h"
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
    // it may hold back the toolkit's request under load). A manager that
    // ignores it (Weston's, for X programs) leaves the focus where it was:
    // the window then takes the focus itself, as without a window manager.
    lexido::platform::WindowSystem& windows = lexido::platform::windowSystem();
    const auto window = static_cast<lexido::platform::WindowId>(front->winId());
    windows.setForegroundWindow(window);
    constexpr int kFocusWaitMs = 2000;
    constexpr int kCheckIntervalMs = 50;
    auto* check = new QTimer(front);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(check, &QTimer::timeout, front, [check, started, window, &windows] {
        if (windows.hasFocusIn(window)) {
            check->deleteLater();
        } else if (started->elapsed() >= kFocusWaitMs) {
            windows.raiseWindow(window);
            windows.focusWindow(window);
            check->deleteLater();
        }
    });
    check->start(kCheckIntervalMs);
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
    platform::preferX11Platform();
    TApplication app(argc, argv);
    installAccessibleInterfaces();
    // Every window, menu and message box in the font the windows were laid
    // out for; the system's default font is then never loaded.
    QApplication::setFont(platform::windowFont());
    // The face itself is loaded here, by the first window that measures text:
    // the toolkit keeps its font engines per thread, so loading it ahead on
    // another thread did the work twice and slowed the start.
    // An installed copy is "Lexido" whatever its executable is called.
    setFolderSetup(folderSetupOfProcess(pathBytes(QCoreApplication::applicationFilePath())));
    platform::setApplicationTitle(applicationTitleFor(folderSetup().kind, QCoreApplication::applicationFilePath()));
    platform::WindowSystem& windows = platform::windowSystem();
    const platform::WindowId applicationWindow = windows.createApplicationWindow(platform::applicationTitle());

    platform::SingleInstanceGuard guard;
    if (!guard.acquire()) {
        // The running instance keeps its folder.
        if (const FolderOption option = takeFolderOption(commandLine()); option.folder || option.missingValue)
            std::cerr << "Lexido: Lexido is already running; --folder is ignored.\n";
        actAsSecondInstance(applicationWindow);
        return 0;
    }

    // The core's messages (the reader of dictionary files) in plain boxes.
    setMessageSink([](const std::string& text) { platform::ShowMessage(QString::fromUtf8(text)); });

    std::unique_ptr<TSplash> splash;
    std::unique_ptr<TForm1> form1;
    warmUp.wait();
    runGuarded([&] {
        // The dictionary folder: --folder, the executable's own, or an
        // installed copy's remembered one (chosen by the user on its first
        // start).
        setDictionaryFolderForStart(startDictionaryFolder(commandLine(), std::cerr));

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
