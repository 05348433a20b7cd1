#pragma once

// Starting a program or opening a document, and sleeping: the operating-system
// services the program's commands need beyond files (those are base/fileio.h).
// None of this needs Qt.

#include <string>

namespace lexido::platform {

// What the launcher answers, with the numbers its callers have always known:
// above 32 a success, 32 and below a refusal.
enum class LaunchResult : unsigned {
    OutOfResources = 0,
    FileNotFound = 2,
    PathNotFound = 3,
    AccessDenied = 5,
    OutOfMemory = 8,
    BadFormat = 11,
    SharingViolation = 26,
    AssociationIncomplete = 27,
    DdeTimeout = 28,
    DdeFailed = 29,
    DdeBusy = 30,
    NoAssociation = 31,
    DllNotFound = 32,
    Ok = 33,
};

// Whether the launcher accepted the request.
constexpr bool launched(LaunchResult result)
{
    return static_cast<unsigned>(result) > 32;
}

void sleepMilliseconds(int ms);

// Starts a program or opens a document, like the Windows shell's launcher:
// an executable file is started detached in `directory` (the current folder
// when empty) with `parameters` split at blanks; a name without extension
// that does not exist stands for the same name with ".exe"; any other file
// is opened with xdg-open. Gives Ok on success, else FileNotFound,
// PathNotFound, AccessDenied, OutOfMemory, BadFormat, SharingViolation,
// NoAssociation (no program for a document) or OutOfResources.
LaunchResult launch(const std::string& file, const std::string& parameters, const std::string& directory,
                    int showCommand);

} // namespace lexido::platform
