#pragma once

// Starting a program or opening a document, with a refusal explained in
// words ("FileExecute failure").

#include <string>

#include "platform/launch.h"

namespace lexido {

// Paths are file-system bytes (UTF-8 on Linux), passed on whole. True when
// the launch was accepted; otherwise the reason has been shown in a box
// (except for the one refusal that has no text). `started`, when given,
// tells what was started (see platform::launch).
bool FileExecute(const std::string& file, const std::string& parameters, const std::string& directory, int showCommand,
                 platform::StartedProgram* started = nullptr);

} // namespace lexido
