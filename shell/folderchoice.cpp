/*
 * Keeps the run's folder setup and a "folder chosen" flag in function-local statics, read through
 * folderSetup and dictionaryFolderChosen, so setFolderSetup (usually with folderSetupOfProcess's
 * result) must run before anything reads them. startDictionaryFolder picks the start folder: the
 * `--folder` option, then nothing for a portable copy, then the folder the settings remember, then
 * the user's answer from askDictionaryFolder. askDictionaryFolder offers a list without
 * duplicates, maps the answer back to the folder's own bytes, and makes the user's own folder when
 * it is picked. rememberDictionaryFolder writes the choice to the settings file, for installed
 * copies only.
 */
#include "shell/folderchoice.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <ostream>

#include "base/fileio.h"
#include "helpers/display.h"
#include "helpers/messageboxes.h"
#include "platform/dialogs.h"
#include "shell/form1.h"
#include "shell/installdirs.h"

namespace lexido {
namespace {

const QString kChooseCaption = QStringLiteral("Choose dictionary folder");

// Made on first use; until setFolderSetup replaces it, the setup is the default one, a portable
// copy with an empty environment.
FolderSetup& setupStore()
{
    static FolderSetup setup;
    return setup;
}

// Starts false, so a portable copy with no `--folder` leaves the title without a folder.
bool& chosenStore()
{
    static bool chosen = false;
    return chosen;
}

// An unset variable and an empty one both give the empty string, so callers cannot tell them
// apart.
std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// A folder as the dialog lists it: without its trailing "/" (but "/").
QString shownFolder(const std::string& folder)
{
    // Example: "/a/b//" becomes "/a/b", and "/" stays "/" because the loop stops at one character.
    std::string shown = folder;
    while (shown.size() > 1 && shown.back() == '/')
        shown.pop_back();
    return displayPath(shown);
}

// Makes the user's own folder, with the sample dictionary in it; says so
// when it cannot be made.
void prepareOwnFolder(QWidget* owner, const std::string& folder, const std::string& sampleDictionary)
{
    // Only warns on failure; callers go on using the folder either way.
    if (const IoResult made = prepareUserDictionaryFolder(folder, sampleDictionary); !made)
        warn(owner, QStringLiteral("Your dictionary folder %1 cannot be made: %2.")
                        .arg(shownFolder(folder), QString::fromStdString(systemErrorText(made.error))));
}

// Compares the exact bytes and keeps the first-seen order, so "/x" and "/x/" count as two
// different folders.
void addOnce(std::vector<std::string>& folders, const std::string& folder)
{
    if (std::find(folders.begin(), folders.end(), folder) == folders.end())
        folders.push_back(folder);
}

} // namespace

void rememberDictionaryFolder(QWidget* owner, const std::string& folder)
{
    // A portable copy keeps no settings, so it writes nothing.
    if (folderSetup().kind != CopyKind::Installed)
        return;
    const std::string settings = settingsFilePath(folderSetup().environment);
    if (const IoResult written = writeFolderSettings(settings, folder); !written)
        warn(owner, QStringLiteral("The dictionary folder cannot be remembered in %1: %2.")
                        .arg(displayPath(settings), QString::fromStdString(systemErrorText(written.error))));
}

const FolderSetup& folderSetup()
{
    return setupStore();
}

void setFolderSetup(FolderSetup setup)
{
    setupStore() = std::move(setup);
}

FolderSetup folderSetupOfProcess(const std::string& executablePath)
{
    FolderSetup setup;
    // Only a build for the system layout installs into a bin/ folder of its
    // own; a portable install puts the program beside its dictionaries.
    setup.kind = copyKindOf(executablePath, kSystemLayout ? kInstallBinDir : "");
    setup.environment.home = environmentValue("HOME");
    setup.environment.configHome = environmentValue("XDG_CONFIG_HOME");
    setup.environment.dataHome = environmentValue("XDG_DATA_HOME");
    setup.environment.winePrefix = environmentValue("WINEPREFIX");
    // The sample is looked up under the build's install data folder, whatever kind of copy runs.
    setup.sampleDictionary = std::string(kInstallDataDir) + "/Sample.OVD";
    return setup;
}

QString applicationTitleFor(CopyKind kind, const QString& executablePath)
{
    if (kind == CopyKind::Installed)
        return QStringLiteral("Lexido");
    return applicationTitleFromExecutable(executablePath);
}

bool dictionaryFolderChosen()
{
    return chosenStore();
}

void setDictionaryFolderChosen(bool chosen)
{
    chosenStore() = chosen;
}

std::string askDictionaryFolder(QWidget* owner, const std::string& current, const std::string& gone)
{
    const FolderSetup& setup = folderSetup();
    const std::string own = userDictionaryFolder(setup.environment);
    std::vector<std::string> offered;
    // Given its trailing slash before the duplicate check, because addOnce compares exact strings.
    if (!current.empty())
        addOnce(offered, withTrailingSlash(current));
    for (const std::string& host : findHostEditorFolders(setup.environment))
        addOnce(offered, host);
    addOnce(offered, own);
    // The current folder, else the host editor's first (it holds the host's
    // dictionaries), else the user's own: the first entry in every case.
    const int preselected = 0;

    // `shown` runs parallel to `offered`: entry i of one is entry i of the other, which the lookup
    // after the dialog relies on.
    QStringList shown;
    for (const std::string& folder : offered)
        shown << shownFolder(folder);
    QString prompt = QStringLiteral("&Dictionary folder: the host editor's folder, your own folder, or another one");
    // The warning goes before the usual prompt, on a line of its own.
    if (!gone.empty())
        prompt = QStringLiteral("The dictionary folder %1 is no longer there.\n").arg(shownFolder(gone)) + prompt;
    const std::optional<QString> answer = platform::ChooseFolder(owner, kChooseCaption, prompt, shown, preselected);
    // No answer (Cancel) and an empty answer both mean Cancel.
    if (!answer || answer->isEmpty())
        return {};
    // An offered folder keeps its bytes, whatever their encoding.
    const qsizetype index = shown.indexOf(*answer);
    const std::string folder =
        index >= 0 ? offered[static_cast<std::size_t>(index)] : withTrailingSlash(pathBytes(*answer));
    // Only an exact byte match with the user's own folder makes it and copies the sample into it.
    if (folder == own)
        prepareOwnFolder(owner, own, setup.sampleDictionary);
    return folder;
}

std::string startDictionaryFolder(const std::vector<std::string>& arguments, std::ostream& errors)
{
    const FolderOption option = takeFolderOption(arguments);
    if (option.missingValue)
        errors << "Lexido: --folder needs a folder after it; it is ignored.\n";
    if (option.folder) {
        std::string current;
        // Used as the base for a relative `--folder` value.
        currentFolder(current);
        const std::string folder = absoluteFolder(*option.folder, current);
        // A valid `--folder` counts as chosen for this run only: it is returned without being
        // remembered.
        if (const IoResult found = folderExists(folder); found) {
            setDictionaryFolderChosen(true);
            return folder;
        } else {
            errors << "Lexido: --folder " << *option.folder << ": " << systemErrorText(found.error)
                   << "; it is ignored.\n";
        }
    }
    const FolderSetup& setup = folderSetup();
    // Empty means the executable's own folder; the chosen flag keeps whatever value it already
    // had.
    if (setup.kind == CopyKind::Portable)
        return {};

    // An installed copy always shows its folder in the title, whichever branch below picks it.
    setDictionaryFolderChosen(true);
    const std::string settings = settingsFilePath(setup.environment);
    if (std::string remembered = rememberedFolder(settings); !remembered.empty())
        return remembered;
    // The first start, or the folder remembered is gone: the user chooses.
    // Cancel takes the user's own folder, so that the program is usable.
    std::string folder = askDictionaryFolder(nullptr, std::string(), readFolderSettings(settings).folder);
    if (folder.empty()) {
        folder = userDictionaryFolder(setup.environment);
        prepareOwnFolder(nullptr, folder, setup.sampleDictionary);
    }
    // Remembered even when Cancel fell back to the user's own folder, so the next start does not
    // ask again.
    rememberDictionaryFolder(nullptr, folder);
    return folder;
}

} // namespace lexido
