/*
 * Puts a launch refusal into words and runs a launch, showing those words in a box when the launch
 * is refused. launchRefusalText gives one message per refusal and an empty text where no box is
 * wanted. FileExecute calls platform::launch and asks platform::launched whether the result counts
 * as success. Only when it does not does FileExecute fetch a text and show it, task-modal and with
 * no owner window.
 */
#include "helpers/launcher.h"

#include "helpers/launchrefusal.h"
#include "platform/dialogs.h"
#include "platform/launch.h"

#include <QFile>
#include <QString>

#include "base/fileio.h"

namespace lexido {

QString launchRefusalText(platform::LaunchResult result, const QString& file)
{
    using platform::LaunchResult;
    switch (result) {
    case LaunchResult::OutOfResources:
    case LaunchResult::OutOfMemory:
        return QStringLiteral("System out of memory or resources");
    case LaunchResult::FileNotFound: {
        // An unknown current folder leaves the parentheses empty.
        std::string folder;
        currentFolder(folder);
        // QFile::decodeName turns the folder's file-system bytes into the text the user reads, as
        // the file name already is.
        return file + QStringLiteral(" not found here (") + QFile::decodeName(folder.c_str()) + QStringLiteral(")");
    }
    case LaunchResult::PathNotFound:
        return QStringLiteral("Path not found");
    case LaunchResult::AccessDenied:
        return QStringLiteral("The operating system denied access to ") + file;
    case LaunchResult::BadFormat:
        return file + QStringLiteral(" is an invalid or damaged EXE file");
    case LaunchResult::SharingViolation:
        return QStringLiteral("A sharing violation occurred.");
    case LaunchResult::AssociationIncomplete:
        return QStringLiteral("The filename association is incomplete or invalid.");
    case LaunchResult::DdeTimeout:
        return QStringLiteral("The DDE transaction could not be completed because the request timed out.");
    case LaunchResult::DdeFailed:
        return QStringLiteral("The DDE transaction failed.");
    case LaunchResult::DdeBusy:
        return QStringLiteral(
            "The DDE transaction could not be completed because other DDE transactions were being processed.");
    case LaunchResult::NoAssociation:
        return QStringLiteral("There is no application associated with the given filename extension.");
    case LaunchResult::DllNotFound:
    // DllNotFound and Ok fall through to the empty text, which FileExecute takes as no box to
    // show.
    case LaunchResult::Ok:
        break;
    }
    return {};
}

bool FileExecute(const std::string& file, const std::string& parameters, const std::string& directory, int showCommand,
                 platform::StartedProgram* started)
{
    // The texts go on whole: a cut path could start another program.
    const platform::LaunchResult result = platform::launch(file, parameters, directory, showCommand, started);
    if (platform::launched(result))
        return true;
    // The file is decoded from file-system bytes so that the message names it as the user reads
    // it.
    const QString text = launchRefusalText(result, QFile::decodeName(QByteArray::fromStdString(file)));
    if (!text.isEmpty())
        platform::MessageBox(nullptr, text, QStringLiteral("FileExecute failure"),
                             platform::MB_TASKMODAL | platform::MB_ICONHAND);
    // Also reached for DllNotFound, which refuses without a box.
    return false;
}

} // namespace lexido
