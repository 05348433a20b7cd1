#include "shell/application.h"

#include "platform/dialogs.h"

namespace lexido {

void showErrorBox(const QString& message)
{
    platform::MessageBox(nullptr, message + QLatin1Char('.'), platform::applicationTitle(),
                         platform::MB_ICONHAND | platform::MB_OK);
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    return runGuarded([&] { return QApplication::notify(receiver, event); }, false);
}

} // namespace lexido
