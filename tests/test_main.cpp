#include <gtest/gtest.h>

#include "base/localetext.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Every test starts from the root collation; tests that need another
    // locale set it themselves. Nothing depends on the machine's locale.
    lexido::setCollationLocale("");
    return RUN_ALL_TESTS();
}
