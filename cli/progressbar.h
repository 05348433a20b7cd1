#pragma once

// A one-line progress bar on stderr for the long commands (merge, split).
//
// It draws only when stderr is a terminal, so scripts and pipes see nothing
// of it. Quick runs stay silent: nothing is drawn in the first quarter of a
// second. After that the bar is redrawn when its percentage changes, at most
// every 100 ms, and erased when the work ends.

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

namespace lexido::cli {

class ProgressBar {
public:
    explicit ProgressBar(std::string label);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // False when stderr is not a terminal; update() then does nothing.
    bool enabled() const { return m_enabled; }

    // The text before the bar, shown from the next redraw on.
    void setLabel(std::string label) { m_label = std::move(label); }

    // `done` of `total` units are finished.
    void update(std::uint64_t done, std::uint64_t total);

    // Erases the bar (also done by the destructor).
    void finish();

private:
    using Clock = std::chrono::steady_clock;

    void draw(int percent);

    std::string m_label;
    bool m_enabled;
    bool m_drawn = false;
    int m_percent = -1;
    Clock::time_point m_start;
    Clock::time_point m_lastDraw;
};

} // namespace lexido::cli
