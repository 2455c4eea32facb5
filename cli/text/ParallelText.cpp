#include "text/ParallelText.h"

#include "run/OrderedWriter.h"
#include "run/RangeScheduler.h"
#include "run/StreamLoop.h"

#include <algorithm>
#include <bit>
#include <memory>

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

// The converter's CutsAfter for every byte.
struct Cuts {
    explicit Cuts(const StreamConverter& converter) {
        for (unsigned b = 0; b < 256; ++b) after[b] = converter.CutsAfter(static_cast<std::uint8_t>(b));
    }
    bool After(char byte) const { return after[static_cast<std::uint8_t>(byte)]; }
    bool after[256];
};

// One part of the text as a stream: from its start to right after the first byte at or after
// its nominal end (index nominalEnd - 1) after which the text may be cut, or to the end.
class PartOfText : public ByteSource {
public:
    PartOfText(const SeekableInputs& text, const Cuts& cuts, std::uint64_t start, std::uint64_t nominalEnd)
        : text_(text), cuts_(cuts), pos_(start), nominalEnd_(nominalEnd) {}

    std::size_t Read(char* buffer, std::size_t size) override {
        if (ended_) return 0;
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, text_.Size() - pos_));
        if (pos_ < nominalEnd_)
            want = static_cast<std::size_t>(std::min<std::uint64_t>(want, nominalEnd_ - pos_ + kLookahead));
        text_.ReadAt(buffer, want, pos_);
        std::size_t take = want;
        for (std::uint64_t j = std::max(pos_, nominalEnd_ - 1); j < pos_ + want; ++j) {
            if (cuts_.After(buffer[j - pos_])) {
                take = static_cast<std::size_t>(j + 1 - pos_);
                ended_ = true;
                break;
            }
        }
        pos_ += take;
        ended_ = ended_ || pos_ == text_.Size();
        return take;
    }
    bool AtEnd() const override { return ended_; }

private:
    const SeekableInputs& text_;
    const Cuts& cuts_;
    std::uint64_t pos_;  // of the next byte to read, in the text
    const std::uint64_t nominalEnd_;
    bool ended_ = false;
};

// What the threads share.
struct SharedWork {
    const StreamConverter& converter;
    const SeekableInputs& text;
    const std::uint64_t partSize;
    std::vector<Account>& accounts;
    RangeScheduler& run;
};

// One thread's converter, reused from part to part, and, when it does not convert in place
// (its output goes to the writer's buffer), the buffer of a part's input.
class PartConverter {
public:
    explicit PartConverter(const SharedWork& work)
        : work_(work), converter_(work.converter.Clone()), cuts_(work.converter) {
        if (!converter_->InPlace())
            input_ = std::make_unique_for_overwrite<char[]>(InputSize(*converter_, work.partSize));
    }

    // The input that a part takes: its nominal length, and as far as its cut may lie past its
    // nominal end before it is found longer than its buffer; and the carry.
    static std::size_t InputSize(const StreamConverter& c, std::uint64_t partSize) {
        return Hold(partSize) + c.MaxCarry();
    }
    // ... and the room of its output, in the writer's buffer.
    static std::size_t BufferSize(const StreamConverter& c, std::uint64_t partSize) {
        return c.OutputBound(InputSize(c, partSize));
    }
    static std::size_t Hold(std::uint64_t partSize) {
        return static_cast<std::size_t>(partSize) + kLookahead;
    }

    // Converts `part` into the buffer of `sink`, which writes it in its turn.
    void Convert(std::size_t part, OrderedWriter::RangeSink& sink) {
        const std::uint64_t nominalStart = part * work_.partSize;
        const std::uint64_t nominalEnd = std::min(nominalStart + work_.partSize, work_.text.Size());
        const std::optional<std::uint64_t> start = part == 0 ? 0 : FindCut(nominalStart - 1, nominalEnd - 1);
        if (!start) return;  // the part before runs on over this one's bytes
        PartOfText source(work_.text, cuts_, *start, nominalEnd);
        const std::size_t input = InputSize(*converter_, work_.partSize);
        const StreamBuffer room = converter_->InPlace()
                                      ? StreamBuffer{sink.Data(), input, Hold(work_.partSize)}
                                      : StreamBuffer{input_.get(), input, Hold(work_.partSize), sink.Data()};
        if (Stream(*converter_, source, *start, room, sink, work_.accounts[part], &work_.run) ==
            StreamEnd::AtFinding)
            work_.run.SkipAfter(part);
    }

private:
    // The place right after the first byte at or after `from`, and before `limit`, after
    // which the text may be cut; nothing when there is none.
    std::optional<std::uint64_t> FindCut(std::uint64_t from, std::uint64_t limit) const {
        char probe[kLookahead];
        while (from < limit) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(sizeof probe, limit - from));
            work_.text.ReadAt(probe, n, from);
            for (std::size_t i = 0; i < n; ++i)
                if (cuts_.After(probe[i])) return from + i + 1;
            from += n;
        }
        return std::nullopt;
    }

    const SharedWork& work_;
    std::unique_ptr<StreamConverter> converter_;
    const Cuts cuts_;
    OrderedWriter::Buffer input_;  // the input, for a converter that does not convert in place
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

void ConvertInParallel(const StreamConverter& converter, const SeekableInputs& text, Output& out,
                       const ParallelPlan& plan, Account& account) {
    // One thread writes at a time, in order, also to a file: threads that write one file at
    // once contend in the kernel for more time than they save; and the output of a transcoder,
    // whose length differs from its input's, has no places known before the parts before
    // them are converted.
    const std::size_t parts = static_cast<std::size_t>((text.Size() + plan.partSize - 1) / plan.partSize);
    std::vector<Account> accounts(parts, account.ForAnotherRange());
    OrderedRun run(out, 0, parts, PartConverter::BufferSize(converter, plan.partSize),
                   2 * std::size_t{plan.threads});
    const SharedWork work{.converter = converter,
                          .text = text,
                          .partSize = plan.partSize,
                          .accounts = accounts,
                          .run = run.Scheduler()};
    run.Run(plan.threads, [&] {
        return [part = PartConverter(work)](std::size_t next, OrderedWriter::RangeSink& sink) mutable {
            part.Convert(next, sink);
        };
    });
    for (const Account& a : accounts) account.Join(a);
    text.MarkRead();
}

bool TryConvertInParallel(const StreamConverter& converter, const std::vector<AnsiString>& names,
                          std::optional<unsigned> jobs, Output& out, Account& account, TextInputs& inputs) {
    if (jobs == 1u) return false;
    const std::optional<SeekableInputs> text = SeekableInputs::Open(names);
    if (!text) return false;
    const ParallelPlan plan = PlanParallel(jobs, text->Size());
    if (plan.threads <= 1) return false;
    for (std::size_t i = 0; i < text->Count(); ++i) inputs.Add(text->Name(i), text->Start(i));
    ConvertInParallel(converter, *text, out, plan, account);
    return true;
}
