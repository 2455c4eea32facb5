#include "run/ParallelDriver.h"

#include "Exception.h"
#include "io/SystemError.h"
#include "text/TextMode.h"
#include "run/Workers.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <sched.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Parts are 128 to 512 KiB long, about a quarter of a thread's share of the text, so that
// threads that finish early take more, and short enough that the parts waiting to be
// written in order stay in the processor's last-level cache. The default takes a thread for
// each 8 MiB: starting one, with its buffers, costs about what converting 1 MiB does.
constexpr std::uint64_t kSmallestPart = 128u << 10;
constexpr std::uint64_t kLargestPart = 512u << 10;
constexpr std::uint64_t kBytesPerThread = 8u << 20;
// How far past its nominal end a part reads to find its cut before it reads whole pieces.
constexpr std::size_t kLookahead = 4096;

using Buffer = std::unique_ptr<char[]>;

// What the threads share: the text, the output, which part comes next, the first failure;
// and, for an output written in order, the buffers and the parts that wait for their turn.
class Run {
public:
    Run(const cvconvert::Converter& converter, const FileSpan& text, Output& out, const ParallelPlan& plan,
        std::uint64_t base, bool inPlace, std::vector<cvconvert::Findings>* partFindings)
        : converter_(converter),
          text_(text),
          out_(out),
          partSize_(plan.partSize),
          parts_((text.Size() + plan.partSize - 1) / plan.partSize),
          base_(base),
          inPlace_(inPlace),
          buffers_(2 * static_cast<std::size_t>(plan.threads)),
          partFindings_(partFindings) {}

    std::size_t Parts() const { return parts_; }

    // Converts every part with `threads` threads; raises the first failure of any of them.
    void ConvertAll(unsigned threads) {
        workers_.Run(threads, [this](unsigned) { Work(); });
    }

private:
    // A thread's work: parts, one after another, until there are none or one failed. Written
    // in order, a part takes a buffer first: the part whose turn it is always has one.
    void Work() {
        Worker worker(*this);
        while (!workers_.Stopped()) {
            Buffer buffer;
            if (!inPlace_ && !(buffer = Acquire())) break;
            const std::size_t part = nextPart_.fetch_add(1);
            if (part >= parts_) break;
            worker.Convert(part, std::move(buffer));
        }
    }

    // Wakes the threads that wait for a buffer or for their turn, once the run has stopped:
    // taking the lock first, so that none of them is between its test and its wait.
    void WakeWaiters() {
        { const std::lock_guard lock(mutex_); }
        bufferFreed_.notify_all();
        turnPassed_.notify_all();
    }

    // One thread's converter, reused from part to part, and its buffer when it writes at places.
    class Worker {
    public:
        explicit Worker(Run& run)
            : run_(run),
              converter_(run.converter_.Clone()),
              own_(run.inPlace_
                       ? std::make_unique_for_overwrite<char[]>(kStreamBufferSize + converter_->MaxCarry())
                       : nullptr) {
            for (unsigned b = 0; b < 256; ++b)
                cutsAfter_[b] = converter_->CutsAfter(static_cast<std::uint8_t>(b));
        }

        // Converts the part and writes it at its place, or hands it over to be written in
        // its turn (in `buffer`, which goes with it).
        void Convert(std::size_t part, Buffer buffer) {
            const std::uint64_t size = run_.text_.Size();
            const std::uint64_t nominalStart = part * run_.partSize_;
            const std::uint64_t nominalEnd = std::min(nominalStart + run_.partSize_, size);
            const std::optional<std::uint64_t> start =
                part == 0 ? 0 : FindCut(nominalStart - 1, nominalEnd - 1);
            if (run_.inPlace_) {
                auto writeAt = [this](const char* data, std::size_t n, std::uint64_t at) {
                    run_.out_.WriteAt(data, n, run_.base_ + at);
                    return true;
                };
                if (!start) return;
                if (const auto rest =
                        Stream(part, *start, nominalEnd, own_.get(), kStreamBufferSize, writeAt)) {
                    writeAt(own_.get(), rest->size, rest->at);
                    // The part goes to the disk now, beside the conversion of the others, so
                    // that the sync at the commit has less left to wait for.
                    run_.out_.StartWriteback(run_.base_ + *start,
                                             static_cast<std::size_t>(rest->at + rest->size - *start));
                }
                return;
            }
            // In order: a part longer than its buffer waits for its turn when the buffer is
            // full, and is then written as it goes.
            bool writing = false;
            auto writeInTurn = [&](const char* data, std::size_t n, std::uint64_t) {
                if (!writing && !(writing = run_.AwaitTurn(part))) return false;
                run_.out_.Write(data, n);
                return true;
            };
            std::optional<Pending> rest = Pending{0, 0};
            if (start) rest = Stream(part, *start, nominalEnd, buffer.get(), run_.PartBuffer(), writeInTurn);
            if (!rest) return;
            if (!writing) {
                run_.Submit(part, std::move(buffer), rest->size);
                return;
            }
            run_.out_.Write(buffer.get(), rest->size);
            run_.FinishTurn(part, std::move(buffer));
        }

