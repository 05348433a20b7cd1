#pragma once

// Where the dictionaries live.
//
// A portable copy (one run from a folder of its own, or beside the host
// editor) keeps its dictionaries in its own folder and keeps no settings. An
// installed copy (its executable in the install prefix's bin folder) keeps
// them in a folder the user chose, remembered from run to run in a small
// settings file. This module decides which kind of copy runs, reads and
// writes that settings file, finds the host editor's folders in the user's
// Wine prefixes, prepares the user's own dictionary folder, and takes the
// `--folder` option out of a command line. It shows nothing: the windows ask
// and show.

#include <optional>
#include <string>
#include <vector>

#include "base/fileio.h"

namespace lexido {

enum class CopyKind { Portable, Installed };

// Installed when the executable's folder is the install prefix's bin folder,
// both compared as canonical paths (links resolved); every other copy is
// portable. A path that cannot be resolved is compared as it is given.
CopyKind copyKindOf(const std::string& executablePath, const std::string& installBinDir);

// The folders of the user's environment the settings and the search depend
// on, as the environment gives them (empty when unset).
struct FolderEnvironment {
    std::string home;       // HOME
    std::string configHome; // XDG_CONFIG_HOME
    std::string dataHome;   // XDG_DATA_HOME
    std::string winePrefix; // WINEPREFIX
};

// The settings file: $XDG_CONFIG_HOME/lexido/lexido.conf, with
// ~/.config for an unset or relative XDG_CONFIG_HOME.
std::string settingsFilePath(const FolderEnvironment& environment);
// The user's own dictionary folder, with its trailing "/":
// $XDG_DATA_HOME/lexido/, with ~/.local/share for an unset or relative
// XDG_DATA_HOME.
std::string userDictionaryFolder(const FolderEnvironment& environment);

// What the settings file held. `folder` is the dictionary folder last used
// (with its trailing "/"), empty when the file is missing, unreadable or
// damaged (no absolute folder in it); `error` is the read's error (ENOENT for
// a missing file), `damaged` tells a file that was read but held no usable
// folder.
struct FolderSettings {
    std::string folder;
    IoResult error;
    bool damaged = false;
};
FolderSettings readFolderSettings(const std::string& settingsPath);

// Writes the settings file whole (replacing it atomically), creating its
// folders first. The folder's bytes are kept as they are, whatever their
// encoding; a line break or a backslash in it is written escaped.
IoResult writeFolderSettings(const std::string& settingsPath, const std::string& folder);

// The folder remembered in the settings file when it still is a folder;
// empty otherwise (no settings, damaged settings, the folder gone).
std::string rememberedFolder(const std::string& settingsPath);

// The host editor's executable, whose folder is a dictionary folder.
inline constexpr const char* kHostEditorExecutable = "Orvel32.exe";

// The host editor's folders in the user's Wine prefixes: the folders holding
// Orvel32.exe at most kHostSearchDepth levels below drive_c of ~/.wine and
// of $WINEPREFIX, each with its trailing "/", sorted, without repeats. Links
// to folders are not followed (a prefix links the user's own folders into
// drive_c), and nothing outside those two drive_c folders is looked at.
inline constexpr int kHostSearchDepth = 3;
std::vector<std::string> findHostEditorFolders(const FolderEnvironment& environment);

// Makes the user's own dictionary folder (and the folders above it) and puts
// a copy of `sampleDictionary` there unless a file of its name is there
// already. A missing sample is no failure: the folder is then empty.
IoResult prepareUserDictionaryFolder(const std::string& folder, const std::string& sampleDictionary);

// A folder path with its trailing "/" ("/" for an empty one).
std::string withTrailingSlash(std::string path);

// Makes `path` a folder path with its trailing "/", relative ones taken from
// `currentFolder`.
std::string absoluteFolder(const std::string& path, const std::string& currentFolder);

// A command line with the `--folder DIR` (or `--folder=DIR`) option taken
// out: `folder` is the last one given, `arguments` the rest in their order,
// argument 0 (the program) included. `missingValue` tells a `--folder` at the
// end with no folder after it.
struct FolderOption {
    std::optional<std::string> folder;
    std::vector<std::string> arguments;
    bool missingValue = false;
};
FolderOption takeFolderOption(const std::vector<std::string>& arguments);

} // namespace lexido
