#pragma once

// Starting a program or opening a document, and sleeping: the operating-system
// services the program's commands need beyond files (those are base/fileio.h).
// None of this needs Qt.

#include <functional>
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

// What a caller may follow of a program that the launcher started.
struct StartedProgram {
    // Started through Wine, as a Windows program.
    bool throughWine = false;
    // Whether the started process has ended; empty when nothing was started
    // (a document handed to its opener, a refusal).
    std::function<bool()> ended;
};

// Starts a program or opens a document, like the Windows shell's launcher:
// an executable file is started detached in `directory` (the current folder
// when empty) with `parameters` split at blanks; a name without extension
// that does not exist stands for the same name with ".exe"; any other file
// is opened with xdg-open. A Windows program (known by its content, whatever
// its name and rights) is started through `wine` from PATH; when its folder
// lies in a Wine prefix (a folder holding "drive_c" and "system.reg"),
// WINEPREFIX names that prefix for it. Gives Ok on success, else
// FileNotFound, PathNotFound, AccessDenied, OutOfMemory, BadFormat,
// SharingViolation, NoAssociation (no program for a document, or no Wine for
// a Windows program) or OutOfResources. `started`, when given, tells what
// was started.
LaunchResult launch(const std::string& file, const std::string& parameters, const std::string& directory,
                    int showCommand, StartedProgram* started = nullptr);

// Whether the file is a Windows program: "MZ" at its start, and "PE\0\0" at
// the offset stored at 0x3C, inside the file.
bool isWindowsProgram(const std::string& path);

// The Wine prefix that holds `folder` (the folder itself or the nearest
// ancestor holding "drive_c" and "system.reg"); empty when there is none.
std::string winePrefixOf(const std::string& folder);

} // namespace lexido::platform
