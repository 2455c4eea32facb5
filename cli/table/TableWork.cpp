#include "table/TableWork.h"

#include "Exception.h"
#include "io/Copy.h"
#include "run/OrderedWriter.h"
#include "table/memo/MemoFile.h"
#include "table/RecordRanges.h"

#include <algorithm>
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
    OrderedRun run(work.tableOut, t.HeaderLength(), records.count, records.Bytes(t),
                   2 * std::size_t{work.threads});
    const RecordWork recordWork{.table = t,
                                .fields = work.fields.text,
                                .ranges = records,
                                .done = work.done,
                                .memos = starts ? &*starts : nullptr,
                                .memoFields = work.fields.memo};
    // The records of the ranges still needed: all, or those up to a --strict run's stop.
    auto neededRecords = [&] {
        std::uint64_t end = 0;
        while (end < records.count && run.Scheduler().Needed(end)) ++end;
        return std::min<std::uint64_t>(t.RecordCount(), end * records.perRange);
    };
    run.Run(work.threads, [&] {
        return [&, converter = RecordRangeConverter(recordWork, work.converter)](
                   std::size_t range, OrderedWriter::RangeSink& sink) mutable {
            if (converter.Convert(range, sink, accounts[range])) run.Scheduler().SkipAfter(range);
        };
    });
    CopyBytes([&](std::uint64_t at, char* buffer, std::size_t n) { return t.ReadBytes(at, buffer, n); },
              t.Name(), t.RecordOffset(t.RecordCount()), t.FileSize(), work.tableOut);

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
