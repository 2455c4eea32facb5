/*
 * Sizes a team of threads and runs one function on each, passing it the member's number. Stop
 * keeps the first error and sets the flag that Stopped reports; Run joins the members, then
 * rethrows that error.
 */
#include "run/Workers.h"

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

void Workers::Stop(std::exception_ptr error) {
    {
        const std::lock_guard lock(mutex_);
        if (stopped_.load()) return;
        error_ = error;
        stopped_.store(true);
    }
    if (onStop_) onStop_();
}

void Workers::Run(unsigned count, const std::function<void(unsigned)>& work) {
    // An exception that left a thread's function would end the process, so it is kept for Run to
    // raise.
    auto guarded = [&](unsigned member) {
        try {
            work(member);
        } catch (...) {
            Stop(std::current_exception());
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(count);
    try {
        // Each thread gets its own copy of i, so the loop may move on.
        for (unsigned i = 0; i < count; ++i) threads.emplace_back(guarded, i);
    } catch (const std::system_error& e) {
        Stop(std::make_exception_ptr(Exception(AnsiString("cannot start a thread: ") + e.what())));
    }
    for (std::thread& t : threads) t.join();
    const std::lock_guard lock(mutex_);
    if (error_) std::rethrow_exception(error_);
}
