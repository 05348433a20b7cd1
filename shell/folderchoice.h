#pragma once

// The dictionary folder of this run, and the user's choice of it.
//
// A portable copy uses its own folder, as it always did, and writes no
// settings. An installed copy uses the folder last used, remembered in its
// settings file; on its first start the user chooses one (the host editor's
// folders found in the Wine prefixes, the user's own folder, or any other).
// `--folder DIR` chooses one for a single run, and "Choose dictionary
// folder..." in the file list's menu changes it while the program runs.

#include <QString>

#include <iosfwd>
#include <string>
#include <vector>

#include "operations/dictionaryfolder.h"

class QWidget;

namespace lexido {

// Which kind of copy runs, the environment its folders come from, and the
// sample dictionary copied into the user's own folder.
struct FolderSetup {
    CopyKind kind = CopyKind::Portable;
    FolderEnvironment environment;
    std::string sampleDictionary;
};
const FolderSetup& folderSetup();
void setFolderSetup(FolderSetup setup);

// The setup of the running executable: installed when it lies in the build's
// install bin folder; the folders from HOME, XDG_CONFIG_HOME, XDG_DATA_HOME
// and WINEPREFIX.
FolderSetup folderSetupOfProcess(const std::string& executablePath);

// The application title of an installed copy is "Lexido", whatever its
// executable is called; a portable copy's comes from its file name.
QString applicationTitleFor(CopyKind kind, const QString& executablePath);

// Whether the dictionary folder was chosen (by an installed copy's settings,
// `--folder` or the menu) rather than being the executable's own: the main
// window's title then names it.
bool dictionaryFolderChosen();
void setDictionaryFolderChosen(bool chosen);

// The dictionary folder of this run, for the first instance: the folder of
// `--folder` when it is one; else, for a portable copy, empty (the
// executable's own folder); else the remembered folder, or the user's choice
// on the first start (Cancel takes the user's own folder), which is then
// remembered. Problems with the option are told on `errors`.
std::string startDictionaryFolder(const std::vector<std::string>& arguments, std::ostream& errors);

// Asks for a dictionary folder: `current` (when not empty), the host
// editor's folders found and the user's own folder are offered, and any
// other can be picked. Preselected: `current`, else the first host editor's
// folder, else the user's own. The user's own folder is made (with the
// sample dictionary) when it is chosen. Returns the folder with its trailing
// "/", or empty on Cancel. `gone`, when not empty, is a folder used before
// that is no longer there: the prompt says so.
std::string askDictionaryFolder(QWidget* owner, const std::string& current, const std::string& gone = {});

// An installed copy remembers `folder` for its next start (a failure to
// write it is told); a portable copy keeps no settings and writes nothing.
void rememberDictionaryFolder(QWidget* owner, const std::string& folder);

} // namespace lexido
