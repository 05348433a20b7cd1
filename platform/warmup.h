#pragma once

// Start-up work done ahead on a second thread. While the application object
// connects to the display (which keeps the GUI thread waiting on the server
// much of the time), the other core reads and parses the font configuration
// and maps its caches, which the first text drawn would otherwise do, and
// opens the locale's collator, which the first loaded dictionary would. What
// is shown, and when, does not change: only the work moves earlier.

#include <thread>

#include <QFont>

namespace lexido::platform {

class StartupWarmUp {
public:
    // Starts the work.
    StartupWarmUp();
    // Waits for it.
    ~StartupWarmUp();
    StartupWarmUp(const StartupWarmUp&) = delete;
    StartupWarmUp& operator=(const StartupWarmUp&) = delete;

    // Waits for the work to end. Call it before the first window is made:
    // from then on the GUI thread uses fonts and the collator itself.
    void wait();

private:
    std::thread m_thread;
};

// Font work done ahead on a second thread once the application object
// exists: the font is matched and its face loaded and shaped with, which
// the first widget that measures text would otherwise do on the GUI thread.
// The font database is shared by all threads and safe to use from any, so
// the GUI thread goes on building windows meanwhile and waits for nothing.
// Ends with the work; destroy it before the application object.
class FontWarmUp {
public:
    explicit FontWarmUp(const QFont& font);
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

private:
    std::thread m_thread;
};

} // namespace lexido::platform
