#pragma once

// The words for a launch refusal, as FileExecute shows them.

#include <QString>

namespace lexido {

// The message for a launcher result of 32 or less, with `file` as the user
// reads it; empty where no box is shown (32, and codes the launcher never
// gives).
QString launchRefusalText(unsigned result, const QString& file);

} // namespace lexido
