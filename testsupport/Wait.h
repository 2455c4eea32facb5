// Waiting in a test for what another process or thread does: on the event that tells it (a
// condition variable, a pipe, a process's end), never for a fixed time. The bound is only for
// a wait that fails; a passing test never waits it out.
#pragma once

#include <chrono>

namespace testsupport {

// How long a wait for something that should come at once waits before it calls it a failure:
// long, since a machine under full load may leave a process without a processor for seconds.
inline constexpr std::chrono::milliseconds kPatience{60'000};

}  // namespace testsupport
