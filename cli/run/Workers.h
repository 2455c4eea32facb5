// The threads of cvconv's parallel conversions (text parts, table records): how many this
// process may use, and a team that shares one piece of work and stops together. The first
// failure of any member stops the others (they see Stopped() and return) and is raised by
// Run once every member has ended; a thread that cannot be started is such a failure.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>

// The processors this process may run on, as nproc counts them; at least 1.
unsigned Processors();

// `jobs` when given (-j), else `wanted` (what the work pays for), at most the processors.
unsigned ThreadCount(std::optional<unsigned> jobs, unsigned wanted);

class Workers {
public:
    // `onStop` is called once, from the thread that failed, when the team stops: to wake
    // members that wait for one another.
    explicit Workers(std::function<void()> onStop = {}) : onStop_(std::move(onStop)) {}

    // Runs work(member) for member 0..count-1, each on a thread of its own, and returns when
    // all have returned. Raises the first exception that a member raised, or that stopped
    // the team through Stop.
    void Run(unsigned count, const std::function<void(unsigned member)>& work);

    // Whether a member failed: the others end their work at the next point they look.
    bool Stopped() const { return stopped_.load(std::memory_order_relaxed); }

    // Stops the team with `error`, unless it is stopped already (the first error is kept).
    void Stop(std::exception_ptr error);

private:
    std::function<void()> onStop_;
    std::atomic<bool> stopped_{false};
    std::mutex mutex_;
    std::exception_ptr error_;
};
