// The lock that says "this table is open". Every table object of this engine holds a shared
// OFD lock on one byte of its table file, at kTableOpenLockOffset (2^62, far past any offset
// a dBASE file can reach: its records end below 2^48), for as long as it has the table open.
// A program that replaces the table's files (a converter writing the table over itself, or a
// new set over an existing one) takes the same byte exclusively, without waiting, so that it
// never replaces a table open elsewhere, and nobody opens it while it does.
//
// The lock ranges of a table file, which never overlap: records' bytes (edits), 0..31 (the
// header, while appending), [0, kTableOpenLockOffset) shared (LockTable) and the open lock.
#pragma once

#include "FileAccess.h"

#include <cstdint>
#include <memory>

inline constexpr std::uint64_t kTableOpenLockOffset = std::uint64_t(1) << 62;
inline constexpr std::uint64_t kTableOpenLockLength = 1;

// Takes `file`'s open lock, shared or exclusive, without waiting; false when another holder
// excludes it (an exclusive holder; for `exclusive`, any holder). An exclusive lock needs a
// file opened for writing.
bool TakeTableOpenLock(TFileAccess& file, bool exclusive);

// The message of the ETableInUse raised when the table at `path` is open elsewhere and
// the caller wants it exclusively: "<path>: the table is open in another program; close it
// there first".
AnsiString TableOpenElsewhereMessage(const AnsiString& path);
// The message raised when another program holds the table exclusively and the caller wants
// to open it: "<path>: another program is replacing the table; try again when it is done".
AnsiString TableBeingReplacedMessage(const AnsiString& path);

// Opens the file at `path` for writing and takes its open lock exclusively, without waiting,
// making sure that the file locked is still the one at `path`. Returns null when there is no
// file at `path`. Throws ETableInUse (TableOpenElsewhereMessage) when another holder has the
// table open, Exception naming the file when it cannot be opened for writing. The lock lasts
// as long as the object returned.
std::unique_ptr<TFileAccess> HoldTableExclusively(const AnsiString& path);
