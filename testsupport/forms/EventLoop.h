// Waiting in a Qt test for what the event loop does, never for a fixed time: until all that
// was posted to the loop before the call has run, or until a condition holds while the loop
// runs. Modal windows that open meanwhile are answered by whoever answers them (ModalBoxes).
// Use from the GUI thread.
#pragma once

#include "Wait.h"

#include <functional>

// testsupport::kPatience for Qt's waits that take milliseconds (QTest::qWaitForWindowExposed).
inline constexpr int kPatienceMs = static_cast<int>(testsupport::kPatience.count());

// Runs the event loop until everything posted to it before the call has run: an error box
// queued by a command, a cell's edit that the item delegate committed from the loop.
void ProcessPostedEvents();

// Runs the event loop until `condition` holds: true, or false after testsupport::kPatience.
[[nodiscard]] bool WaitInLoopUntil(const std::function<bool()>& condition);
