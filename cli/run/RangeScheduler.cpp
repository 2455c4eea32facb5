/*
 * Hands out numbered ranges to a team of threads and keeps their first failure. Threads started by
 * Run take work from Next until it yields nothing. An exception in one of them, or Finish, goes
 * through Stop, which sets the flag that Next tests; Run joins the threads and then rethrows what
 * Stop stored.
 */
#include "run/RangeScheduler.h"

#include "Exception.h"

#include <algorithm>
#include <sched.h>
#include <system_error>
#include <thread>
#include <vector>

unsigned Processors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
    return std::max(std::thread::hardware_concurrency(), 1u);
}

unsigned ThreadCount(std::optional<unsigned> jobs, unsigned wanted) {
    if (jobs) return std::max(*jobs, 1u);
    return std::clamp(wanted, 1u, Processors());
}

std::optional<std::size_t> RangeScheduler::Next() {
    if (Stopped()) return std::nullopt;
    const std::size_t range = next_.fetch_add(1);
    if (range >= ranges_ || !Needed(range)) return std::nullopt;
    return range;
}

void RangeScheduler::SkipAfter(std::size_t range) {
    std::size_t end = end_.load(std::memory_order_relaxed);
    // Keeps the smallest end asked for: after SkipAfter(3) end_ is 4, and SkipAfter(5) changes
    // nothing. A failed exchange reloads `end` for the next test.
    while (range + 1 < end && !end_.compare_exchange_weak(end, range + 1, std::memory_order_relaxed)) {
    }
}

void RangeScheduler::Finish() { Stop(nullptr); }

void RangeScheduler::Stop(std::exception_ptr error) {
    {
        const std::lock_guard lock(mutex_);
        if (stopped_.load()) return;
        error_ = error;
        stopped_.store(true);
    }
    // Called with mutex_ released, so the callback does not run under it.
    if (onStop_) onStop_();
}

void RangeScheduler::Run(unsigned threads, const std::function<void()>& thread) {
    auto guarded = [&] {
        try {
            thread();
        } catch (...) {
            Stop(std::current_exception());
        }
    };
    // Eight threads asked for three ranges become three; no ranges start none.
    const std::size_t count = std::min<std::size_t>(threads, ranges_);
    std::vector<std::thread> team;
    team.reserve(count);
    try {
        for (std::size_t i = 0; i < count; ++i) team.emplace_back(guarded);
    } catch (const std::system_error& e) {
        // Goes on to the joins: destroying a thread that is still joinable would end the process.
        Stop(std::make_exception_ptr(Exception(AnsiString("cannot start a thread: ") + e.what())));
    }
    for (std::thread& t : team) t.join();
    const std::lock_guard lock(mutex_);
    if (error_) std::rethrow_exception(error_);
}
