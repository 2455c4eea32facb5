#include "table/TableWork.h"

#include "Exception.h"
#include "io/Copy.h"
#include "run/RangeScheduler.h"
#include "run/StreamLoop.h"
#include "table/memo/MemoFile.h"
#include "table/RecordRanges.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

namespace {

constexpr std::uint64_t kLanguageDriverAt = 29;

void WriteHeader(const TDbfTable& t, std::uint8_t languageDriver, Output& out) {
    std::string header(t.HeaderLength(), '\0');
    if (t.ReadBytes(0, header.data(), header.size()) != header.size())
        throw Exception(t.Name() + ": the file became shorter while it was converted.");
    header[kLanguageDriverAt] = static_cast<char>(languageDriver);
    out.Write(header.data(), header.size());
}

// A range of records written at its place in the table's temporary, and sent to the disk as
// soon as it is written.
class RecordsAtPlace : public ByteSink {
public:
    RecordsAtPlace(Output& out, std::uint64_t at) : out_(out), at_(at) {}
    bool Put(const char* data, std::size_t size, std::uint64_t, Last) override {
        out_.WriteAt(data, size, at_);
        out_.StartWriteback(at_, size);
        return true;
    }

private:
    Output& out_;
    const std::uint64_t at_;
};

// The bytes after the records (the end-of-file mark), written after them.
void CopyTail(const TDbfTable& t, Output& out) {
    char buffer[4096];
    for (std::uint64_t at = t.RecordOffset(t.RecordCount()); at < t.FileSize();) {
        const std::size_t n =
            t.ReadBytes(at, buffer, std::min<std::uint64_t>(sizeof buffer, t.FileSize() - at));
        if (n == 0) throw Exception(t.Name() + ": the file became shorter while it was converted.");
        out.WriteAt(buffer, n, at);
        at += n;
    }
}

}  // namespace

TableAccount ConvertTableFiles(const TableWork& work) {
    const TDbfTable& t = work.table;
    WriteHeader(t, work.languageDriver, work.tableOut);

    std::optional<MemoStarts> starts;
    std::optional<MemoWork> memoWork;
    if (work.memoOut != nullptr) {
        starts.emplace(*t.Memo(), t.Memo()->Size(), work.fields.memo.size());
        memoWork.emplace(MemoWork{.table = t,
                                  .fields = work.fields.memo,
                                  .out = *work.memoOut,
                                  .converter = work.converter,
                                  .level = work.level,
                                  .threads = work.threads});
    }

    const RecordRanges records(t);
    std::vector<TableAccount> accounts(records.count, TableAccount(work.level));
    // The records are written at their places by the threads that convert them: a table's
    // ranges are long and independent, and written side by side they take less time than
    // handed to one writer in turn.
    RangeScheduler run(records.count);
    const RecordWork recordWork{.table = t,
                                .fields = work.fields.text,
                                .ranges = records,
                                .done = work.done,
                                .memos = starts ? &*starts : nullptr,
                                .memoFields = work.fields.memo};
    // The records of the ranges still needed: all, or those up to a --strict run's stop.
    auto neededRecords = [&] {
        std::uint64_t end = 0;
        while (end < records.count && run.Needed(end)) ++end;
        return std::min<std::uint64_t>(t.RecordCount(), end * records.perRange);
    };
    run.Run(work.threads, [&] {
        RecordRangeConverter converter(recordWork, work.converter);
        const auto buffer = std::make_unique_for_overwrite<char[]>(records.Bytes(t));
        while (const std::optional<std::size_t> range = run.Next()) {
            RecordsAtPlace sink(work.tableOut, t.RecordOffset(*range * records.perRange));
            if (converter.Convert(*range, buffer.get(), sink, accounts[*range])) run.SkipAfter(*range);
        }
    });
    CopyTail(t, work.tableOut);

    TableAccount all(work.level);
    for (const auto* chosen : {&work.fields.text, &work.fields.memo})
        for (std::size_t index : *chosen) all.fields[index];  // counted even with no record
    for (const TableAccount& account : accounts) all.Join(account);
    if (starts) {
        const std::uint64_t needed = neededRecords();
        std::optional<std::uint64_t> stop;
        if (const Placed* first = all.account.StopsAt()) stop = first->record;
        if (starts->Damaged()) {
            all.Join(WalkDamagedMemos(*memoWork, needed, stop));
        } else {
            starts->GiveSharedToFirst(t, work.fields.memo, needed);
            all.Join(ConvertMemoFile(*memoWork, *starts, needed, stop));
        }
    }
    return all;
}
