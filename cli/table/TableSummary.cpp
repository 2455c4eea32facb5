/*
 * Builds the text that reports on a converted table from the account gathered during the run.
 * TableSummary writes the table's line, then one line for each field in the account, and can
 * append the places of findings through PlaceInTable. Both take the list made by ShownFieldNames,
 * which is indexed by a field's position in the table.
 */
#include "table/TableSummary.h"

#include "report/Words.h"

namespace {

// " (records 3, 9, ...)" after a count that is not zero.
std::string Where(std::uint64_t count, const FirstRecords& first) {
    // A lone record 7 gives " (record 7)"; the plural is also used for one kept record when `more`
    // says that others had it.
    if (count == 0 || first.records.empty()) return "";
    std::string s = first.records.size() == 1 && !first.more ? " (record " : " (records ";
    for (std::size_t i = 0; i < first.records.size(); ++i)
        s += (i == 0 ? "" : ", ") + std::to_string(first.records[i]);
    return s + (first.more ? ", ...)" : ")");
}

}  // namespace

std::vector<std::string> ShownFieldNames(const TDbfTable& table, MarkedCodePage namesIn) {
    std::vector<std::string> names;
    for (const TDbfField& field : table.Fields())
        names.push_back(ShownInLocale(field.name, namesIn == MarkedCodePage::GBK ? "CP936" : "CP950"));
    return names;
}

std::string PlaceInTable(const TDbfTable& table, const std::vector<std::string>& names,
                         const Placed& placed) {
    // The offset counts from 0, so offset 12 is shown as byte 13.
    return table.Name() + ": record " + std::to_string(placed.record) + ", field " + names[placed.field] +
           ", byte " + std::to_string(placed.finding.offset + 1);
}

std::string TableSummary(const TDbfTable& table, const std::vector<std::string>& names,
                         const AnsiString& output, const AccountText& text, const TableAccount& account,
                         bool places) {
    std::string s = "cvconv: " + table.Name() + ": " + Counted(account.records, "record", "records") + " (" +
                    std::to_string(account.deleted) + " deleted), " +
                    Counted(account.fields.size(), "field", "fields") + " converted";
    s += output == table.Name() ? " in place\n" : ", to " + output + "\n";
    // The map is ordered by field index, so the lines come in the table's order.
    for (const auto& [index, f] : account.fields) {
        const TDbfField& field = table.Fields()[index];
        s += "  " + names[index] + " (" + field.type +
             "): " + text.Counts(f.tally, Where(f.tally.blank, f.blank), Where(f.tally.passed, f.passed)) +
             "\n";
    }
    if (places)
        s += text.Places(account.account,
                         [&](const Placed& placed) { return PlaceInTable(table, names, placed); });
    return s;
}
