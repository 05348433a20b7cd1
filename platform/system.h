#pragma once

// Operating-system services as the program's commands need them: the last
// error of a failed call and its text, file copy, rename and delete, the
// current folder, sleeping, and starting a program or opening a document.
// None of this needs Qt.

#include <string>

namespace lexido::platform {

// The error of the last failed call made through this layer (or recorded
// with setLastError). Stored at the failing call, because errno may change
// before a message is shown.
int lastError();
void setLastError(int error);

// The system's text for an error code ("No such file or directory").
std::string errorText(int error);

// Copies a file; the copy may replace an existing target. False on failure,
// with lastError() set.
bool copyFile(const std::string& from, const std::string& to);

// Renames (moves) a file; fails with EEXIST when the target exists, never
// replacing it. False on failure, with lastError() set.
bool renameNoReplace(const std::string& from, const std::string& to);

// Deletes a file: 0 on success, else the errno (ENOENT, EACCES, ...).
int deleteFile(const std::string& path);

// Whether a file (not a folder) exists at the path.
bool fileExists(const std::string& path);

std::string currentFolder();
bool setCurrentFolder(const std::string& path);

void sleepMilliseconds(int ms);

// Starts a program or opens a document, like the Windows shell's launcher:
// an executable file is started detached in `directory` (the current folder
// when empty) with `parameters` split at blanks; a name without extension
// that does not exist stands for the same name with ".exe"; any other file
// is opened with xdg-open. Returns a value above 32 on success, else one of
// 0, 2 (not found), 3 (path not found), 5 (access denied), 8 (out of
// memory), 11 (bad format), 26 (file busy), 31 (no handler for a document).
unsigned launch(const std::string& file, const std::string& parameters, const std::string& directory, int showCommand);

} // namespace lexido::platform
