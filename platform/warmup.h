#pragma once

// Start-up work done ahead on a second thread. While the application object
// connects to the display (which keeps the GUI thread waiting on the server
// much of the time), the other core reads and parses the font configuration
// and maps its caches, which the first text drawn would otherwise do, and
// opens the locale's collator, which the first loaded dictionary would. What
// is shown, and when, does not change: only the work moves earlier.

#include <thread>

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

} // namespace lexido::platform
