#pragma once

// What screen readers are told about the program's windows beyond the names
// and descriptions set where the controls are made: the roles the toolkit
// gets wrong for our kinds of widgets, the status bar's text, and the name
// the application is announced by.

#include <QString>

namespace lexido {

// The name the application is announced by. The toolkit's application name
// stays what the window titles need (see platform::createApplicationWindow).
inline const QString kAccessibleApplicationName = QStringLiteral("Lexido");

// Installs the interfaces that give
// - the application object the name kAccessibleApplicationName;
// - a top-level window of no more special kind the role of a frame (the
//   toolkit calls it a client area, "filler" to a screen reader);
// - a plain QFrame the role of a panel (the toolkit calls it a border,
//   which screen readers announce as a frame, a top-level window);
// - the handles that resize (splitter handles, size grips), which have no
//   role a screen reader knows, the role of a separator;
// - the status bar its role and its message as text, whose changes it sends
//   as text updates (see TStatusBar::setPanelText).
// Call once, right after the application object is made (the toolkit's own
// factory comes with it) and before the first window. Calling it again does
// nothing.
void installAccessibleInterfaces();

} // namespace lexido
