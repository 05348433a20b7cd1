#pragma once

// The two system message boxes of the program.

#include <QString>

class QWidget;

namespace lexido {

// A warning box with the system's text for `error` (an errno value, as an
// IoResult carries it), under the given caption, no owner.
void ShowLastError(const QString& caption, int error);

// Raises `owner`, then asks the Yes/No question over it under the caption
// "Please confirm"; true exactly when the answer is Yes.
bool AskConfirm(const QString& question, QWidget* owner);

// A warning over `owner`: the text, captioned with the application title,
// warning icon, OK.
void warn(QWidget* owner, const QString& text);

} // namespace lexido
