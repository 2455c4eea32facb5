/*
 * Holds the process-wide notice handler behind a mutex. Setting one swaps it in under the lock;
 * raising a notice copies it under the lock and calls the copy after release.
 */
#include "EngineNotices.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex& HandlerMutex() {
    static std::mutex mutex;
    return mutex;
}

TEngineNoticeHandler& Handler() {
    static TEngineNoticeHandler handler;
    return handler;
}

}  // namespace

TEngineNoticeHandler SetEngineNoticeHandler(TEngineNoticeHandler handler) {
    const std::lock_guard<std::mutex> hold(HandlerMutex());
    std::swap(Handler(), handler);
    return handler;
}

void EngineNotice(const AnsiString& message) {
    // Calling a copy outside the lock lets a handler call SetEngineNoticeHandler itself without
    // deadlocking.
    TEngineNoticeHandler handler;
    {
        const std::lock_guard<std::mutex> hold(HandlerMutex());
        handler = Handler();
    }
    if (handler)
        handler(message);
    else
        std::fprintf(stderr, "%s\n", message.c_str());
}
