/*
 * Gathers what conversions met into reports that can be joined, and puts them into words. Tallies
 * add up, while bounded lists keep the lowest record numbers or the earliest places. Each merge
 * restores the order of those lists, so the ranges need not be joined in record order.
 */
#include "TableReport.h"

#include <algorithm>

// Records must arrive in increasing order, since only the last one kept is compared. That test
// comes before the size test: with five kept and 12 the last, another 12 changes nothing, while 13
// sets more.
void TFirstRecords::Add(std::uint64_t record) {
    if (!records.empty() && records.back() == record) return;
    if (records.size() == kShown) {
        more = true;
        return;
    }
    records.push_back(record);
}

void TFirstRecords::Merge(const TFirstRecords& other) {
    std::vector<std::uint64_t> all;
    // Both lists are sorted, as set_union requires, and a number found in both is taken once: {3,
    // 9} and {9, 12} give {3, 9, 12}.
    std::set_union(records.begin(), records.end(), other.records.begin(), other.records.end(),
                   std::back_inserter(all));
    // Must be worked out before the cut below, which hides that there were more than kShown.
    more = more || other.more || all.size() > kShown;
    if (all.size() > kShown) all.resize(kShown);
    records = std::move(all);
}

// A record is listed once however many pairs it adds to the tally.
void TFieldReport::Add(std::uint64_t record, const cvconvert::Tally& met) {
    tally += met;
    if (met.blank != 0) blank.Add(record);
    if (met.passed != 0) passed.Add(record);
}

void TFieldReport::Merge(const TFieldReport& other) {
    tally += other.tally;
    blank.Merge(other.blank);
    passed.Merge(other.passed);
}

// Orders by record, then field, then offset, so record 2, field 5 comes before record 3, field 0.
// The kind of finding plays no part.
bool TPlacedFinding::operator<(const TPlacedFinding& other) const {
    if (record != other.record) return record < other.record;
    if (field != other.field) return field < other.field;
    return finding.offset < other.finding.offset;
}

void TFirstFindings::Add(const TPlacedFinding& placed) {
    // A full list takes only what lies before its last entry, so the insertion below keeps it
    // sorted and pop_back drops the latest place.
    if (kept.size() == kKept && !(placed < kept.back())) return;
    kept.insert(std::upper_bound(kept.begin(), kept.end(), placed), placed);
    if (kept.size() > kKept) kept.pop_back();
}

void TFirstFindings::Merge(const TFirstFindings& other) {
    for (const TPlacedFinding& placed : other.kept) Add(placed);
}

void TTableReport::Place(const cvconvert::Findings& met, std::uint64_t record, std::size_t field) {
    for (const cvconvert::Finding& f : met.First(cvconvert::Finding::Kind::Blank))
        blank.Add({f, record, field});
    for (const cvconvert::Finding& f : met.First(cvconvert::Finding::Kind::Passed))
        passed.Add({f, record, field});
}

void TTableReport::Merge(const TTableReport& other) {
    // Indexing creates an empty field report where this side has none, so a field met by only one
    // of the two is kept.
    for (const auto& [index, field] : other.fields) fields[index].Merge(field);
    records += other.records;
    deleted += other.deleted;
    blank.Merge(other.blank);
    passed.Merge(other.passed);
}

cvconvert::Tally TTableReport::Total() const {
    cvconvert::Tally total;
    for (const auto& [index, field] : fields) total += field.tally;
    return total;
}

// Both lists are sorted, so comparing their fronts is enough; on a tie the blank one is returned.
// The result is null when both are empty, and otherwise points into this report, so a later Add or
// Merge may invalidate it.
const TPlacedFinding* TTableReport::Earliest() const {
    const TPlacedFinding* b = blank.kept.empty() ? nullptr : &blank.kept.front();
    const TPlacedFinding* p = passed.kept.empty() ? nullptr : &passed.kept.front();
    if (b == nullptr || p == nullptr) return b == nullptr ? p : b;
    return *p < *b ? p : b;
}

void TFindingBound::Met(std::uint64_t record) {
    std::uint64_t lowest = lowest_.load(std::memory_order_relaxed);
    // A failed exchange reloads lowest, so the test runs again on the current value: if 12 was
    // stored while this thread tried to replace 40 with 25, the loop ends and 12 stays. Relaxed
    // order is enough for the minimum itself, but it publishes no other data.
    while (record < lowest && !lowest_.compare_exchange_weak(lowest, record, std::memory_order_relaxed)) {
    }
}

std::string PlaceOf(const TDbfTable& table, const TPlacedFinding& placed) {
    // Offsets count from 0 and the message from 1, so offset 0 reads as byte 1.
    return table.Name() + ": record " + std::to_string(placed.record) + ", field " +
           table.Fields()[placed.field].name + ", byte " + std::to_string(placed.finding.offset + 1);
}

namespace {

std::string Plural(std::uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// " (records 3, 9, ...)" after a count that is not zero.
std::string Where(std::uint64_t count, const TFirstRecords& first) {
    if (count == 0 || first.records.empty()) return "";
    std::string s = first.records.size() == 1 && !first.more ? " (record " : " (records ";
    for (std::size_t i = 0; i < first.records.size(); ++i)
        s += (i == 0 ? "" : ", ") + std::to_string(first.records[i]);
    return s + (first.more ? ", ...)" : ")");
}

}  // namespace

std::string FormatSummary(const TDbfTable& table, const AnsiString& output, cvscan::Direction direction,
                          const TTableReport& report) {
    const char* source = direction == cvscan::Direction::GBtoBIG5 ? "GBK" : "Big5";
    std::string s = "cvconv: " + table.Name() + ": " + Plural(report.records, "record", "records") + " (" +
                    std::to_string(report.deleted) + " deleted), " +
                    Plural(report.fields.size(), "field", "fields") + " converted";
    s += output == table.Name() ? " in place\n" : ", to " + output + "\n";
    // The map is ordered by field index, which gives the lines the table's order.
    for (const auto& [index, f] : report.fields) {
        const TDbfField& field = table.Fields()[index];
        s += "  " + field.name + " (" + field.type +
             "): " + Plural(f.tally.converted, "character", "characters") + " converted, " +
             std::to_string(f.tally.blank) + " with no counterpart" + Where(f.tally.blank, f.blank) + ", " +
             std::to_string(f.tally.passed) + " in no " + source + " character passed through" +
             Where(f.tally.passed, f.passed) + "\n";
    }
    return s;
}
