#pragma once

// The two globals the whole program shares.

#include <string>
#include <vector>

namespace lexido {

// The folder of the running executable, with its trailing "/": every
// dictionary lives here. Empty until the main window is created.
extern std::string DictionaryFolder;

// The one buffer every dictionary is unpacked into (kDecodeBufferSize bytes).
// Allocated when the process starts and never released.
extern char* const DecodeBuffer;

// The folder the main window takes as DictionaryFolder: the executable's
// folder, unless the start (or a test) has named another one.
std::string dictionaryFolderForStart();
void setDictionaryFolderForStart(const std::string& folder);   // empty: the executable's folder
void setDictionaryFolderForTesting(const std::string& folder); // empty: back to the executable's folder

// The program's command line as the process received it (argv, bytes),
// recorded before Qt sees it. Tests may set it too.
const std::vector<std::string>& commandLine();
void setCommandLine(std::vector<std::string> arguments);

} // namespace lexido
