#include "table/MemoFile.h"

#include "Exception.h"
#include "run/AccountedConverter.h"
#include "run/OrderedWriter.h"
#include "run/StreamLoop.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr std::uint64_t kWindowBytes = 1u << 18;  // of the file, read, converted and written at once
// Read before a window, so that the memo that runs into it, which begins there as a rule, is
// found without a read of its own; and after it, so that its last memo, which ends there as a
// rule, is converted in the window's buffer.
constexpr std::size_t kBehind = 4096;
constexpr std::size_t kAhead = 16u << 10;

// The blocks that one memo may take: its text, its block header and the block it begins in.
std::uint64_t MostBlocks(std::uint64_t blockSize) { return (TMemoFile::kMaxMemoBytes + 8) / blockSize + 2; }

// The blocks that the memo at `block` takes, as far as its text goes (at least one).
std::uint64_t BlocksTaken(const TMemoFile::TExtent& extent, std::uint64_t block, std::uint64_t blockSize) {
    const std::uint64_t end = extent.offset + extent.length - block * blockSize;
    return std::max<std::uint64_t>(1, (end + blockSize - 1) / blockSize);
}

// Which blocks of the memo file hold a memo claimed so far, and which begin one, for finding in
// the order of the records the first memo that overlaps another.
class BlockMap {
public:
    explicit BlockMap(std::uint64_t blocks) : begins_(blocks), covered_(blocks) {}

    // Marks the blocks [first, first + count) as one memo. False when it was marked already
    // (a memo that another record shares); raises Exception when it overlaps another memo.
    bool Claim(std::uint64_t first, std::uint64_t count, const AnsiString& memoName,
               const AnsiString& field) {
        if (first < begins_.size() && begins_[first]) return false;
        const std::uint64_t end = std::min<std::uint64_t>(first + count, covered_.size());
        for (std::uint64_t b = first; b < end; ++b)
            if (covered_[b])
                throw Exception(memoName + ": memo of field " + field + " at block " + std::to_string(first) +
                                " overlaps another memo at block " + std::to_string(b) +
                                "; the memo file is damaged.");
        for (std::uint64_t b = first; b < end; ++b) covered_[b] = true;
        if (first < begins_.size()) begins_[first] = true;
        return true;
    }

private:
    std::vector<bool> begins_, covered_;
};

// A memo's text as a stream, read from the memo file.
class MemoText : public ByteSource {
public:
    MemoText(const TMemoFile& memo, const TMemoFile::TExtent& extent)
        : memo_(memo), at_(extent.offset), end_(extent.offset + extent.length) {}

    std::size_t Read(char* buffer, std::size_t size) override {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(size, end_ - at_));
        if (memo_.ReadBytes(at_, buffer, want) != want)
            throw Exception(memo_.Name() + ": the memo file became shorter while it was converted.");
        at_ += want;
        return want;
    }
    bool AtEnd() const override { return at_ == end_; }

private:
    const TMemoFile& memo_;
    std::uint64_t at_;
    const std::uint64_t end_;
};

// Where the text of a memo converted again, for its findings' places, goes: nowhere.
class Dropped : public ByteSink {
public:
    bool Put(const char*, std::size_t, std::uint64_t, Last) override { return true; }
};

cvconvert::Tally Difference(const cvconvert::Tally& after, const cvconvert::Tally& before) {
    return {after.converted - before.converted, after.blank - before.blank, after.passed - before.passed};
}

// What the threads of the windows share.
struct Windows {
    const MemoWork& work;
    const TMemoFile& memo;
    const MemoStarts& starts;
    std::uint64_t size;        // of the memo file, once
    std::uint64_t blocksEach;  // blocks in a window
    BlockSet& blank;           // memos in which pairs were left without counterpart
    BlockSet& passed;          // memos in which something passed through

    std::uint64_t Count() const { return (starts.Blocks() + blocksEach - 1) / blocksEach; }
    std::size_t BufferSize() const {
        return kBehind + static_cast<std::size_t>(blocksEach * starts.BlockSize()) + kAhead;
    }
};

