#pragma once

// Shared steps of the long commands of both windows: the hourglass cursor and
// the message pass.

#include <QApplication>

namespace lexido {

// The hourglass over the whole program while a long step runs; the normal
// cursor comes back when the object goes, whatever way the step ends.
class HourglassCursor {
public:
    HourglassCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourglassCursor() { QApplication::restoreOverrideCursor(); }
    HourglassCursor(const HourglassCursor&) = delete;
    HourglassCursor& operator=(const HourglassCursor&) = delete;
};

// Handles the window messages queued at this moment (painting, clicks, key
// presses, timer ticks), then returns.
inline void passMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace lexido
