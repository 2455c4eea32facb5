#include "table/memo/MemoFile.h"

#include "Exception.h"
#include "run/AccountedConverter.h"
#include "run/OrderedWriter.h"
#include "run/StreamLoop.h"
#include "table/memo/MemoWindows.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <string_view>

namespace {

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
    const MemoWindows& windows;
    BlockSet& blank;   // memos in which pairs were left without counterpart
    BlockSet& passed;  // memos in which something passed through
};

// One thread's converter of windows, counting into an account of its own. Not thread-safe.
class WindowConverter {
public:
    WindowConverter(const Windows& windows, TableAccount& account)
        : w_(windows), reader_(windows.windows), converter_(windows.work.converter), account_(account) {
        for (std::size_t index : windows.work.fields) counts_.push_back(&account.fields[index]);
    }

    // Converts window `window` in the buffer of `sink`, each memo's text where it lies, and
    // hands the window's bytes over. Raises MemoDamaged at a memo that is not as its pointer
    // says, Exception on a read or write error.
    void Convert(std::uint64_t window, OrderedWriter::RangeSink& sink) {
        reader_.Read(window, sink.Data());
        while (const std::optional<MemoWindowReader::Memo> memo = reader_.Next()) {
            const TMemoFile::TExtent& extent = memo->extent;
            if (!extent.text || extent.length == 0) continue;
            if (memo->bytes != nullptr) {
                cvconvert::Tally met;
                converter_.Convert(memo->bytes, static_cast<std::size_t>(extent.length), true, 0,
                                   account_.account, &met);
                Note(memo->block, memo->field, met);
                continue;
            }
            // A memo that runs on far past the window, its last: the bytes before it, then its
            // text as a stream, in the buffer that they leave free.
            const std::uint64_t from = reader_.From();
            if (!sink.Put(reader_.At(from), static_cast<std::size_t>(extent.offset - from), 0,
                          ByteSink::Last::No))
                return;
            const cvconvert::Tally before = account_.account.Total();
            MemoText source(w_.windows.Memo(), extent);
            Stream(converter_, source, 0, {sink.Data(), sink.Size(), 0}, sink, account_.account);
            Note(memo->block, memo->field, Difference(account_.account.Total(), before));
            return;
        }
        const std::uint64_t from = reader_.From();
        sink.Put(reader_.At(from), static_cast<std::size_t>(reader_.To() - from), 0, ByteSink::Last::Range);
    }

private:
    // Counts what the memo at `block`, of chosen field k, met.
    void Note(std::uint64_t block, std::size_t k, const cvconvert::Tally& met) {
        counts_[k]->tally += met;
        if (met.blank != 0) w_.blank.Add(block);
        if (met.passed != 0) w_.passed.Add(block);
    }

    const Windows& w_;
    MemoWindowReader reader_;
    AccountedConverter converter_;
    TableAccount& account_;
    std::vector<FieldCounts*> counts_;  // of each of the chosen fields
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
    const MemoWindows memoWindows(memo, starts);
    const Windows windows{.work = work, .windows = memoWindows, .blank = blank, .passed = passed};

    // The windows count; places need the records, which come after.
    const Accounting windowLevel = std::min(work.level, Accounting::Counts);
    std::vector<TableAccount> accounts(work.threads, TableAccount(windowLevel));
    std::atomic<std::size_t> thread{0};
    OrderedRun run(work.out, 0, memoWindows.Count(), memoWindows.BufferSize(), 2 * std::size_t{work.threads});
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
