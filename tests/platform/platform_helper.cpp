// A second process for the platform tests. Modes:
//   lock-probe NAME        exit 0 when it got the single-instance lock, 1 when
//                          another process holds it
//   lock-hold NAME         takes the lock, prints "held", waits to be killed
//   lock-hold-spawn NAME   the same, after starting a child (mode "sleep")
//                          that inherits what it may; prints "held PID"
//   sleep                  waits to be killed
//   window TITLE           shows a Qt window, prints "window ID", runs
//   appwindow TITLE        makes the application window, prints
//                          "appwindow ID", then "raised" at each raise

#include "platform/singleinstance.h"
#include "platform/windows.h"

#include <QApplication>
#include <QWidget>

#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

extern char** environ;

namespace {

using lexido::platform::SingleInstanceGuard;

void say(const char* format, unsigned long value = 0)
{
    std::printf(format, value);
    std::fflush(stdout);
}

[[noreturn]] void waitForever()
{
    for (;;)
        ::pause();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const char* mode = argv[1];
    const char* argument = argc > 2 ? argv[2] : "";

    if (std::strcmp(mode, "sleep") == 0)
        waitForever();
    if (std::strcmp(mode, "lock-probe") == 0) {
        SingleInstanceGuard guard(argument);
        return guard.acquire() && guard.held() ? 0 : 1;
    }
    if (std::strcmp(mode, "lock-hold") == 0 || std::strcmp(mode, "lock-hold-spawn") == 0) {
        SingleInstanceGuard guard(argument);
        if (!guard.acquire() || !guard.held())
            return 1;
        if (std::strcmp(mode, "lock-hold") == 0) {
            say("held\n");
        } else {
            pid_t child = 0;
            char sleepMode[] = "sleep";
            char* childArgs[] = {argv[0], sleepMode, nullptr};
            if (::posix_spawn(&child, argv[0], nullptr, nullptr, childArgs, environ) != 0)
                return 3;
            say("held %lu\n", static_cast<unsigned long>(child));
        }
        waitForever();
    }

    QApplication app(argc, argv);
    if (std::strcmp(mode, "window") == 0) {
        QWidget window;
        window.setWindowTitle(QString::fromUtf8(argument));
        window.resize(200, 100);
        window.show();
        say("window %lu\n", static_cast<unsigned long>(window.winId()));
        return app.exec();
    }
    if (std::strcmp(mode, "appwindow") == 0) {
        auto& windows = lexido::platform::windowSystem();
        const lexido::platform::WindowId id = windows.createApplicationWindow(QString::fromUtf8(argument));
        windows.setRaisedHandler(id, [] { say("raised\n"); });
        say("appwindow %lu\n", id);
        return app.exec();
    }
    return 2;
}
