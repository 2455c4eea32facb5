// The commit record of a table: the small file that TableCommit writes beside a table before
// it renames the first of the table's new files into place, naming each new file (a
// temporary), the file it replaces, and the hard link that keeps the old file until the
// commit is done. Its bytes are text, one line a file, with a checksum over the lines, so
// that a record cut short or damaged is told from a whole one. Names are file names within
// the table's folder (no '/'), bytes as the file system has them, with '%', blanks and
// control bytes written as %XX. This unit only turns records into bytes and back.
#pragma once

#include "AnsiString.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TCommitRecord {
    struct TFile {
        AnsiString temporary;      // the new file, until it is renamed
        AnsiString target;         // the file it becomes
        AnsiString kept;           // the hard link to the old target; empty: there was none
        std::uint64_t device = 0;  // the new file's device and inode, which tell whether the
        std::uint64_t inode = 0;   // target already is the new file
    };
    // False while the commit goes forward; true once it is being rolled back, so that whoever
    // takes it over rolls it back too.
    bool rollingBack = false;
    std::vector<TFile> files;  // in the order they are renamed; the table's own file last
};

// The record as bytes.
std::string FormatCommitRecord(const TCommitRecord& record);

// The record in `bytes`, or nothing when they are not a whole record (cut short, damaged,
// a checksum that does not match, a name holding '/').
std::optional<TCommitRecord> ParseCommitRecord(std::string_view bytes);

// Where the record's state byte is, and its values: overwriting that one byte in place marks
// a record as rolling back without writing it again (no new space is needed on a full disk).
inline constexpr std::size_t kCommitStateOffset = 25;
inline constexpr char kCommitGoingForward = 'F';
inline constexpr char kCommitRollingBack = 'B';