    private:
        bool CutsAfter(char byte) const { return cutsAfter_[static_cast<std::uint8_t>(byte)]; }

        // The place right after the first byte at or after `from`, and before `limit`, after
        // which the text may be cut; nothing when there is none.
        std::optional<std::uint64_t> FindCut(std::uint64_t from, std::uint64_t limit) {
            char probe[kLookahead];
            while (from < limit) {
                const std::size_t n =
                    static_cast<std::size_t>(std::min<std::uint64_t>(sizeof probe, limit - from));
                run_.text_.ReadAt(probe, n, from);
                for (std::size_t i = 0; i < n; ++i)
                    if (CutsAfter(probe[i])) return from + i + 1;
                from += n;
            }
            return std::nullopt;
        }

        // The converted bytes at the start of the buffer when a part ends, and where they go.
        struct Pending {
            std::size_t size;
            std::uint64_t at;
        };

        // Converts the part from `start` to the first cut at or after its nominal end, read a
        // piece at a time into `buffer` (capacity bytes and the converter's carry); whenever
        // `capacity` bytes are in it, the converted ones go to `flush(data, size, at)`. Returns
        // what is left converted at the end, or nothing when the run stopped.
        template <class Flush>
        std::optional<Pending> Stream(std::size_t part, std::uint64_t start, std::uint64_t nominalEnd,
                                      char* buffer, std::size_t capacity, Flush flush) {
            const std::uint64_t size = run_.text_.Size();
            std::uint64_t pos = start;       // of the next byte to read, in the text
            std::uint64_t bufferAt = start;  // of buffer[0], in the text
            std::size_t filled = 0;          // bytes in the buffer
            std::size_t done = 0;            // of them, converted
            for (bool final = false;;) {
                if (run_.workers_.Stopped()) return std::nullopt;
                std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(
                    std::min(kStreamBufferSize, capacity + converter_->MaxCarry() - filled), size - pos));
                if (pos < nominalEnd)
                    want = static_cast<std::size_t>(
                        std::min<std::uint64_t>(want, nominalEnd - pos + kLookahead));
                run_.text_.ReadAt(buffer + filled, want, pos);
                // The part ends right after the first byte at or after index nominalEnd - 1
                // that the converter may cut after, or at the end of the text.
                std::size_t take = want;
                for (std::uint64_t j = std::max(pos, nominalEnd - 1); j < pos + want; ++j) {
                    if (CutsAfter(buffer[filled + (j - pos)])) {
                        take = static_cast<std::size_t>(j + 1 - pos);
                        final = true;
                        break;
                    }
                }
                filled += take;
                pos += take;
                final = final || pos == size;
                cvconvert::Findings* findings = nullptr;
                if (run_.partFindings_ != nullptr) {
                    findings = &(*run_.partFindings_)[part];
                    findings->base = bufferAt + done;
                }
                done += converter_->Convert(buffer + done, filled - done, final, findings);
                if (final) return Pending{done, bufferAt};
                if (filled >= capacity) {
                    if (!flush(buffer, done, bufferAt)) return std::nullopt;
                    filled -= done;
                    std::memmove(buffer, buffer + done, filled);
                    bufferAt += done;
                    done = 0;
                }
            }
        }

