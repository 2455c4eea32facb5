/*
 * Cuts a table into ranges and drives threads through both passes. The converting function gives
 * each range its own account, and each range of records its own measure, then joins them and
 * derives the final layout. The settling function takes that result, moves the records if anything
 * about them must change, and then writes the header, the tail and the file's final length on the
 * calling thread. It reads the records from the output, so the converting pass must have finished
 * without a stop.
 */
#include "table/transcoded/TranscodedWork.h"

#include "Exception.h"
#include "run/RangeScheduler.h"
#include "run/RangesRead.h"
#include "table/transcoded/TranscodedMemos.h"

#include <algorithm>
#include <optional>
#include <string>

namespace {

// What the ranges of either pass share.
TranscodedRecordWork RecordWorkOf(const TranscodedWork& work, const RecordRanges& records) {
    return {.table = work.table,
            .fields = work.fields.text,
            .ranges = records,
            .to = work.to,
            .truncate = work.truncate,
            .done = work.done,
            .headerLength = work.table.HeaderLength(),
            .out = work.tableOut};
}

}  // namespace

std::vector<std::uint16_t> NewWidths(const TDbfTable& table, const ChosenFields& fields,
                                     const Measure& measure) {
    std::vector<std::uint16_t> widths;
    for (const TDbfField& f : table.Fields()) widths.push_back(f.width);
    for (std::size_t k = 0; k < fields.text.size(); ++k) {
        const std::size_t longest = k < measure.longest.size() ? measure.longest[k] : 0;
        std::uint16_t& width = widths[fields.text[k]];
        // A 10-byte field whose longest value took 14 becomes 14; with a longest of 6 it stays 10.
        // The cast loses nothing, as Convert never keeps more than the widest layout's 16-bit
        // width.
        width = static_cast<std::uint16_t>(std::max<std::size_t>(width, longest));
    }
    return widths;
}

Measured ConvertTranscodedTable(const TranscodedWork& work) {
    const TDbfTable& t = work.table;
    Measured measured;
    measured.widest = WidestLayout(t.Fields(), work.fields.text,
                                   [&](std::size_t n) { return work.transcoder.OutputBound(n); });
    const RecordRanges records(t);
    // The memo file, when there is one, is the scheduler's range 0 and the records' ranges follow:
    // with four of them there are five accounts, and record range 2 is scheduler range 3.
    const std::size_t memoRanges = work.memoOut != nullptr ? 1 : 0;
    std::vector<TableAccount> accounts(memoRanges + records.count, TableAccount(work.level));
    std::vector<Measure> measures(records.count);
    if (memoRanges != 0) measured.memoFields = MemoPointerFields(t);
    // Where no field may grow and no memo pointer change, the widest layout is the final one.
    std::vector<std::uint16_t> widths;
    for (const TDbfField& f : t.Fields()) widths.push_back(f.width);
    const WidestTarget target{.layout = measured.widest,
                              .writeback = memoRanges == 0 && measured.widest.widths == widths};
    RangeScheduler run(accounts.size());
    const TranscodedRecordWork recordWork = RecordWorkOf(work, records);
    auto rangeOf = [&](std::uint64_t record) { return memoRanges + records.Of(record); };
    run.Run(work.threads + static_cast<unsigned>(memoRanges), [&] {
        std::optional<TranscodedRecords> converter;
        while (const std::optional<std::size_t> range = run.Next()) {
            if (*range < memoRanges) {
                const TranscodedMemoWork memoWork{.table = t,
                                                  .memoFields = measured.memoFields,
                                                  .convert = work.fields.memo,
                                                  .out = *work.memoOut};
                // The callback ties the memo file to the records: it says no once the run has
                // stopped or the record's range is no longer needed. A nonzero result is the
                // record that ended the writing; ranges before that one still run, as they may
                // hold an earlier finding.
                const std::uint64_t stop = WriteTranscodedMemoFile(
                    memoWork, work.transcoder, accounts[*range], measured.memoBlocks,
                    [&](std::uint64_t r) { return !run.Stopped() && run.Needed(rangeOf(r)); });
                if (stop != 0) run.SkipAfter(rangeOf(stop));
                continue;
            }
            // Made on a thread's first range of records and kept for its later ones, so a thread
            // that meets just the memo range builds none.
            if (!converter) converter.emplace(recordWork, work.transcoder);
            const std::size_t index = *range - memoRanges;
            if (converter->Convert(index, target, accounts[*range], measures[index])) run.SkipAfter(*range);
        }
    });
    measured.account = TableAccount(work.level);
    for (const auto* chosen : {&work.fields.text, &work.fields.memo})
        for (std::size_t index : *chosen) measured.account.fields[index];  // counted even with no record
    for (const TableAccount& account : accounts) measured.account.Join(account);
    measured.measure.longest.assign(work.fields.text.size(), 0);
    for (const Measure& measure : measures) measured.measure.Join(measure);
    measured.layout = LayOut(NewWidths(t, work.fields, measured.measure));
    return measured;
}

