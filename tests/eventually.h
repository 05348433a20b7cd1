#pragma once

// Waiting, in tests, for what other processes, the X server or the window
// manager do in their own time.

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <thread>

namespace lexido::test {

// Lets the event loop run until `done` holds (true), or gives up when the
// time is up (false). The check that held is the one that counts: a window
// of a killed program, say, may still be listed for a moment afterwards.
template <typename Condition>
bool eventually(Condition done, std::chrono::milliseconds timeout = std::chrono::seconds(30))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace lexido::test