// One thread's converter of windows, counting into an account of its own. Not thread-safe.
class WindowConverter {
public:
    WindowConverter(const Windows& windows, TableAccount& account)
        : w_(windows), converter_(windows.work.converter), account_(account) {
        for (std::size_t index : windows.work.fields) counts_.push_back(&account.fields[index]);
    }

    // Converts window `window` in the buffer of `sink` and hands it over. Raises MemoDamaged
    // at a memo that is not as its pointer says, Exception on a read or write error.
    void Convert(std::uint64_t window, OrderedWriter::RangeSink& sink) {
        const std::uint64_t size = w_.size, blockSize = w_.starts.BlockSize();
        const BlockSet& starts = w_.starts.All();
        const std::uint64_t first = window * w_.blocksEach;
        const std::uint64_t end = std::min(first + w_.blocksEach, w_.starts.Blocks());
        const std::uint64_t begin = first * blockSize;  // of the window in the file
        const std::uint64_t stop = std::min(end * blockSize, size);
        at_ = begin - std::min<std::uint64_t>(begin, kBehind);
        end_ = std::min<std::uint64_t>(stop + kAhead, size);
        data_ = sink.Data();
        Read(data_, at_, end_ - at_);

        // The window's bytes from `from` to `to`: a memo that began before it and runs into
        // it is written by the window it began in, and the last memo that begins here is
        // written whole, however far it runs past.
        std::uint64_t from = begin, to = stop;
        if (const auto prior = starts.Prior(first, first - std::min(first, MostBlocks(blockSize)))) {
            const TMemoFile::TExtent extent = Locate(*prior);
            if (extent.text && extent.length != 0) from = std::max(from, extent.offset + extent.length);
        }
        for (std::uint64_t block = starts.Next(first, end); block < end;
             block = starts.Next(block + 1, end)) {
            const TMemoFile::TExtent extent = Locate(block);
            const std::uint64_t taken =
                std::min(block + BlocksTaken(extent, block, blockSize), w_.starts.Blocks());
            if (block * blockSize < from || starts.Next(block + 1, taken) < taken) throw MemoDamaged{};
            if (!extent.text || extent.length == 0) continue;
            const std::size_t k = w_.starts.Owner(block);
            const std::uint64_t textEnd = extent.offset + extent.length;
            if (textEnd <= end_) {
                cvconvert::Tally met;
                converter_.Convert(data_ + (extent.offset - at_), static_cast<std::size_t>(extent.length),
                                   true, 0, account_.account, &met);
                Note(block, k, met);
                to = std::max(to, textEnd);
                continue;
            }
            // A memo that runs on far past the window: the bytes before it, then its text as a
            // stream, in the buffer that they leave free.
            if (!sink.Put(data_ + (from - at_), static_cast<std::size_t>(extent.offset - from), 0,
                          ByteSink::Last::No))
                return;
            const cvconvert::Tally before = account_.account.Total();
            MemoText source(w_.memo, extent);
            Stream(converter_, source, 0, {sink.Data(), sink.Size(), 0}, sink, account_.account);
            Note(block, k, Difference(account_.account.Total(), before));
            return;
        }
        sink.Put(data_ + (from - at_), static_cast<std::size_t>(std::max(from, to) - from), 0,
                 ByteSink::Last::Range);
    }

private:
    // Reads n bytes at `offset` of the memo file into `buffer`.
    void Read(char* buffer, std::uint64_t offset, std::uint64_t n) const {
        if (w_.memo.ReadBytes(offset, buffer, static_cast<std::size_t>(n)) != n)
            throw Exception(w_.memo.Name() + ": the memo file became shorter while it was converted.");
    }

    // The file's bytes [offset, offset + n): from the window's buffer, or read.
    std::string_view Bytes(std::uint64_t offset, std::size_t n) {
        if (offset >= at_ && offset + n <= end_) return {data_ + (offset - at_), n};
        scratch_.resize(n);
        return {scratch_.data(), w_.memo.ReadBytes(offset, scratch_.data(), n)};
    }

    TMemoFile::TExtent Locate(std::uint64_t block) {
        try {
            return w_.memo.Locate(static_cast<std::uint32_t>(block), {}, w_.size,
                                  [this](std::uint64_t offset, std::size_t n) { return Bytes(offset, n); });
        } catch (const Exception&) {
            throw MemoDamaged{};  // named, in the order of the records, by RaiseMemoDamage
        }
    }

