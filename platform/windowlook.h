#pragma once

// How the program's windows look and where they stand: the font they were
// laid out for, and centring on the screen with the window manager's frame.

#include <QFont>
#include <QMargins>
#include <QRect>
#include <QStringList>

class QWidget;

namespace lexido::platform {

// The font families of the windows, best first. The layout was drawn for a
// Windows bitmap sans at 8 points (11 pixels); FreeSans (Debian package
// fonts-freefont-ttf) comes closest to its widths of what Debian ships, the
// Helvetica-metric fonts next; the generic sans when none of them is there.
QStringList windowFontFamilies();

// The windows' font: the first of windowFontFamilies() that is installed, at
// 11 pixels.
QFont windowFont();
constexpr int kWindowFontPixels = 11;

// The frame-inclusive rectangle of a window of `frameSize` centred in
// `available`, and the client rectangle inside it for these frame margins.
QRect centredFrame(const QRect& available, const QSize& frameSize);
QRect clientInCentredFrame(const QRect& available, const QSize& clientSize, const QMargins& frame);

// Centres the top-level window on its screen, frame included, at each of its
// showings. Before the window is mapped the frame of the window manager is
// not known yet: the window is centred with the frame seen last (on any of
// the program's windows), and centred again once its own frame is known if
// that differs, so there is a jump only on the program's first showing.
void keepCentredOnScreen(QWidget* window);

} // namespace lexido::platform
