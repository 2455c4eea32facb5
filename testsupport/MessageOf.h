// The message of the Exception that an action raises, for tests that check what a failure
// says (the object and the value at fault), not only that one happened.
#pragma once

#include "Exception.h"

#include <string>

namespace testsupport {

// The message of the Exception that `action` raises, or "(no exception)".
template <typename Action>
std::string messageOf(Action action) {
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "(no exception)";
}

}  // namespace testsupport
