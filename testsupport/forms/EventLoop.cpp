#include "EventLoop.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

void ProcessPostedEvents() {
    // Posted after what is there, so run after it: a zero timeout is a posted call.
    bool reached = false;
    QTimer::singleShot(0, QCoreApplication::instance(), [&reached] { reached = true; });
    if (!WaitInLoopUntil([&reached] { return reached; }))
        ADD_FAILURE() << "the event loop never got to the end of what was posted";
}

bool WaitInLoopUntil(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, kPatienceMs);
}
