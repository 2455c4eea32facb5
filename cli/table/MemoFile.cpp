#include "table/MemoFile.h"

#include "Exception.h"
#include "io/Copy.h"
#include "run/AccountedConverter.h"
#include "run/StreamLoop.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

constexpr std::size_t kRecordsBytes = 1u << 17;  // records read at once

// Which blocks of the memo file hold a memo converted so far, and which begin one.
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

// ... written back where it lies.
class MemoInPlace : public ByteSink {
public:
    MemoInPlace(Output& out, std::uint64_t offset) : out_(out), offset_(offset) {}
    bool Put(const char* data, std::size_t size, std::uint64_t at, Last) override {
        out_.WriteAt(data, size, offset_ + at);
        return true;
    }

private:
    Output& out_;
    const std::uint64_t offset_;
};

cvconvert::Tally Difference(const cvconvert::Tally& after, const cvconvert::Tally& before) {
    return {after.converted - before.converted, after.blank - before.blank, after.passed - before.passed};
}

}  // namespace

std::uint64_t ConvertMemoFile(const MemoWork& work, const cvconvert::Converter& prototype,
                              TableAccount& account,
                              const std::function<bool(std::uint64_t record)>& needed) {
    const TDbfTable& t = work.table;
    const TMemoFile& memo = *t.Memo();
    CopyBytes([&](std::uint64_t at, char* buffer, std::size_t n) { return memo.ReadBytes(at, buffer, n); },
              memo.Name(), 0, memo.Size(), work.out, true);
    if (work.fields.empty()) return 0;

    AccountedConverter converter(prototype);
    const std::size_t size = kStreamPiece + prototype.MaxCarry();
    const auto buffer = std::make_unique_for_overwrite<char[]>(size);
    std::vector<FieldCounts*> counts;  // of each of work.fields
    for (std::size_t index : work.fields) counts.push_back(&account.fields[index]);
    const std::uint64_t blockSize = memo.BlockSize();
    BlockMap blocks(memo.Size() / blockSize + 1);
    const std::size_t length = t.RecordLength();
    const std::size_t perRead = std::max<std::size_t>(1, kRecordsBytes / length);
    std::string records(perRead * length, '\0');
    for (std::uint64_t first = 0; first < t.RecordCount(); first += perRead) {
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(perRead, t.RecordCount() - first));
        t.ReadRecords(first, count, records.data());
        for (std::size_t r = 0; r < count; ++r) {
            const std::uint64_t number = first + r + 1;
            if (!needed(number)) return 0;
            const std::string_view record(records.data() + r * length, length);
            for (std::size_t k = 0; k < work.fields.size(); ++k) {
                const TDbfField& f = t.Fields()[work.fields[k]];
                const std::uint32_t block = t.MemoBlock(record, work.fields[k]);
                if (block == 0) continue;
                const TMemoFile::TExtent extent = memo.Locate(block, f.name);
                const std::uint64_t blocksTaken =
                    (extent.offset + extent.length - std::uint64_t(block) * blockSize + blockSize - 1) /
                    blockSize;
                if (!blocks.Claim(block, std::max<std::uint64_t>(blocksTaken, 1), memo.Name(), f.name) ||
                    !extent.text)
                    continue;
                account.account.Enter(number, static_cast<std::uint32_t>(work.fields[k]));
                const cvconvert::Tally before = account.account.Total();
                MemoText source(memo, extent);
                MemoInPlace sink(work.out, extent.offset);
                const StreamEnd end =
                    Stream(converter, source, 0, {buffer.get(), size, 0}, sink, account.account);
                counts[k]->Add(number, Difference(account.account.Total(), before));
                if (end == StreamEnd::AtFinding) return number;
            }
        }
    }
    return 0;
}
