#include "table/TableWork.h"

#include "Exception.h"
#include "io/Copy.h"
#include "run/RangeScheduler.h"
#include "table/MemoFile.h"
#include "table/RecordRanges.h"

#include <optional>
#include <string>

namespace {

constexpr std::uint64_t kLanguageDriverAt = 29;

void WriteHeader(const TDbfTable& t, std::uint8_t languageDriver, Output& out) {
    std::string header(t.HeaderLength(), '\0');
    if (t.ReadBytes(0, header.data(), header.size()) != header.size())
        throw Exception(t.Name() + ": the file became shorter while it was converted.");
    header[kLanguageDriverAt] = static_cast<char>(languageDriver);
    out.WriteAt(header.data(), header.size(), 0);
}

}  // namespace

TableAccount ConvertTableFiles(const TableWork& work) {
    const TDbfTable& t = work.table;
    WriteHeader(t, work.languageDriver, work.tableOut);

    // Range 0 is the memo file, when there is one, so that its long work starts first; the
    // record ranges follow.
    const RecordRanges records(t);
    const std::size_t memoRanges = work.memoOut != nullptr ? 1 : 0;
    std::vector<TableAccount> accounts(memoRanges + records.count, TableAccount(work.level));
    RangeScheduler run(accounts.size());
    const RecordWork recordWork{
        .table = t, .fields = work.fields.text, .ranges = records, .out = work.tableOut, .done = work.done};
    auto rangeOf = [&](std::uint64_t record) { return memoRanges + records.Of(record); };
    run.Run(work.threads + static_cast<unsigned>(memoRanges), [&] {
        std::optional<RecordRangeConverter> converter;
        while (const std::optional<std::size_t> range = run.Next()) {
            if (*range < memoRanges) {
                const MemoWork memoWork{.table = t, .fields = work.fields.memo, .out = *work.memoOut};
                const std::uint64_t stop = ConvertMemoFile(
                    memoWork, work.converter, accounts[*range],
                    [&](std::uint64_t r) { return !run.Stopped() && run.Needed(rangeOf(r)); });
                if (stop != 0) run.SkipAfter(rangeOf(stop));
                continue;
            }
            if (!converter) converter.emplace(recordWork, work.converter);
            if (converter->Convert(*range - memoRanges, accounts[*range])) run.SkipAfter(*range);
        }
    });
    CopyBytes([&](std::uint64_t at, char* buffer, std::size_t n) { return t.ReadBytes(at, buffer, n); },
              t.Name(), t.RecordOffset(t.RecordCount()), t.FileSize(), work.tableOut);

    TableAccount all(work.level);
    for (const auto* chosen : {&work.fields.text, &work.fields.memo})
        for (std::size_t index : *chosen) all.fields[index];  // counted even with no record
    for (const TableAccount& account : accounts) all.Join(account);
    return all;
}
