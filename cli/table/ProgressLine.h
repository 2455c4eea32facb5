// A progress line on standard error while a long conversion runs, "cvconv: paper.dbf:
// 120000 of 1000000 records, 12%, 950000 records/s", written over itself a few times a
// second by a thread of its own and cleared when the line goes, so that nothing of it stays
// on the screen. The workers advance a counter; the line only reads it.
#pragma once

#include "AnsiString.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

// Whether a conversion of `bytes` bytes shows a progress line: when standard error is a
// terminal and the work is large enough to take a noticeable time.
bool WantProgressLine(std::uint64_t bytes);

// The line's text, without the carriage return.
std::string FormatProgress(const AnsiString& name, std::uint64_t done, std::uint64_t total, double seconds);

class ProgressLine {
public:
    // Shows the line at once and then every 250 ms until the object goes.
    ProgressLine(AnsiString name, std::uint64_t total, const std::atomic<std::uint64_t>& done);
    ~ProgressLine();  // stops the thread and clears the line
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

private:
    void ShowUntilStopped();

    AnsiString name_;
    std::uint64_t total_;
    const std::atomic<std::uint64_t>& done_;
    std::chrono::steady_clock::time_point start_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};
