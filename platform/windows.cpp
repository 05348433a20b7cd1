#include "platform/windows.h"

#include <QtGlobal>

namespace lexido::platform {

WindowSystem& x11WindowSystem(); // windows_x11.cpp

namespace {

WindowSystem*& installed()
{
    static WindowSystem* system = nullptr;
    return system;
}

} // namespace

WindowId WindowSystem::findWindow(const QString& title)
{
    for (WindowId window : topLevelWindows()) {
        if (QString::compare(windowTitle(window), title, Qt::CaseInsensitive) == 0)
            return window;
    }
    return 0;
}

void preferX11Platform()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    qputenv("QT_QPA_PLATFORM", "xcb");
}

WindowSystem& windowSystem()
{
    return installed() ? *installed() : x11WindowSystem();
}

void setWindowSystem(WindowSystem* system)
{
    installed() = system;
}

} // namespace lexido::platform
