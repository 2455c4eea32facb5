// Which ranges of a job (see RangeScheduler.h) have been read, for a job that writes each
// range over bytes that earlier ranges read: a range waits until every range before it is
// read. Ranges are taken in increasing order and reading waits for nothing, so every wait
// ends. Thread-safe.
#pragma once

#include "run/RangeScheduler.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

class RangesRead {
public:
    explicit RangesRead(std::size_t ranges) : read_(ranges, false) {}

    // Range `range` has been read.
    void Read(std::size_t range);

    // Waits until every range before `range` is read; false when `run` has stopped.
    bool AwaitEarlier(std::size_t range, const RangeScheduler& run);

    // Wakes the threads that wait, once the run has stopped: part of the run's onStop.
    void WakeWaiters();

private:
    std::mutex mutex_;
    std::condition_variable advanced_;  // or the run stopped
    std::vector<bool> read_;
    std::size_t through_ = 0;  // ranges before this one are all read
};
