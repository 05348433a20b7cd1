#pragma once

// The two system message boxes of the program.

#include <QString>

class QWidget;

namespace lexido {

// A warning box with the system's text for the last error recorded by the
// platform layer (platform::lastError()), under the given caption, no owner.
void ShowLastError(const QString& caption);

// Raises `owner`, then asks the Yes/No question over it under the caption
// "Please confirm"; true exactly when the answer is Yes.
bool AskConfirm(const QString& question, QWidget* owner);

} // namespace lexido
