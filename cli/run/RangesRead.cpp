#include "run/RangesRead.h"

void RangesRead::Read(std::size_t range) {
    {
        const std::lock_guard lock(mutex_);
        read_[range] = true;
        while (through_ < read_.size() && read_[through_]) ++through_;
    }
    advanced_.notify_all();
}

bool RangesRead::AwaitEarlier(std::size_t range, const RangeScheduler& run) {
    std::unique_lock lock(mutex_);
    advanced_.wait(lock, [&] { return through_ >= range || run.Stopped(); });
    return !run.Stopped();
}

void RangesRead::WakeWaiters() {
    // The lock first, so that no thread is between its test and its wait.
    { const std::lock_guard lock(mutex_); }
    advanced_.notify_all();
}
