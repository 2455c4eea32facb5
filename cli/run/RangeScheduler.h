// The threads of cvconv's parallel work and the order in which they take it: a job cut into
// independent ranges (the parts of a text, the ranges of a table's records), each handed
// whole to the next thread that is free, in increasing order. The threads stop together: the
// first failure of any of them stops the others, which end their work at the next place they
// look, and is raised once all have ended; a thread that cannot be started is such a failure.
// Thread-safe.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>

// The processors this process may run on, as nproc counts them; at least 1.
unsigned Processors();

// `jobs` when given (-j), else `wanted` (what the work pays for), at most the processors.
unsigned ThreadCount(std::optional<unsigned> jobs, unsigned wanted);

class RangeScheduler {
public:
    // A job of `ranges` ranges. `onStop` is called once, from the thread that stops the run
    // (by failing, or by Finish), to wake threads that wait for one another.
    explicit RangeScheduler(std::size_t ranges, std::function<void()> onStop = {})
        : ranges_(ranges), onStop_(std::move(onStop)) {}

    std::size_t Ranges() const { return ranges_; }

    // Runs thread() on `threads` threads, at most one a range, and returns when all have
    // returned. Each thread takes ranges with Next until there are none. Raises the first
    // exception that a thread raised.
    void Run(unsigned threads, const std::function<void()>& thread);

    // The next range to work on; nothing when every range is taken, when those left come after
    // the one that SkipAfter named, or when the run has stopped.
    std::optional<std::size_t> Next();

    // No range after `range` is needed (a --strict run met a finding in it): none is handed out.
    void SkipAfter(std::size_t range);
    // Whether `range` is still needed: it does not come after one that SkipAfter named.
    bool Needed(std::size_t range) const { return range < end_.load(std::memory_order_relaxed); }

    // The work is complete before all ranges are (a --strict run has written up to its
    // finding): the threads end at the next place they look, and Run raises nothing.
    void Finish();

    // Whether the run has stopped, by a failure or by Finish: work under way should end.
    bool Stopped() const { return stopped_.load(std::memory_order_relaxed); }

private:
    void Stop(std::exception_ptr error);

    const std::size_t ranges_;
    std::function<void()> onStop_;
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> end_{SIZE_MAX};  // ranges from here on are not needed
    std::atomic<bool> stopped_{false};
    std::mutex mutex_;
    std::exception_ptr error_;
};
