// Fuzz target for the table reader: the input is a table file and its memo file, as
// a 4-byte little-endian length of the table's bytes, the table, then the memo file.
// Everything the reader offers is exercised; an Exception is an expected answer, any
// crash or sanitizer report is a fault. The statement and alias parsers get the same bytes.
#include "AliasConfig.h"
#include "DbfTable.h"
#include "Exception.h"
#include "SelectStatement.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

void ReadEverything(TDbfTable& table) {
    const std::size_t fields = table.Fields().size();
    int visited = 0;
    for (std::int64_t i = table.NextLive(0); i != TDbfTable::kNoRecord && visited < 5000;
         i = table.NextLive(i + 1), ++visited) {
        std::string_view record = table.Record(static_cast<std::uint32_t>(i));
        for (std::size_t f = 0; f < fields; ++f) {
            try {
                (void)table.FieldText(record, f);
            } catch (const Exception&) {
            }
            record = table.Record(
                static_cast<std::uint32_t>(i));  // a memo read may not move the window, but be safe
        }
    }
    (void)table.PriorLive(static_cast<std::int64_t>(table.RecordCount()) - 1);
}

void WriteSomething(TDbfTable& table) {
    if (table.ReadOnly()) return;
    TDbfRecord record = table.NewRecord();
    for (std::size_t f = 0; f < table.Fields().size(); ++f) {
        try {
            table.SetFieldText(record, f, f % 2 ? "1" : "\xD6\xD0 text");
        } catch (const Exception&) {
        }
    }
    table.AppendRecord(record);
    table.WriteRecord(0, record);
    table.DeleteRecord(0);
    ReadEverything(table);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    try {
        (void)ParseSelectTable(input);
    } catch (const Exception&) {
    }
    try {
        (void)ParseAliasConfig(input, "fuzz.ini");
    } catch (const Exception&) {
    }
    if (size < 4) return 0;
    std::uint32_t tableLength = 0;
    std::memcpy(&tableLength, data, 4);
    tableLength = static_cast<std::uint32_t>(std::min<std::size_t>(tableLength, size - 4));
    const std::string tableBytes = input.substr(4, tableLength);
    const std::string memoBytes = input.substr(4 + tableLength);
    for (bool writable : {false, true}) {
        try {
            auto table = TDbfTable::Open(std::make_unique<TMemoryFile>("fuzz.dbf", tableBytes, writable),
                                         std::make_unique<TMemoryFile>("fuzz.dbt", memoBytes, writable));
            if (writable)
                WriteSomething(*table);
            else
                ReadEverything(*table);
        } catch (const Exception&) {
        }
    }
    return 0;
}
