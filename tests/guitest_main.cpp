// Entry of the window tests: a QApplication around the GoogleTest run.
// Headless unless the environment names a platform (the X11 tests run under
// Xvfb with QT_QPA_PLATFORM=xcb).

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

#include "base/localetext.h"

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    lexido::setCollationLocale("");
    return RUN_ALL_TESTS();
}