        Run& run_;
        std::unique_ptr<cvconvert::Converter> converter_;
        Buffer own_;           // for writing at places
        bool cutsAfter_[256];  // the converter's CutsAfter for every byte
    };

    // The room for a part written in order: its nominal length and as far as its cut may lie
    // past the nominal end before the part is found longer than its buffer.
    std::size_t PartBuffer() const { return static_cast<std::size_t>(partSize_) + kLookahead; }

    // A buffer for a part written in order, from those that no part holds; waits while all
    // are taken. Empty when the run stopped.
    Buffer Acquire() {
        std::unique_lock lock(mutex_);
        bufferFreed_.wait(lock, [&] { return !free_.empty() || made_ < buffers_ || workers_.Stopped(); });
        if (workers_.Stopped()) return nullptr;
        if (free_.empty()) {
            ++made_;
            return std::make_unique_for_overwrite<char[]>(PartBuffer() + converter_.MaxCarry());
        }
        Buffer buffer = std::move(free_.back());
        free_.pop_back();
        return buffer;
    }

    // The whole of `part`, converted in `buffer`: written now if its turn has come and no one
    // else writes, with any parts after it that are ready; else when its turn comes.
    void Submit(std::size_t part, Buffer buffer, std::size_t size) {
        std::unique_lock lock(mutex_);
        ready_.push_back({part, std::move(buffer), size});
        WriteReady(lock);
    }

    // For a part longer than its buffer: waits until every part before it is written and
    // takes the writing over; false when the run stopped.
    bool AwaitTurn(std::size_t part) {
        std::unique_lock lock(mutex_);
        turnPassed_.wait(lock, [&] { return (turn_ == part && !writing_) || workers_.Stopped(); });
        if (workers_.Stopped()) return false;
        writing_ = true;
        return true;
    }

    // ... and, that part written, hands the writing on.
    void FinishTurn(std::size_t part, Buffer buffer) {
        std::unique_lock lock(mutex_);
        free_.push_back(std::move(buffer));
        bufferFreed_.notify_one();
        turn_ = part + 1;
        writing_ = false;
        WriteReady(lock);
    }

    // Writes the ready parts whose turn has come, in order, unless another thread writes.
    void WriteReady(std::unique_lock<std::mutex>& lock) {
        if (writing_) return;
        writing_ = true;
        for (;;) {
            const auto next =
                std::find_if(ready_.begin(), ready_.end(), [&](const Ready& r) { return r.part == turn_; });
            if (next == ready_.end() || workers_.Stopped()) break;
            Ready r = std::move(*next);
            ready_.erase(next);
            lock.unlock();
            out_.Write(r.buffer.get(), r.size);  // a failure leaves writing_ set: nothing else is written
            lock.lock();
            free_.push_back(std::move(r.buffer));
            bufferFreed_.notify_one();
            ++turn_;
        }
        writing_ = false;
        turnPassed_.notify_all();  // to a part longer than its buffer, waiting for its turn
    }

    struct Ready {
        std::size_t part;
        Buffer buffer;
        std::size_t size;
    };

    const cvconvert::Converter& converter_;
    const FileSpan& text_;
    Output& out_;
    const std::uint64_t partSize_;
    const std::size_t parts_;
    const std::uint64_t base_;  // where the text's first byte goes in a file written at places
    const bool inPlace_;
    const std::size_t buffers_;  // at most, for parts written in order
    std::vector<cvconvert::Findings>* partFindings_;

    std::atomic<std::size_t> nextPart_{0};
    Workers workers_{[this] { WakeWaiters(); }};
    std::mutex mutex_;
    std::condition_variable bufferFreed_;  // or the run stopped
    std::condition_variable turnPassed_;   // or the run stopped
    std::vector<Buffer> free_;
    std::size_t made_ = 0;
    std::vector<Ready> ready_;  // converted parts waiting for their turn
    std::size_t turn_ = 0;      // the part to be written next, in order
    bool writing_ = false;      // a thread is writing in order
};

}  // namespace

ParallelPlan PlanParallel(std::optional<unsigned> jobs, std::uint64_t size) {
    std::uint64_t threads =
        ThreadCount(jobs, static_cast<unsigned>(std::min<std::uint64_t>(size / kBytesPerThread, 1024)));
    if (threads <= 1 || size == 0) return {1, 0};
    const std::uint64_t partSize =
        std::bit_floor(std::clamp(size / (4 * threads), kSmallestPart, kLargestPart));
    threads = std::min(threads, (size + partSize - 1) / partSize);
    if (threads <= 1) return {1, 0};
    return {static_cast<unsigned>(threads), static_cast<std::size_t>(partSize)};
}

bool TryConvertInParallel(const cvconvert::Converter& converter, const std::vector<AnsiString>& inputs,
                          std::optional<unsigned> jobs, Output& out, cvconvert::Findings* findings) {
    if (jobs == 1u) return false;
    const std::optional<FileSpan> text = FileSpan::Open(inputs);
    if (!text) return false;
    const ParallelPlan plan = PlanParallel(jobs, text->Size());
    if (plan.threads <= 1) return false;
    ConvertInParallel(converter, *text, out, plan, findings);
    return true;
}

void ConvertInParallel(const cvconvert::Converter& converter, const FileSpan& text, Output& out,
                       const ParallelPlan& plan, cvconvert::Findings* findings) {
    // Standard output that is a regular file is written from where it stands.
    std::uint64_t base = 0;
    if (out.IsSeekable()) {
        const off_t at = lseek(out.Descriptor(), 0, SEEK_CUR);
        if (at < 0) FailWithErrno(out.Name(), errno);
        base = static_cast<std::uint64_t>(at);
    }
    std::vector<cvconvert::Findings> partFindings;
    Run run(converter, text, out, plan, base, out.IsSeekable(),
            findings != nullptr ? &partFindings : nullptr);
    if (findings != nullptr) partFindings.resize(run.Parts());

    run.ConvertAll(plan.threads);

    if (findings != nullptr)
        for (const cvconvert::Findings& part : partFindings) findings->Append(part);
    if (out.IsSeekable() && lseek(out.Descriptor(), static_cast<off_t>(base + text.Size()), SEEK_SET) < 0)
        FailWithErrno(out.Name(), errno);
    text.MarkRead();
}
