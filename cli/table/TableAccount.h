// What table mode met, for its summary: field by field, the counts and the first few records
// (numbered from 1) in which pairs were left without counterpart or something passed through; the
// records and deleted records converted; and the run's Account, with the first findings at
// their places for --report and --strict. One a range of the work (a range of records, the
// memo file), joined in the order of the ranges. Not thread-safe.
#pragma once

#include "Findings.h"
#include "report/Account.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

// The first records of one kind of finding: increasing, each once, at most kShown of them.
struct FirstRecords {
    static constexpr std::size_t kShown = 5;
    std::vector<std::uint64_t> records;
    bool more = false;  // records beyond those kept had it too

    void Add(std::uint64_t record);
    void Join(const FirstRecords& other);
};

struct FieldCounts {
    cvconvert::Tally tally;
    FirstRecords blank, passed;

    // Adds what the conversion of the field in `record` (from 1) met.
    void Add(std::uint64_t record, const cvconvert::Tally& met);
    void Join(const FieldCounts& other);
};

struct TableAccount {
    explicit TableAccount(Accounting level = Accounting::None) : account(level) {}

    Account account;
    std::map<std::size_t, FieldCounts> fields;  // by the field's index in the table
    std::uint64_t records = 0;
    std::uint64_t deleted = 0;

    void Join(const TableAccount& other);
};
