// Times a desktop program's start from outside: starts it, watches the X
// server for the moment its window titled "Splash" is unmapped, prints the
// time since the start and the program's peak memory, and ends the program.
//
// Usage: lexido_startup_timer PROGRAM [ARGUMENT...]
// Output: one line, "<milliseconds> <peak resident kilobytes> <processor
// milliseconds>".
//
// It works with and without a window manager: every top-level window created
// is watched itself, so its unmapping is seen also after a reparenting manager
// has put it into a frame.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kSplashTitle = "Splash";
constexpr auto kTimeout = std::chrono::seconds(15);
constexpr auto kGraceAfterTerm = std::chrono::seconds(5);

// Windows may go away before their title is read: ignore such errors.
int ignoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

bool isSplash(Display* display, Window window)
{
    char* name = nullptr;
    if (!XFetchName(display, window, &name) || !name)
        return false;
    const bool splash = std::strcmp(name, kSplashTitle) == 0;
    XFree(name);
    return splash;
}

// Ends the child: SIGTERM, then SIGKILL if it lingers. Returns its usage.
rusage endChild(pid_t child)
{
    rusage usage{};
    int status = 0;
    ::kill(child, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kGraceAfterTerm;
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t done = ::wait4(child, &status, WNOHANG, &usage);
        if (done == child)
            return usage;
        ::usleep(10000);
    }
    ::kill(child, SIGKILL);
    ::wait4(child, &status, 0, &usage);
    return usage;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "%s: cannot open the X display\n", argv[0]);
        return 2;
    }
    XSetErrorHandler(ignoreXErrors);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int error = ::posix_spawnp(&child, argv[1], nullptr, nullptr, argv + 1, environ);
    if (error != 0) {
        std::fprintf(stderr, "%s: cannot start %s: %s\n", argv[0], argv[1], std::strerror(error));
        return 2;
    }

    // Windows seen mapped: an unmapping counts only after a mapping (a
    // manager's reparenting of a window not yet shown is no hiding).
    std::set<Window> mapped;
    bool seen = false;
    auto stop = start;
    while (!seen) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
                // Its own events follow it into a manager's frame. It may
                // have been mapped before this selection took effect.
                const Window window = event.xcreatewindow.window;
                XSelectInput(display, window, StructureNotifyMask);
                XWindowAttributes attributes;
                if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state != IsUnmapped)
                    mapped.insert(window);
            } else if (event.type == MapNotify) {
                mapped.insert(event.xmap.window);
            } else if (event.type == UnmapNotify && !event.xunmap.send_event && mapped.count(event.xunmap.window) &&
                       isSplash(display, event.xunmap.window)) {
                stop = std::chrono::steady_clock::now();
                seen = true;
                break;
            }
        }
        if (seen)
            break;
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "%s: %s ended before its splash window went\n", argv[0], argv[1]);
            return 1;
        }
        if (std::chrono::steady_clock::now() - start > kTimeout) {
            endChild(child);
            std::fprintf(stderr, "%s: no splash window went within %lld s\n", argv[0],
                         static_cast<long long>(kTimeout.count()));
            return 1;
        }
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        ::poll(&connection, 1, 20);
    }

    const rusage usage = endChild(child);
    XCloseDisplay(display);
    const double ms = std::chrono::duration<double, std::milli>(stop - start).count();
    // The processor time of the whole run (all threads, to its end), which a
    // busy machine stretches less than the clock.
    const double cpuMs =
        (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    std::printf("%.1f %ld %.1f\n", ms, usage.ru_maxrss, cpuMs);
    return 0;
}
