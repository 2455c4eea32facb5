#include "ParallelDriver.h"

#include "Exception.h"
#include "SystemError.h"
#include "TextMode.h"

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

// Parts are 256 KiB to 4 MiB long, about a quarter of a thread's share of the text, so that
// threads that finish early take more; the default takes a thread for each MiB.
constexpr std::uint64_t kSmallestPart = 256u << 10;
constexpr std::uint64_t kLargestPart = 4u << 20;
constexpr std::uint64_t kBytesPerThread = 1u << 20;
// How far past its nominal end a part reads to find its cut before it reads whole pieces.
constexpr std::size_t kLookahead = 4096;

unsigned Processors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
    return std::max(std::thread::hardware_concurrency(), 1u);
}

// What the threads share: the text, the output, which part comes next, whose turn it is to
// write in order, and the first failure.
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
          partFindings_(partFindings) {}

    std::size_t Parts() const { return parts_; }

    // A thread's work: parts, one after another, until there are none or one failed.
    void Work() {
        try {
            Worker worker(*this);
            for (std::size_t part; !stopped_.load() && (part = nextPart_.fetch_add(1)) < parts_;)
                worker.Convert(part);
        } catch (...) {
            Stop(std::current_exception());
        }
    }

    void Stop(std::exception_ptr error) {
        {
            const std::lock_guard lock(mutex_);
            if (!error_) error_ = error;
            stopped_.store(true);
        }
        turnChanged_.notify_all();
    }

    // Raises the first failure, if any.
    void Check() const {
        if (error_) std::rethrow_exception(error_);
    }

private:
    // One thread's converter and buffer, reused from part to part.
    class Worker {
    public:
        explicit Worker(Run& run)
            : run_(run),
              converter_(run.converter_.Clone()),
              capacity_(run.inPlace_ ? kStreamBufferSize : static_cast<std::size_t>(run.partSize_)),
              buffer_(std::make_unique<char[]>(capacity_ + converter_->MaxCarry())) {
            for (unsigned b = 0; b < 256; ++b)
                cutsAfter_[b] = converter_->CutsAfter(static_cast<std::uint8_t>(b));
        }

        void Convert(std::size_t part) {
            const std::uint64_t size = run_.text_.Size();
            const std::uint64_t nominalStart = part * run_.partSize_;
            const std::uint64_t nominalEnd = std::min(nominalStart + run_.partSize_, size);
            const std::optional<std::uint64_t> start =
                part == 0 ? 0 : FindCut(nominalStart - 1, nominalEnd - 1);
            if (start) Stream(part, *start, nominalEnd);
            if (!run_.inPlace_ && (hasTurn_ || run_.AwaitTurn(part))) run_.PassTurn(part);
            hasTurn_ = false;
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

        // Converts the part from `start` to the first cut at or after its nominal end, read a
        // piece at a time; the buffer is written when full, and at the end.
        void Stream(std::size_t part, std::uint64_t start, std::uint64_t nominalEnd) {
            const std::uint64_t size = run_.text_.Size();
            char* const buffer = buffer_.get();
            std::uint64_t pos = start;       // of the next byte to read, in the text
            std::uint64_t bufferAt = start;  // of buffer[0], in the text
            std::size_t filled = 0;          // bytes in the buffer
            std::size_t done = 0;            // of them, converted
            for (bool final = false; !final;) {
                if (run_.stopped_.load()) return;
                std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(
                    std::min(kStreamBufferSize, capacity_ + converter_->MaxCarry() - filled), size - pos));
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
                if (final || run_.inPlace_ || filled >= capacity_) {
                    if (!Write(part, buffer, done, bufferAt)) return;
                    filled -= done;
                    std::memmove(buffer, buffer + done, filled);
                    bufferAt += done;
                    done = 0;
                }
            }
        }

        // Writes converted bytes at their place, or in order once the part's turn has come;
        // false when the run stopped meanwhile.
        bool Write(std::size_t part, const char* data, std::size_t size, std::uint64_t at) {
            if (run_.inPlace_) {
                run_.out_.WriteAt(data, size, run_.base_ + at);
                return true;
            }
            if (!hasTurn_ && !(hasTurn_ = run_.AwaitTurn(part))) return false;
            run_.out_.Write(data, size);
            return true;
        }

        Run& run_;
        std::unique_ptr<cvconvert::Converter> converter_;
        std::size_t capacity_;  // bytes converted before they are written, past the carry
        std::unique_ptr<char[]> buffer_;
        bool hasTurn_ = false;  // the parts before this one are written (in order only)
        bool cutsAfter_[256];   // the converter's CutsAfter for every byte
    };

    // Waits until every part before `part` is written; false when the run stopped.
    bool AwaitTurn(std::size_t part) {
        std::unique_lock lock(mutex_);
        turnChanged_.wait(lock, [&] { return turn_ == part || stopped_.load(); });
        return !stopped_.load();
    }

    void PassTurn(std::size_t part) {
        {
            const std::lock_guard lock(mutex_);
            turn_ = part + 1;
        }
        turnChanged_.notify_all();
    }

    const cvconvert::Converter& converter_;
    const FileSpan& text_;
    Output& out_;
    const std::uint64_t partSize_;
    const std::size_t parts_;
    const std::uint64_t base_;  // where the text's first byte goes in a file written at places
    const bool inPlace_;
    std::vector<cvconvert::Findings>* partFindings_;

    std::atomic<std::size_t> nextPart_{0};
    std::atomic<bool> stopped_{false};
    std::mutex mutex_;
    std::condition_variable turnChanged_;
    std::size_t turn_ = 0;  // the part to be written next, in order
    std::exception_ptr error_;
};

}  // namespace

ParallelPlan PlanParallel(std::optional<unsigned> jobs, std::uint64_t size) {
    std::uint64_t threads = jobs ? *jobs : std::min<std::uint64_t>(Processors(), size / kBytesPerThread);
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

    std::vector<std::thread> threads;
    try {
        for (unsigned i = 0; i < plan.threads; ++i) threads.emplace_back([&run] { run.Work(); });
    } catch (const std::system_error& e) {
        run.Stop(std::make_exception_ptr(Exception(AnsiString("cannot start a thread: ") + e.what())));
    }
    for (std::thread& t : threads) t.join();
    run.Check();

    if (findings != nullptr)
        for (const cvconvert::Findings& part : partFindings) findings->Append(part);
    if (out.IsSeekable() && lseek(out.Descriptor(), static_cast<off_t>(base + text.Size()), SEEK_SET) < 0)
        FailWithErrno(out.Name(), errno);
    text.MarkRead();
}
