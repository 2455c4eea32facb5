// Writes the ranges that threads convert side by side to an output that takes its bytes only
// in order (a pipe, a terminal, a device). Each range is converted into a buffer of its own,
// and the buffers are written in the order of their ranges, each as soon as every range
// before it is written, by whichever thread finds it ready; a range longer than its buffer
// waits for its turn and is then written as it goes. At most `buffers` buffers exist at once,
// so that a thread that falls behind holds up the writing but not the others' converting, and
// memory stays bounded whatever the length of the text. Thread-safe.
#pragma once

#include "io/OutputFile.h"
#include "run/RangeScheduler.h"
#include "run/StreamLoop.h"

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

class OrderedWriter {
public:
    using Buffer = std::unique_ptr<char[]>;

    // Writes to `out` for the ranges of `run`, with at most `buffers` buffers of `bufferSize`
    // bytes. WakeWaiters must be part of the run's onStop.
    OrderedWriter(Output& out, std::size_t bufferSize, std::size_t buffers, RangeScheduler& run)
        : out_(out), bufferSize_(bufferSize), buffers_(buffers), run_(run) {}

    // A buffer for the next range a thread takes, from those that no range holds; waits while
    // all are taken. Taken before the range, so that the range whose turn it is always has
    // one. Empty when the run has stopped.
    Buffer Acquire();

    // The sink of `range`, converted in `buffer` (which the sink takes): bytes handed over
    // before the last wait for the range's turn and are written at once; the last bytes are
    // written in the range's turn with the buffer, which then goes back to the others.
    class RangeSink : public ByteSink {
    public:
        RangeSink(OrderedWriter& writer, std::size_t range, Buffer buffer)
            : writer_(writer), range_(range), buffer_(std::move(buffer)) {}
        char* Data() const { return buffer_.get(); }
        bool Put(const char* data, std::size_t size, std::uint64_t at, Last last) override;

    private:
        OrderedWriter& writer_;
        std::size_t range_;
        Buffer buffer_;
        bool writing_ = false;  // the range has its turn and writes as it goes
    };

    // Wakes the threads that wait for a buffer or for their turn, once the run has stopped.
    void WakeWaiters();

private:
    struct Ready {
        std::size_t range;
        Buffer buffer;
        std::size_t size;
        bool endsRun;
    };

    // The whole of a range, converted in `buffer`: written now if its turn has come and no one
    // else writes, with the ranges after it that are ready; else when its turn comes.
    void Submit(Ready ready);
    // For a range longer than its buffer: waits until every range before it is written and
    // takes the writing over; false when the run stopped.
    bool AwaitTurn(std::size_t range);
    // ... and, that range written, hands the writing on.
    void FinishTurn(Buffer buffer, bool endsRun);
    // Writes the ready ranges whose turn has come, in order, unless another thread writes.
    void WriteReady(std::unique_lock<std::mutex>& lock);
    // Puts `buffer` back for another range and passes the turn on; after a range with which
    // the run ends, no other is written.
    void Passed(Buffer buffer, bool endsRun);
    // Once a range with which the run ends is written: ends the run (without the lock).
    void EndRunIfDone(std::unique_lock<std::mutex>& lock);

    Output& out_;
    const std::size_t bufferSize_;
    const std::size_t buffers_;
    RangeScheduler& run_;
    std::mutex mutex_;
    std::condition_variable bufferFreed_;  // or the run stopped
    std::condition_variable turnPassed_;   // or the run stopped
    std::vector<Buffer> free_;
    std::size_t made_ = 0;
    std::vector<Ready> ready_;  // converted ranges waiting for their turn
    std::size_t turn_ = 0;      // the range to be written next
    bool writing_ = false;      // a thread is writing
    bool ended_ = false;        // a range with which the run ends is written
};
