// Test entry point: fixes the format settings (en_US) and the clock before any test runs,
// so no test depends on the machine's locale or date.
#include <gtest/gtest.h>

#ifdef MOXWELL_TEST_WIDGETS
#include <QApplication>
#else
#include <QCoreApplication>
#endif

#include "support/TestEnv.h"

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef MOXWELL_TEST_WIDGETS
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new moxtest::FixedEnvironment);
    return RUN_ALL_TESTS();
}
