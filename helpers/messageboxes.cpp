/*
 * Wraps the platform's message box in three helpers: an ownerless warning with the system's text
 * for an error number, a Yes/No confirmation over a raised owner, and a warning captioned with the
 * application title.
 */
#include "helpers/messageboxes.h"

#include "platform/dialogs.h"

#include <QWidget>

#include "base/fileio.h"

namespace lexido {

void ShowLastError(const QString& caption, int error)
{
    // The system's text is in the user's locale, which is UTF-8 here.
    const QString message = QString::fromLocal8Bit(systemErrorText(error));
    platform::MessageBox(nullptr, message, caption, platform::MB_TASKMODAL | platform::MB_ICONWARNING);
}

bool AskConfirm(const QString& question, QWidget* owner)
{
    // A null owner is allowed; the question then shows without raising any window first.
    if (owner) {
        owner->raise();
        owner->activateWindow();
    }
    // Only IDYES gives true, so any other return value counts as No.
    return platform::MessageBox(owner, question, QStringLiteral("Please confirm"),
                                platform::MB_TASKMODAL | platform::MB_ICONQUESTION | platform::MB_YESNO) ==
           platform::IDYES;
}

void warn(QWidget* owner, const QString& text)
{
    platform::MessageBox(owner, text, platform::applicationTitle(), platform::MB_OK | platform::MB_ICONWARNING);
}

} // namespace lexido
