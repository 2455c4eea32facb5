/*
 * Gathers a sample of the text in a table's chosen fields and ends the run with a UsageError when
 * that sample looks like UTF-8 rather than the code set to convert from. Records are read in
 * batches into one buffer, and each piece of text goes through the local `add`, which spends a
 * byte budget shared by character and memo fields and remembers the first place that did not fit
 * the code page. The verdict is asked for once, after the reading ends.
 */
#include "table/TableSample.h"

#include "Exception.h"
#include "io/Errors.h"
#include "report/AccountText.h"
#include "run/ForeignText.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr std::uint64_t kMostRecordBytes = 4u << 20;  // of records read for the sample
constexpr std::size_t kRecordsAtOnce = 1u << 16;      // bytes of records read at once

struct Place {
    std::uint64_t record;  // from 1
    std::size_t field;
};

}  // namespace

void RefuseForeignTable(const TDbfTable& table, const ChosenFields& fields, cvscan::Direction direction) {
    ForeignTextCheck check(cvscan::CodePageOf(direction));
    std::optional<Place> firstForeign;
    std::size_t left = kForeignTextSample;  // of text still to sample
    // Trims the piece to what is left of the budget. A piece that uses the budget up counts as
    // cut, since it may end in the middle of a character, and half a character must not be taken
    // for foreign text.
    auto add = [&](const char* text, std::size_t n, bool cut, Place place) {
        n = std::min(n, left);
        left -= n;
        check.Add(text, n, cut || left == 0);
        if (!firstForeign && !check.AllCodePageText()) firstForeign = place;
    };

    const std::size_t length = table.RecordLength();
    // At least one record is sampled, even one longer than the limit. With records of 100 bytes
    // the limit is 4194304 / 100 = 41943 records, read 65536 / 100 = 655 at a time.
    const std::uint64_t records =
        std::min<std::uint64_t>(table.RecordCount(), std::max<std::uint64_t>(1, kMostRecordBytes / length));
    const std::size_t perRead = std::max<std::size_t>(1, kRecordsAtOnce / length);
    std::string buffer(perRead * length, '\0');
    std::string memo;
    for (std::uint64_t first = 0; first < records && left > 0; first += perRead) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(perRead, records - first));
        table.ReadRecords(first, count, buffer.data());
        for (std::size_t r = 0; r < count && left > 0; ++r) {
            const std::string_view record(buffer.data() + r * length, length);
            const std::uint64_t number = first + r + 1;
            for (std::size_t index : fields.text) {
                const std::string_view raw = table.FieldBytes(record, index);
                const std::string_view text = raw.substr(0, raw.find('\0'));
                // A text as long as its field had no zero byte to end it, so its last character
                // may be split at the field's edge.
                add(text.data(), text.size(), text.size() == raw.size(), {number, index});
            }
            for (std::size_t index : fields.memo) {
                if (left == 0) continue;
                // A damaged pointer is left out of the sample: the conversion names the first
                // in the order of the records (or a --strict finding before it).
                TMemoFile::TExtent extent{};
                try {
                    const std::uint32_t block = table.MemoBlock(record, index);
                    if (block == 0) continue;
                    extent = table.Memo()->Locate(block, table.Fields()[index].name);
                } catch (const Exception&) {
                    continue;
                }
                if (!extent.text) continue;
                // No more of the memo is read than the budget still allows, so a huge memo needs
                // little memory.
                memo.resize(static_cast<std::size_t>(std::min<std::uint64_t>(extent.length, left)));
                if (table.Memo()->ReadBytes(extent.offset, memo.data(), memo.size()) != memo.size())
                    throw Exception(table.Memo()->Name() +
                                    ": the memo file became shorter while it was read.");
                add(memo.data(), memo.size(), memo.size() < extent.length, {number, index});
            }
        }
    }
    if (!check.LooksLikeUtf8()) return;
    const std::string code = SourceCodeSetName(direction);
    const std::string where = firstForeign ? " (record " + std::to_string(firstForeign->record) + ", field " +
                                                 table.Fields()[firstForeign->field].name + ")"
                                           : "";
    throw UsageError(table.Name() + ": its text looks like UTF-8, not " + code + where +
                         "; add --force to convert it as " + code + " all the same",
                     false);
}
