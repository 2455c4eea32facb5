/*
 * Ranges finish converting in no fixed order, and turn_ decides which one may reach the output. A
 * range that fits its buffer goes through Submit into ready_, while a longer one blocks in
 * AwaitTurn, writes piece by piece and ends with FinishTurn. The flag writing_ keeps the output to
 * one thread while mutex_ is released, and Passed frees the buffer and advances the turn on both
 * paths.
 */
#include "run/OrderedWriter.h"

#include <algorithm>

OrderedWriter::Buffer OrderedWriter::Acquire() {
    std::unique_lock lock(mutex_);
    bufferFreed_.wait(lock, [&] { return !free_.empty() || made_ < buffers_ || run_.Stopped(); });
    if (run_.Stopped()) return nullptr;
    if (free_.empty()) {
        ++made_;
        return std::make_unique_for_overwrite<char[]>(bufferSize_);
    }
    Buffer buffer = std::move(free_.back());
    free_.pop_back();
    return buffer;
}

bool OrderedWriter::RangeSink::Put(const char* data, std::size_t size, std::uint64_t, Last last) {
    ended_ = last != Last::No;
    if (last == Last::No || writing_) {
        if (!writing_ && !(writing_ = writer_.AwaitTurn(range_))) return false;
        writer_.WriteOut(data, size);
        if (last != Last::No) writer_.FinishTurn(std::move(buffer_), last == Last::Run);
        return true;
    }
    // Moving the buffer moves only its pointer, so data still points at the same bytes.
    writer_.Submit({range_, std::move(buffer_), data, size, last == Last::Run});
    return true;
}

void OrderedWriter::WriteOut(const char* data, std::size_t size) {
    if (size == 0) return;
    out_.Write(data, size);
    // Runs before written_ grows, so the offset is where this piece begins: with at_ 100 and 50
    // bytes written, 150.
    out_.StartWriteback(at_ + written_, size);
    written_ += size;
}

void OrderedWriter::WakeWaiters() {
    // The lock first, so that no thread is between its test and its wait.
    { const std::lock_guard lock(mutex_); }
    bufferFreed_.notify_all();
    turnPassed_.notify_all();
}

void OrderedWriter::Submit(Ready ready) {
    std::unique_lock lock(mutex_);
    ready_.push_back(std::move(ready));
    WriteReady(lock);
    EndRunIfDone(lock);
}

bool OrderedWriter::AwaitTurn(std::size_t range) {
    std::unique_lock lock(mutex_);
    // The turn may reach this range while another thread is still inside WriteReady, hence the
    // test of writing_ too.
    turnPassed_.wait(lock, [&] { return (turn_ == range && !writing_) || run_.Stopped(); });
    if (run_.Stopped()) return false;
    writing_ = true;
    return true;
}

void OrderedWriter::FinishTurn(Buffer buffer, bool endsRun) {
    std::unique_lock lock(mutex_);
    Passed(std::move(buffer), endsRun);
    // Cleared before WriteReady, which returns at once while it is set.
    writing_ = false;
    WriteReady(lock);
    EndRunIfDone(lock);
}

void OrderedWriter::Passed(Buffer buffer, bool endsRun) {
    free_.push_back(std::move(buffer));
    bufferFreed_.notify_one();
    ++turn_;
    ended_ = ended_ || endsRun;
}

void OrderedWriter::EndRunIfDone(std::unique_lock<std::mutex>& lock) {
    if (!ended_) return;
    lock.unlock();  // the run's onStop takes the lock to wake the waiters
    run_.Finish();
}

void OrderedWriter::WriteReady(std::unique_lock<std::mutex>& lock) {
    if (writing_) return;
    writing_ = true;
    for (;;) {
        // If ranges 1 and 2 are queued when range 0 is submitted, this loop writes 0, 1 and 2 in
        // one call.
        const auto next =
            std::find_if(ready_.begin(), ready_.end(), [&](const Ready& r) { return r.range == turn_; });
        if (next == ready_.end() || run_.Stopped() || ended_) break;
        Ready r = std::move(*next);
        ready_.erase(next);
        // Other threads can queue ranges or take buffers during the write.
        lock.unlock();
        WriteOut(r.data, r.size);  // a failure leaves writing_ set: nothing else is written
        lock.lock();
        Passed(std::move(r.buffer), r.endsRun);
    }
    writing_ = false;
    turnPassed_.notify_all();  // to a range longer than its buffer, waiting for its turn
}
