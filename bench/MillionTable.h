// The benchmarks' large tables: 1,000,000 records of 282 bytes (about 282 MB), a number, a
// GB2312 title of up to 254 bytes, a GB2312 author and a date, so that the window's commands
// and cvconv's table mode are timed on the same bytes; and 1,000,000 records of 119 bytes
// with a memo of about 200 bytes each (about 119 MB and a memo file of 512 MB). Writing one
// takes a few seconds; callers keep it in a folder and reuse it while its size is right.
#pragma once

#include "TableFixtures.h"

#include <cstdint>
#include <string>
#include <vector>

namespace milliontable {

inline constexpr std::uint32_t kRecords = 1'000'000;
inline constexpr std::uint32_t kFullRecord = 500'000;  // its LWTM fills the field with code pairs
inline constexpr int kLwtm = 254;

// ID N(7), LWTM C(254), AUTHOR C(12), PUBDATE D.
const std::vector<testsupport::TFieldSpec>& Fields();

// The table file's size in bytes.
std::uint64_t FileSize();

// Writes the table to `path` (dBASE III, no memo file): LWTM holds a few words of ASCII and
// 10 to 109 code pairs of the GB2312 hanzi rows (B0..F7), blank-padded; record kFullRecord
// holds 127 pairs and nothing else. The same bytes every time. Throws Exception naming the
// file when it cannot be written.
void Write(const std::string& path);

// Writes it to `path` unless a file of the right size is there; true when it wrote.
bool WriteUnlessPresent(const std::string& path);

// The memo table: ID N(8), LWTM C(100), NOTES M(10), dBASE III (version 0x83), GBK (language
// driver 0x7A).
const std::vector<testsupport::TFieldSpec>& MemoFields();

// The sizes in bytes of its table file and of its memo file.
std::uint64_t MemoTableSize();
std::uint64_t MemoFileSize();

// The memo file beside the memo table at `path` (NAME.dbf): NAME.dbt.
std::string MemoFileOf(const std::string& path);

// Writes the memo table to `path` and its memo file beside it: LWTM holds "No.N " and 20 to
// 44 code pairs of the GB2312 hanzi rows, NOTES a memo of "No.N ", a few words of ASCII and
// 85 to 104 code pairs (about 200 bytes), one block each, in the order of the records. The
// same bytes every time. Throws Exception naming the file when it cannot be written.
void WriteMemoTable(const std::string& path);

// Writes it unless both files of the right sizes are there; true when it wrote.
bool WriteMemoTableUnlessPresent(const std::string& path);

}  // namespace milliontable
