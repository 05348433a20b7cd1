#pragma once

// The words for a launch refusal, as FileExecute shows them.

#include <QString>

#include "platform/launch.h"

namespace lexido {

// The message for a refusal of the launcher, with `file` as the user reads
// it; empty where no box is shown (DllNotFound, and values that are no
// refusal).
QString launchRefusalText(platform::LaunchResult result, const QString& file);

} // namespace lexido
