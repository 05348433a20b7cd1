#pragma once

// The one place where the core shows a message to the user. The reader of
// packed files reports each of its failures here. The GUI installs a plain
// message box, the command-line tool prints to stderr, tests record the texts.

#include <functional>
#include <string>

namespace lexido {

// The text is UTF-8 (file names appear as the system spells them).
using MessageSink = std::function<void(const std::string& text)>;

// Installs a sink and returns the one it replaces. An empty sink restores the
// default, which prints to stderr.
MessageSink setMessageSink(MessageSink sink);

// Shows a text through the installed sink.
void showMessage(const std::string& text);

} // namespace lexido
