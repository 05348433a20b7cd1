#pragma once

// Texts of the core as the windows show them.

#include <QString>

#include <string>
#include <string_view>

namespace lexido {

// A path as the user reads it: file names are bytes in the system's
// encoding (UTF-8 here), which are shown decoded.
QString displayPath(const std::string& path);
// The other way: a path or name the user typed or chose, as file-system bytes.
std::string pathBytes(const QString& shown);

// A Windows-1252 text of the core (a lemma) as a QString, and a QString in
// UTF-8 for the core's functions that take what the user typed.
QString fromCp1252(std::string_view cp1252);
std::string toUtf8(const QString& text);

} // namespace lexido