    // Counts what the memo at `block`, of chosen field k, met.
    void Note(std::uint64_t block, std::size_t k, const cvconvert::Tally& met) {
        counts_[k]->tally += met;
        if (met.blank != 0) w_.blank.Add(block);
        if (met.passed != 0) w_.passed.Add(block);
    }

    const Windows& w_;
    AccountedConverter converter_;
    TableAccount& account_;
    std::vector<FieldCounts*> counts_;  // of each of the chosen fields
    char* data_ = nullptr;              // the window's bytes [at_, end_) of the file
    std::uint64_t at_ = 0, end_ = 0;
    std::string scratch_;
};

// The walk over the records in their order after the windows: the first records of each kind
// of finding, field by field, into `account`, and at the levels that place findings the memos
// that hold the first of them converted again, into `placed`. Stops once nothing more would
// be kept.
class FindingsInOrder {
public:
    FindingsInOrder(const MemoWork& work, const MemoStarts& starts, BlockSet& blank, BlockSet& passed,
                    TableAccount& account)
        : work_(work),
          starts_(starts),
          kinds_{&blank, &passed},
          account_(account),
          placed_(work.level),
          left_(work.fields.size()),
          converter_(work.converter) {
        for (std::size_t kind = 0; kind < 2; ++kind)
            kinds_[kind]->ForEach([&](std::uint64_t block) {
                ++left_[starts.Owner(block)][kind];
                ++leftOfKind_[kind];
            });
    }

    // Walks records [0, records) and returns the findings placed (with the counts of the memos
    // converted again).
    Account Walk(std::uint64_t records) {
        if (leftOfKind_[0] + leftOfKind_[1] == 0) return std::move(placed_);
        const std::size_t size = kStreamPiece + converter_.Converter().MaxCarry();
        buffer_ = std::make_unique_for_overwrite<char[]>(size);
        ForEachMemoPointer(work_.table, work_.fields, records,
                           [&](std::uint64_t record, std::size_t k, std::uint32_t block) {
                               if (!starts_.Owns(k, block)) return true;
                               const bool met[2] = {kinds_[0]->Has(block), kinds_[1]->Has(block)};
                               if (!met[0] && !met[1]) return true;  // nothing met, or met already (shared)
                               FieldCounts& counts = account_.fields[work_.fields[k]];
                               for (std::size_t kind = 0; kind < 2; ++kind) {
                                   if (!met[kind]) continue;
                                   kinds_[kind]->Remove(block);
                                   (kind == 0 ? counts.blank : counts.passed).Add(record + 1);
                                   --left_[k][kind];
                                   --leftOfKind_[kind];
                               }
                               if (placed_.WantsPlaces({0, met[0], met[1]}))
                                   Place(record + 1, k, block, size);
                               return !Done();
                           });
        return std::move(placed_);
    }

private:
    void Place(std::uint64_t record, std::size_t k, std::uint32_t block, std::size_t size) {
        const TMemoFile& memo = *work_.table.Memo();
        const std::size_t index = work_.fields[k];
        placed_.Enter(record, static_cast<std::uint32_t>(index));
        MemoText source(memo, memo.Locate(block, work_.table.Fields()[index].name));
        Dropped sink;
        Stream(converter_, source, 0, {buffer_.get(), size, 0}, sink, placed_);
    }

    // Whether every list of first records is full or complete, and so are the places kept.
    bool Done() const {
        if (placed_.StopsAt() != nullptr) return true;
        for (std::size_t k = 0; k < left_.size(); ++k) {
            const FieldCounts& counts = account_.fields.at(work_.fields[k]);
            for (std::size_t kind = 0; kind < 2; ++kind) {
                const FirstRecords& first = kind == 0 ? counts.blank : counts.passed;
                if (left_[k][kind] != 0 && !first.more) return false;
            }
        }
        if (work_.level < Accounting::Places) return true;
        for (std::size_t kind = 0; kind < 2; ++kind)
            if (leftOfKind_[kind] != 0 &&
                placed_.First(kind == 0 ? cvconvert::Finding::Kind::Blank : cvconvert::Finding::Kind::Passed)
                        .size() < Account::kKept)
                return false;
        return true;
    }

