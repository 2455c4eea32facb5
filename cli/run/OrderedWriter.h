// Writes the ranges that threads convert side by side to an output in the order of the
// ranges: a pipe, a terminal or a device, which takes its bytes only in order, and a file, so
// that one thread at a time writes it (threads that write one file at once contend in the
// kernel and spend more time there than they save). Each range is converted into a buffer of
// its own, and the buffers are written in the order of their ranges, each as soon as every
// range before it is written, by whichever thread finds it ready; a range longer than its
// buffer waits for its turn and is then written as it goes. At most `buffers` buffers exist at
// once, so that a thread that falls behind holds up the writing but not the others'
// converting, and memory stays bounded whatever the length of the text. What is written to a
// file that a commit syncs is sent to the disk as it goes (Output::StartWriteback).
// Thread-safe.
#pragma once

#include "io/OutputFile.h"
#include "run/RangeScheduler.h"
#include "run/StreamLoop.h"

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class OrderedWriter {
public:
    using Buffer = std::unique_ptr<char[]>;

    // Writes to `out`, from where it stands, its offset `at` (for the writeback), for the
    // ranges of `run`, with at most `buffers` buffers of `bufferSize` bytes. WakeWaiters must
    // be part of the run's onStop.
    OrderedWriter(Output& out, std::uint64_t at, std::size_t bufferSize, std::size_t buffers,
                  RangeScheduler& run)
        : out_(out), at_(at), bufferSize_(bufferSize), buffers_(buffers), run_(run) {}

    // A buffer for the next range a thread takes, from those that no range holds; waits while
    // all are taken. Taken before the range, so that the range whose turn it is always has
    // one. Empty when the run has stopped.
    Buffer Acquire();

    // The sink of `range`, converted in `buffer` (which the sink takes): bytes handed over
    // before the last wait for the range's turn and are written at once; the last bytes, which
    // lie in the buffer, are written in the range's turn with it, and the buffer then goes back
    // to the others. Every range a thread takes ends with a last Put (of no bytes, when it
    // writes none), which passes the turn on.
    class RangeSink : public ByteSink {
    public:
        RangeSink(OrderedWriter& writer, std::size_t range, Buffer buffer)
            : writer_(writer), range_(range), buffer_(std::move(buffer)) {}
        char* Data() const { return buffer_.get(); }
        std::size_t Size() const { return writer_.bufferSize_; }
        bool Put(const char* data, std::size_t size, std::uint64_t at, Last last) override;
        // Whether the last Put has been made.
        bool Ended() const { return ended_; }

    private:
        OrderedWriter& writer_;
        std::size_t range_;
        Buffer buffer_;
        bool writing_ = false;  // the range has its turn and writes as it goes
        bool ended_ = false;
    };

    // Wakes the threads that wait for a buffer or for their turn, once the run has stopped.
    void WakeWaiters();

private:
    struct Ready {
        std::size_t range;
        Buffer buffer;
        const char* data;  // in the buffer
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
    // Writes bytes that follow those written, by the thread whose turn it is.
    void WriteOut(const char* data, std::size_t size);

    Output& out_;
    const std::uint64_t at_;
    std::uint64_t written_ = 0;  // bytes written so far; by the thread whose turn it is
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

// A job of independent ranges converted side by side and written to one output in their
// order: the scheduler (RangeScheduler.h) and the OrderedWriter of the job together.
class OrderedRun {
public:
    // The job of `ranges` ranges written to `out` from where it stands, its offset `at`, each
    // converted in a buffer of `bufferSize` bytes, at most `buffers` buffers at once.
    OrderedRun(Output& out, std::uint64_t at, std::size_t ranges, std::size_t bufferSize, std::size_t buffers)
        : run_(ranges, [this] { writer_.WakeWaiters(); }), writer_(out, at, bufferSize, buffers, run_) {}

    RangeScheduler& Scheduler() { return run_; }

    // Runs the job on `threads` threads: each calls makeWorker() once, for a worker of its own,
    // and then worker(range, sink) for each range it takes, in increasing order, with the sink
    // of the range (RangeSink), in whose buffer the worker converts the range and to which it
    // hands the range's bytes. A range that the worker leaves without its last Put writes
    // nothing more. Raises the first failure of any thread, as RangeScheduler::Run does.
    template <class MakeWorker>
    void Run(unsigned threads, const MakeWorker& makeWorker) {
        run_.Run(threads, [&] {
            auto worker = makeWorker();
            while (Buffer buffer = writer_.Acquire()) {
                const std::optional<std::size_t> range = run_.Next();
                if (!range) return;
                OrderedWriter::RangeSink sink(writer_, *range, std::move(buffer));
                worker(*range, sink);
                if (!sink.Ended()) sink.Put(nullptr, 0, 0, ByteSink::Last::Range);
            }
        });
    }

private:
    using Buffer = OrderedWriter::Buffer;

    RangeScheduler run_;
    OrderedWriter writer_;
};
