// dBASE tables for tests and benchmarks, written from their description and never through
// the engine, so that the engine's reader is checked against bytes it did not make: a table
// described by its fields and a filler that writes each record, or given record by record;
// the header of an empty memo file, and a dBASE III memo file written as its memos come.
// WriteTable and MemoWriter stream to the file, so a table of millions of records never
// stands in memory; a file at the path is either whole or not there. The bytes of a record or
// a memo are what the caller puts in (GB2312 text in our tables), never decoded. Functions
// here keep no state between calls; use them from any thread.
#pragma once

#include "AnsiString.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// One field descriptor: name (at most 10 bytes are kept), dBASE type letter, width in bytes
// (one byte in the header; the record length counts it whole), decimal places.
struct TFieldSpec {
    std::string name;
    char type;
    int width;
    int decimals = 0;
};

// The header bytes other than the fields: version byte, date of last update, language driver.
struct THeaderInfo {
    std::uint8_t version = 0x03;
    int year = 2026;
    int month = 1;
    int day = 1;
    std::uint8_t languageDriver = 0;
};

// The record length: the deletion flag and every field's width.
int RecordLength(const std::vector<TFieldSpec>& fields);

// The header a table of `records` records of `fields` opens with, ending in its 0x0D.
std::string HeaderBytes(const std::vector<TFieldSpec>& fields, std::uint32_t records,
                        const THeaderInfo& info = {});

// The size in bytes of that table's file: header, records and the end-of-file mark 0x1A.
std::uint64_t TableFileSize(const std::vector<TFieldSpec>& fields, std::uint32_t records);

// The record a filler writes: all blanks and not deleted when the filler gets it.
class TRecord {
public:
    explicit TRecord(const std::vector<TFieldSpec>& fields);

    void SetDeleted(bool deleted) { bytes_[0] = deleted ? '*' : ' '; }
    // Field `index` gets `value` from its first byte on, blank-padded, cut to the width.
    void Set(std::size_t index, std::string_view value);
    // The same, aligned to the right as dBASE keeps numbers.
    void SetRight(std::size_t index, std::string_view value);
    // The whole record: the deletion flag, then the fields.
    const std::string& Bytes() const { return bytes_; }
    void Clear();

private:
    std::vector<std::size_t> offsets_, widths_;
    std::string bytes_;
};

// Fills record `index` (from 0) of the table.
using TRecordFiller = std::function<void(std::uint32_t index, TRecord& record)>;

// Writes a table of `records` records to `path`, replacing what is there: first into
// `path`.part, renamed to `path` once whole. Throws Exception naming the file when it cannot
// be written.
void WriteTable(const std::string& path, const std::vector<TFieldSpec>& fields, std::uint32_t records,
                const TRecordFiller& fill, const THeaderInfo& info = {});

// The same table as bytes in memory, for small tables.
std::string TableBytes(const std::vector<TFieldSpec>& fields, std::uint32_t records,
                       const TRecordFiller& fill, const THeaderInfo& info = {});

// Record bytes from field values: the flag (' ' or '*') and each value padded with blanks
// to its field's width.
std::string RecordBytes(const std::vector<TFieldSpec>& fields, const std::vector<std::string>& values,
                        bool deleted = false);

// The bytes of a table of the records `records` as given: a header for `fields` (version
// byte `version`, language driver `languageDriver`), then each record (its deletion flag
// and fields, padded with blanks or cut to the record length), then the end-of-file mark.
std::string TableBytes(const std::vector<TFieldSpec>& fields, const std::vector<std::string>& records,
                       std::uint8_t version = 0x03, std::uint8_t languageDriver = 0x4D);

// Where record `index` lies in the table whose first bytes are `header`: from the header's
// length (bytes 8 and 9) on, a record length (bytes 10 and 11) a record.
struct TByteRange {
    std::uint64_t offset, length;
};
TByteRange RecordRange(std::string_view header, std::uint32_t index);

// The kinds of memo file, and the 512-byte header of an empty one of `kind` with blocks of
// `blockSize` bytes: dBASE III (.dbt, blocks of 512, the next free block first), dBASE IV
// (.dbt, the block size at byte 20), FoxPro (.fpt, big-endian, the block size at byte 6).
enum class TMemoKind { DBase3, DBase4, FoxPro };
std::string MemoHeader(TMemoKind kind, std::uint32_t blockSize);
// A dBASE III memo file (.dbt, blocks of 512 bytes) written as its memos come, for a table
// whose filler adds each record's memo and puts the block it returns in the record's M field
// (right-aligned). Each memo is its text, the end marks 0x1A 0x1A and 0x1A up to the next
// block; the header holds the next free block. Written first into `path`.part, renamed to
// `path` by Finish. Not thread-safe. Throws Exception naming the file when it cannot be
// written; a writer destroyed unfinished removes what it wrote.
class MemoWriter {
public:
    explicit MemoWriter(std::string path);
    ~MemoWriter();
    MemoWriter(const MemoWriter&) = delete;
    MemoWriter& operator=(const MemoWriter&) = delete;

    static constexpr std::uint32_t kBlockSize = 512;

    // Appends `text` (which holds no 0x1A) and returns its first block; an empty text takes
    // no block and gives 0.
    std::uint32_t Add(std::string_view text);
    // Writes the header and puts the file in its place.
    void Finish();

private:
    void Flush();

    std::string path_;
    std::string partial_;
    std::FILE* file_ = nullptr;
    std::string chunk_;
    std::uint32_t nextBlock_ = 1;
};

// The size of a memo file whose memos take `blocks` blocks altogether.
inline std::uint64_t MemoFileSize(std::uint64_t blocks) { return (blocks + 1) * MemoWriter::kBlockSize; }

// Appends `pairs` random GB2312 hanzi code pairs to `text`: a lead byte from the first `rows`
// hanzi rows (from B0: 40 rows are level 1, B0..D7; 72 reach F7), then a trail byte
// A1..FE, each drawn from `random` in that order, so that a seed gives the same text.
void AppendHanzi(AnsiString& text, std::mt19937& random, int pairs, int rows);

}  // namespace testsupport
