#include "helpers/launcher.h"

#include "helpers/launchrefusal.h"
#include "platform/dialogs.h"
#include "platform/system.h"

#include <QFile>
#include <QString>

namespace lexido {

QString launchRefusalText(unsigned result, const QString& file)
{
    switch (result) {
    case 0:
    case 8:
        return QStringLiteral("System out of memory or resources");
    case 2:
        return file + QStringLiteral(" not found here (") + QFile::decodeName(platform::currentFolder().c_str()) +
               QStringLiteral(")");
    case 3:
        return QStringLiteral("Path not found");
    case 5:
        return QStringLiteral("The operating system denied access to ") + file;
    case 11:
        return file + QStringLiteral(" is an invalid or damaged EXE file");
    case 26:
        return QStringLiteral("A sharing violation occurred.");
    case 27:
        return QStringLiteral("The filename association is incomplete or invalid.");
    case 28:
        return QStringLiteral("The DDE transaction could not be completed because the request timed out.");
    case 29:
        return QStringLiteral("The DDE transaction failed.");
    case 30:
        return QStringLiteral(
            "The DDE transaction could not be completed because other DDE transactions were being processed.");
    case 31:
        return QStringLiteral("There is no application associated with the given filename extension.");
    default:
        return {};
    }
}

bool FileExecute(const std::string& file, const std::string& parameters, const std::string& directory, int showCommand)
{
    // The texts go on whole: a cut path could start another program.
    const unsigned result = platform::launch(file, parameters, directory, showCommand);
    if (result > 32)
        return true;
    const QString text = launchRefusalText(result, QFile::decodeName(QByteArray::fromStdString(file)));
    if (!text.isEmpty())
        platform::MessageBox(nullptr, text, QStringLiteral("FileExecute failure"),
                             platform::MB_TASKMODAL | platform::MB_ICONHAND);
    return false;
}

} // namespace lexido
