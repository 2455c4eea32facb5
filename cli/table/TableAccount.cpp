/*
 * Collects counts and the first affected records of each field, by Add while a part of the work
 * runs and by Join when parts are merged. Add compares a record only with the last one kept, so
 * records must arrive in increasing order.
 */
#include "table/TableAccount.h"

#include <algorithm>
#include <iterator>

void FirstRecords::Add(std::uint64_t record) {
    if (!records.empty() && records.back() == record) return;
    if (records.size() == kShown) {
        more = true;
        return;
    }
    records.push_back(record);
}

void FirstRecords::Join(const FirstRecords& other) {
    std::vector<std::uint64_t> all;
    std::set_union(records.begin(), records.end(), other.records.begin(), other.records.end(),
                   std::back_inserter(all));
    // Judged before the cut: 1, 2, 3, 4 joined with 4, 5, 6 makes six distinct records, so 1 to 5
    // stay and more becomes true.
    more = more || other.more || all.size() > kShown;
    if (all.size() > kShown) all.resize(kShown);
    records = std::move(all);
}

void FieldCounts::Add(std::uint64_t record, const cvconvert::Tally& met) {
    tally += met;
    if (met.blank != 0) blank.Add(record);
    if (met.passed != 0) passed.Add(record);
}

void FieldCounts::Join(const FieldCounts& other) {
    tally += other.tally;
    blank.Join(other.blank);
    passed.Join(other.passed);
}

void TableAccount::Join(const TableAccount& other) {
    account.Join(other.account);
    for (const auto& [index, field] : other.fields) fields[index].Join(field);
    records += other.records;
    deleted += other.deleted;
}
