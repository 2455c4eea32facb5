/*
 * Draws and redraws one status line from a thread that the constructor starts and the destructor
 * stops. The thread reads the caller's counter without a lock; the stop flag is set and tested
 * under the mutex, and the condition variable ends the wait early. The counter is held by
 * reference, so it must outlive the object.
 */
#include "table/ProgressLine.h"

#include <cstdio>
#include <unistd.h>

namespace {

constexpr std::uint64_t kLargeBytes = 64u << 20;  // about a twentieth of a second of work
constexpr auto kInterval = std::chrono::milliseconds(250);

}  // namespace

bool WantProgressLine(std::uint64_t bytes) { return bytes >= kLargeBytes && isatty(STDERR_FILENO) == 1; }

// Integer division rounds down: 1999 of 2000 shows 99%, and 100% waits for the last record. An
// empty total shows 100% instead of dividing by zero.
std::string FormatProgress(const AnsiString& name, std::uint64_t done, std::uint64_t total, double seconds) {
    const unsigned percent = total == 0 ? 100 : static_cast<unsigned>(done * 100 / total);
    std::string line = "cvconv: " + name + ": " + std::to_string(done) + " of " + std::to_string(total) +
                       " records, " + std::to_string(percent) + "%";
    if (seconds > 0.05)
        line += ", " + std::to_string(static_cast<std::uint64_t>(done / seconds)) + " records/s";
    return line;
}

ProgressLine::ProgressLine(AnsiString name, std::uint64_t total, const std::atomic<std::uint64_t>& done)
    : name_(std::move(name)), total_(total), done_(done), start_(std::chrono::steady_clock::now()) {
    thread_ = std::thread([this] { ShowUntilStopped(); });
}

ProgressLine::~ProgressLine() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
}

void ProgressLine::ShowUntilStopped() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The body runs before the first wait, so the line appears at once. The wait gives up the
    // mutex, which lets the destructor set the flag; a timeout with the flag unset draws again.
    do {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        const std::string line =
            FormatProgress(name_, done_.load(std::memory_order_relaxed), total_, seconds);
        std::fprintf(stderr, "\r%s\033[K", line.c_str());
        std::fflush(stderr);
    } while (!wake_.wait_for(lock, kInterval, [this] { return stop_; }));
}