void SettleTranscodedTable(const TranscodedWork& work, const Measured& measured,
                           std::uint8_t languageDriver) {
    const TDbfTable& t = work.table;
    Output& out = work.tableOut;
    const RecordRanges records(t);
    // With a memo file the records are rewritten even at equal widths, because their pointers
    // change; without one, equal widths mean they already lie where they belong.
    if (measured.layout.widths != measured.widest.widths || work.memoOut != nullptr) {
        const TranscodedRecordWork recordWork = RecordWorkOf(work, records);
        RangesRead reads(records.count);
        // A thread waiting for earlier ranges could wait forever if a failure kept them from being
        // read, so the waiters have to be woken when the run stops.
        RangeScheduler run(records.count, [&] { reads.WakeWaiters(); });
        const std::function<void(std::uint64_t)> read = [&](std::uint64_t range) { reads.Read(range); };
        const std::function<bool(std::uint64_t)> mayWrite = [&](std::uint64_t range) {
            return reads.AwaitEarlier(range, run);
        };
        const SettledTarget target{.from = measured.widest,
                                   .layout = measured.layout,
                                   .memoFields = measured.memoFields,
                                   .memoBlocks = work.memoOut != nullptr ? &measured.memoBlocks : nullptr,
                                   .read = read,
                                   .mayWrite = mayWrite};
        run.Run(work.threads, [&] {
            SettledRecords settler(recordWork);
            while (const std::optional<std::size_t> range = run.Next()) settler.Settle(*range, target);
        });
    }
    std::string header(t.HeaderLength(), '\0');
    if (t.ReadBytes(0, header.data(), header.size()) != header.size())
        throw Exception(t.Name() + ": the file became shorter while it was converted.");
    const std::string newHeader =
        NewHeader(header, t.Fields(), measured.layout, t.RecordCount(), languageDriver);
    out.WriteAt(newHeader.data(), newHeader.size(), 0);
    // What follows the records (the end-of-file mark), after the records in the new layout,
    // and nothing of the widest layout after it.
    std::uint64_t end = t.HeaderLength() + std::uint64_t(t.RecordCount()) * measured.layout.recordLength;
    // With a 97-byte header and 100 records going from 20 to 30 bytes, the tail moves from offset
    // 2097 to 3097.
    const std::uint64_t from = t.RecordOffset(t.RecordCount());
    std::string piece(1u << 16, '\0');
    for (std::uint64_t at = from; at < t.FileSize();) {
        const std::size_t n = t.ReadBytes(at, piece.data(), piece.size());
        // Ends the loop if the file turns out shorter than FileSize says, where `at` would no
        // longer advance.
        if (n == 0) break;
        out.WriteAt(piece.data(), n, end);
        at += n;
        end += n;
    }
    // In the same example, with records 50 bytes long in the widest layout and a one-byte tail,
    // the file shrinks from 5097 bytes to 3098.
    out.Truncate(end);
}
