// Waiting in a test for what another process or thread does: a condition polled until it
// holds, never a fixed time. The bound is only for a wait that fails; a passing test never
// waits it out.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace testsupport {

// How long a wait for something that should come at once waits before it calls it a failure:
// long, since a machine under full load may leave a process without a processor for seconds.
inline constexpr std::chrono::milliseconds kPatience{60'000};

// Polls `condition` until it holds: success, or a failure that names `what` after kPatience.
::testing::AssertionResult WaitUntil(const std::function<bool()>& condition, const std::string& what);

}  // namespace testsupport
