#include "shell/application.h"

#include <QIcon>

#include "platform/dialogs.h"
#include "shell/installdirs.h"

namespace lexido {

void showErrorBox(const QString& message)
{
    platform::MessageBox(nullptr, message + QLatin1Char('.'), platform::applicationTitle(),
                         platform::MB_ICONHAND | platform::MB_OK);
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // Docks and task bars match the windows to the desktop entry by its name
    // (on Wayland the windows' application id); on X11 by the window class.
    setDesktopFileName(QString::fromUtf8(kDesktopFileName));
    // Every window's icon, from the program's own resources, so that a copy
    // outside the icon theme shows it too.
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64})
        icon.addFile(QStringLiteral(":/lexido/icons/lexido-%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    return runGuarded([&] { return QApplication::notify(receiver, event); }, false);
}

} // namespace lexido
