// The main of the Qt test programs: headless unless the caller chose a platform, and with the
// application object initialised once before the first test (not for --gtest_list_tests,
// which runs at build time without a display).
#include "Application.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

namespace {

class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { Application->Initialize(); }
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    }
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);
    return RUN_ALL_TESTS();
}
