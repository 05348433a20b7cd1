#include "shell/globals.h"

#include <QCoreApplication>
#include <QFile>

#include "codec/packedfile.h"
#include "helpers/display.h"

namespace lexido {

std::string DictionaryFolder;

// Allocated during static initialisation, before main() runs, and never
// freed: dictionaries are unpacked into it until the process ends. The pages
// are touched only as far as a dictionary fills them, and a load gives them
// back once the Lemma list holds the text.
char* const DecodeBuffer = new char[kDecodeBufferSize];

namespace {

std::string& folderOverride()
{
    static std::string folder;
    return folder;
}

std::vector<std::string>& commandLineStore()
{
    static std::vector<std::string> arguments;
    return arguments;
}

} // namespace

std::string dictionaryFolderForStart()
{
    if (!folderOverride().empty())
        return folderOverride();
    std::string folder = pathBytes(QCoreApplication::applicationDirPath());
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

void setDictionaryFolderForStart(const std::string& folder)
{
    setDictionaryFolderForTesting(folder);
}

void setDictionaryFolderForTesting(const std::string& folder)
{
    folderOverride() = folder;
    if (!folder.empty() && folder.back() != '/')
        folderOverride() += '/';
}

const std::vector<std::string>& commandLine()
{
    return commandLineStore();
}

void setCommandLine(std::vector<std::string> arguments)
{
    commandLineStore() = std::move(arguments);
}

} // namespace lexido
