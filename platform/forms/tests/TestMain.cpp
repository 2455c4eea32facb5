// The forms tests run with the one application object made before the first test (and not
// for --gtest_list_tests, which runs at build time without a display).
#include "Application.h"

#include <gtest/gtest.h>

namespace {
class ApplicationEnvironment : public testing::Environment {
public:
    void SetUp() override { Application->Initialize(); }
};
}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new ApplicationEnvironment);
    return RUN_ALL_TESTS();
}
