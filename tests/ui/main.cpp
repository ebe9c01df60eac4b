#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "OffscreenScreen.h"

int main(int argc, char** argv)
{
    // Listing the tests runs without a display too.
    QTemporaryDir screens;
    zuvo::test::UseOffscreenScreen(screens.path());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