    const MemoWork& work_;
    const MemoStarts& starts_;
    BlockSet* kinds_[2];  // memos with pairs without counterpart, with something passed through
    TableAccount& account_;
    Account placed_;
    std::vector<std::array<std::uint64_t, 2>> left_;  // memos of each field and kind not yet met
    std::uint64_t leftOfKind_[2] = {0, 0};
    AccountedConverter converter_;
    std::unique_ptr<char[]> buffer_;
};

}  // namespace

TableAccount ConvertMemoFile(const MemoWork& work, const MemoStarts& starts, std::uint64_t records,
                             std::optional<std::uint64_t> stop) {
    const TMemoFile& memo = *work.table.Memo();
    const bool counting = work.level != Accounting::None;
    BlockSet blank(counting ? starts.Blocks() : 0), passed(counting ? starts.Blocks() : 0);
    const Windows windows{.work = work,
                          .memo = memo,
                          .starts = starts,
                          .size = starts.FileSize(),
                          .blocksEach = std::max<std::uint64_t>(1, kWindowBytes / starts.BlockSize()),
                          .blank = blank,
                          .passed = passed};

    // The windows count; places need the records, which come after.
    const Accounting windowLevel = std::min(work.level, Accounting::Counts);
    std::vector<TableAccount> accounts(work.threads, TableAccount(windowLevel));
    std::atomic<std::size_t> thread{0};
    OrderedRun run(work.out, 0, windows.Count(), windows.BufferSize(), 2 * std::size_t{work.threads});
    try {
        run.Run(work.threads, [&] {
            return [converter = WindowConverter(windows, accounts[thread++])](
                       std::size_t window, OrderedWriter::RangeSink& sink) mutable {
                converter.Convert(window, sink);
            };
        });
    } catch (const MemoDamaged&) {
        return WalkDamagedMemos(work, records, stop);
    }

    TableAccount counted(windowLevel);
    for (std::size_t index : work.fields) counted.fields[index];
    for (const TableAccount& a : accounts) counted.Join(a);
    TableAccount result(work.level);
    result.fields = counted.fields;
    if (counting) {
        const Account placed = FindingsInOrder(work, starts, blank, passed, result).Walk(records);
        result.account.Join(placed);
        result.account.AddCounts(Difference(counted.account.Total(), placed.Total()));
    }
    return result;
}

TableAccount WalkDamagedMemos(const MemoWork& work, std::uint64_t records,
                              std::optional<std::uint64_t> stop) {
    const TDbfTable& t = work.table;
    const TMemoFile& memo = *t.Memo();
    const std::uint64_t blockSize = memo.BlockSize();
    TableAccount account(work.level);
    BlockMap blocks(memo.Size() / blockSize + 1);
    const bool strict = work.level == Accounting::Strict;
    AccountedConverter converter(work.converter);
    const std::size_t size = kStreamPiece + work.converter.MaxCarry();
    const auto buffer = std::make_unique_for_overwrite<char[]>(size);
    ForEachMemoPointer(
        t, work.fields, stop ? std::min(records, *stop) : records,
        [&](std::uint64_t record, std::size_t k, std::uint32_t block) {
            const std::size_t index = work.fields[k];
            const AnsiString& field = t.Fields()[index].name;
            const TMemoFile::TExtent extent = memo.Locate(block, field);
            if (!blocks.Claim(block, BlocksTaken(extent, block, blockSize), memo.Name(), field) ||
                !extent.text || !strict)
                return true;
            account.account.Enter(record + 1, static_cast<std::uint32_t>(index));
            MemoText source(memo, extent);
            Dropped sink;
            return Stream(converter, source, 0, {buffer.get(), size, 0}, sink, account.account) !=
                   StreamEnd::AtFinding;
        });
    if (account.account.StopsAt() != nullptr || (strict && stop)) return account;
    throw Exception(memo.Name() + ": the memo file changed while it was converted.");
}
