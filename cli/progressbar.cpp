/*
 * Draws a label, a 30-cell bar and a percentage on one stderr line, rewritten in place with a
 * carriage return. update() filters calls by percentage and elapsed time before draw() writes
 * anything, and finish() erases the line only if something was drawn.
 */
#include "progressbar.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace lexido::cli {
namespace {

constexpr auto kQuietStart = std::chrono::milliseconds(250);
constexpr auto kMinRedrawInterval = std::chrono::milliseconds(100);
constexpr int kBarWidth = 30;

} // namespace

ProgressBar::ProgressBar(std::string label)
    : m_label(std::move(label)), m_enabled(isatty(STDERR_FILENO) == 1), m_start(Clock::now())
{
}

ProgressBar::~ProgressBar()
{
    finish();
}

void ProgressBar::update(std::uint64_t done, std::uint64_t total)
{
    if (!m_enabled || total == 0)
        return;
    // Clamping done to total keeps the value in 0..100, and the zero-total check above keeps this
    // division defined; 3 of 8 units gives 300 / 8 = 37.
    const int percent = static_cast<int>(std::min<std::uint64_t>(done, total) * 100 / total);
    if (percent == m_percent)
        return;
    const Clock::time_point now = Clock::now();
    if (now - m_start < kQuietStart || (m_drawn && now - m_lastDraw < kMinRedrawInterval))
        return;
    m_lastDraw = now;
    draw(percent);
}

void ProgressBar::finish()
{
    if (!m_drawn)
        return;
    // Back to the start of the line and clear it.
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    // Reset so that a later finish(), such as the destructor's, writes nothing.
    m_drawn = false;
}

void ProgressBar::draw(int percent)
{
    m_percent = percent;
    const int filled = percent * kBarWidth / 100;
    std::string line = "\r" + m_label + " [";
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(kBarWidth - filled), '.');
    line += "] " + std::to_string(percent) + "%\x1b[K";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    m_drawn = true;
}

} // namespace lexido::cli
