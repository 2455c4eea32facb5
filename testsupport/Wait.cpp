/*
 * Polls a condition, sleeping a millisecond between tries, and returns the outcome as a gtest
 * assertion result.
 */
#include "Wait.h"

#include <thread>

namespace testsupport {

::testing::AssertionResult WaitUntil(const std::function<bool()>& condition, const std::string& what) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        // Checked only after the condition was false, so one that already holds succeeds at once.
        if (std::chrono::steady_clock::now() > deadline)
            return ::testing::AssertionFailure()
                   << "waited " << kPatience.count() / 1000 << " s for " << what;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ::testing::AssertionSuccess();
}

}  // namespace testsupport
