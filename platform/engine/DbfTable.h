// TDbfTable: one open dBASE table file (dBASE III/IV, FoxPro 2; Visual FoxPro read-only)
// with its memo file. Opening reads the header and the field descriptors only; records
// are read on demand through a small window of the file, so time and memory do not grow
// with the table. Bytes are delivered exactly as stored: no code-page translation, and
// the language-driver byte is kept as it is.
//
// Records are numbered from 0 in file order and include deleted ones; callers hide
// deleted records by stepping with NextLive/PriorLive.
//
// Writing is crash-ordered: an edit is one write of the record in place; an append writes
// the record and the end-of-file mark (0x1A), and only then the header's record count and
// date, so the count only ever covers complete records. A process killed at any moment
// leaves a table that opens with every posted record intact. An append that fails (a full
// disk, an I/O error) puts back the bytes it had written over and cuts the file back to its
// old size, so the file is as it was. A file longer than its header says, or without its
// end-of-file mark, opens normally.
//
// Locks are advisory OFD locks on the bytes of a record (edits), on the fixed 32-byte
// header (appends) and on the memo file's header (while memos are put at its end and the
// record that points at them is written), so other processes and other opens in this
// process are excluded. Every table object also holds the table's open lock, shared, for as
// long as it lives (TableOpenLock.h): a program that replaces the table's files takes it
// exclusively, so it never replaces a table that is open here, and nothing opens the table
// while it does.
//
// A table whose files a commit is putting in place (TableCommit.h) opens once that is done;
// one that a killed commit left half-way is finished or rolled back first, with a notice
// (EngineNotices.h), so that the table and its memo file are always of one set. Before each
// write, the table and memo files held are checked to be still the files at their paths: one
// that another program replaced or removed meanwhile is refused with ETableReplaced
// ("paper.dbf was replaced by another program; reopen it"), and nothing is written to it.
//
// A damaged or foreign file is refused at open with an Exception naming the file and what
// is wrong, e.g. "paper.dbf: field 3 LWTM ends at byte 312, past the record length 300",
// and nothing is ever written to it. Not thread-safe: one table object, one thread.
#pragma once

#include "DbfField.h"
#include "FileAccess.h"
#include "MemoFile.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A record being edited or built: its raw bytes (byte 0 the deletion flag, ' ' or '*')
// and the memo texts set on it that are not yet written to the memo file.
struct TDbfRecord {
    std::string bytes;
    std::map<std::size_t, AnsiString> memos;  // field index -> new memo text
};

class TDbfTable {
public:
    enum class TMode {
        Auto,     // read-write when the file (and its memo file) may be written, else read-only
        ReadOnly  // never written
    };

    // Opens the table at `path` (and, for a table with memo fields, the .dbt or .fpt beside
    // it, found whatever the case of its extension), holding its open lock shared. Throws
    // EFileNotFound for a missing table, ETableInUse when another program holds the table to
    // replace it (TableBeingReplacedMessage), Exception naming the file for an unreadable,
    // damaged or foreign one, or a missing memo file.
    static std::unique_ptr<TDbfTable> Open(const AnsiString& path, TMode mode = TMode::Auto);

    // Opens the table read-only for a program that will replace its files (a converter that
    // writes the table over itself, committing with TTableCommit(TDbfTable&)): the open
    // lock is taken exclusively, without waiting, before anything is read, and held until the
    // object goes. Throws ETableInUse ("<path>: the table is open in another program; close it
    // there first") when any other table object has it open, Exception when the file cannot
    // be opened for writing (an exclusive lock needs that), else as Open.
    static std::unique_ptr<TDbfTable> OpenForReplacing(const AnsiString& path);

    // Opens a table from given file objects (tests, the fuzzer). `memo` may be null when
    // the table has no memo fields; messages name `table->Name()`.
    static std::unique_ptr<TDbfTable> Open(std::unique_ptr<TFileAccess> table,
                                           std::unique_ptr<TFileAccess> memo);

    ~TDbfTable();  // releases every lock this object holds

    // --- What the header says -------------------------------------------------------
    const AnsiString& Name() const;  // the path (or name) it was opened by
    bool ReadOnly() const { return readOnly_; }
    // True when opened by OpenForReplacing.
    bool OpenExclusively() const { return exclusive_; }
    std::uint8_t Version() const { return version_; }
    std::uint8_t LanguageDriver() const { return languageDriver_; }
    std::uint16_t HeaderLength() const { return headerLength_; }
    std::uint16_t RecordLength() const { return recordLength_; }
    // Physical record count, deleted records included, as the header said when it was
    // last read (open, Refresh, or an append by this object).
    std::uint32_t RecordCount() const { return recordCount_; }
    const std::vector<TDbfField>& Fields() const { return fields_; }
    // The index of the field named `name` compared without regard to ASCII case, or -1.
    int FieldIndex(std::string_view name) const;
    // The memo file, or null when the table has none.
    const TMemoFile* Memo() const { return memo_.get(); }

    // --- Reading ---------------------------------------------------------------------
    // The raw bytes of record `i` (RecordLength() of them, byte 0 the deletion flag).
    // The view stays valid until the next call on this object. Precondition:
    // i < RecordCount(). Throws Exception when the file has been cut short meanwhile.
    std::string_view Record(std::uint32_t i);
    bool IsDeleted(std::uint32_t i) { return Record(i)[0] == '*'; }
    // The first record at or after `from` that is not deleted, or kNoRecord. Any `from`
    // is allowed (past the end gives kNoRecord).
    static constexpr std::int64_t kNoRecord = -1;
    std::int64_t NextLive(std::int64_t from);
    // The last record at or before `from` that is not deleted, or kNoRecord.
    std::int64_t PriorLive(std::int64_t from);
    // How many records are not deleted (reads every record).
    std::uint32_t CountLive();

    // The stored bytes of field `field` within `record` (a view from Record() or the
    // bytes of a TDbfRecord).
    std::string_view FieldBytes(std::string_view record, std::size_t field) const;
    // The field's value as text (DecodeFieldText); for a memo field the memo's text,
    // read from the memo file. Throws Exception naming the file and the field on a bad
    // memo pointer.
    AnsiString FieldText(std::string_view record, std::size_t field);
    // The same, for a record being edited: a memo set on it and not yet written is
    // returned as set.
    AnsiString FieldText(const TDbfRecord& record, std::size_t field);
    // For a memo field: true when it points at no memo or at an empty one, found from the
    // pointer and the memo block's first bytes without reading the text (a memo being
    // edited: its pending text). False for a bad pointer and for other fields.
    bool MemoIsEmpty(std::string_view record, std::size_t field);
    bool MemoIsEmpty(const TDbfRecord& record, std::size_t field);

    // The memo block that memo field `field` of `record` points to, 0 for none. Throws
    // Exception naming the file and the field when the pointer is not a block number.
    std::uint32_t MemoBlock(std::string_view record, std::size_t field) const;

    // --- Whole-table access, for a program that copies or converts the table ---------
    // Where record `i` begins in the file.
    std::uint64_t RecordOffset(std::uint64_t i) const;
    // The table file's size now.
    std::uint64_t FileSize() const { return file_->Size(); }
    // Reads up to `n` raw bytes of the table file at `offset` (header, records, whatever
    // follows them) into `buffer`; fewer only at the end of the file.
    std::size_t ReadBytes(std::uint64_t offset, char* buffer, std::size_t n) const;
    // Reads records [first, first + count) as stored into `buffer` (count * RecordLength()
    // bytes). Throws Exception when they are not all in the table or the file was cut short.
    void ReadRecords(std::uint64_t first, std::size_t count, char* buffer) const;
    // ReadBytes, ReadRecords, FileSize, MemoBlock and the memo file's ReadBytes, Size and
    // Locate read without touching the object's state: several threads may call them at
    // once, as long as no other call on the table runs meanwhile.

    // Takes a shared lock on every byte of the table file's records and header, so that no
    // other holder can lock a record to edit it or the header to append (nor take this lock
    // while one does); other readers and other shared holders are not excluded. Then reads
    // the header again (Refresh): from here RecordCount() is what the header holds under the
    // lock, records appended before it was taken included. Works on a read-only table.
    // Throws ERecordLocked when another holder is editing or appending now, or as Refresh
    // (the lock then let go). Held until UnlockTable or the object goes. Not to be mixed with
    // LockRecord on the same object: the two share the file's lock ranges.
    void LockTable();
    void UnlockTable();

    // Re-reads the header's record count and drops the read window, so that records
    // appended or changed by others are seen. Fields() and the field objects stay as they
    // are. Throws (keeping the old count) if the header changed shape or the file can no
    // longer hold the records counted, and ETableReplaced as CheckNotReplaced.
    void Refresh();

    // Throws ETableReplaced ("paper.dbf was replaced by another program; reopen it", or
    // "... was removed or moved ...") when the table file or the memo file held is no longer
    // the file at its path. Every write, LockRecord and Refresh check it first.
    void CheckNotReplaced();

    // --- Writing (each throws Exception "<file>: the table is read-only." when
    //     ReadOnly()) -----------------------------------------------------------------
    // A blank record (every byte a blank, not deleted).
    TDbfRecord NewRecord() const;
    // A copy of record `i` for editing.
    TDbfRecord LoadRecord(std::uint32_t i);
    // Sets field `field` of `record` to `text` after checking it (EncodeFieldText); a memo
    // field keeps the text for the next write. On error (naming the field) `record` is
    // unchanged. Read-only types are refused.
    void SetFieldText(TDbfRecord& record, std::size_t field, const AnsiString& text) const;

    // Locks record `i` for editing. Throws ERecordLocked ("Record locked by another
    // user.") when another holder has it. Holding it already is no error. Drops the read
    // window, so the next Record(i) reads what is on disk now.
    void LockRecord(std::uint32_t i);
    void UnlockRecord(std::uint32_t i);
    bool HoldsLock(std::uint32_t i) const { return locks_.count(i) != 0; }

    // Writes `record` over record `i` in place: pending memos first, then the record in
    // one write. Takes the record's lock for the duration unless it is held already
    // (ERecordLocked when another has it). Precondition: i < RecordCount().
    void WriteRecord(std::uint32_t i, const TDbfRecord& record);
    // Appends `record` under the header lock (waiting a short while for another
    // appender): memos, then the record and the end-of-file mark at the end of the records
    // the header counts now (another process may have appended), then the header's count
    // and date. Returns the new record's number.
    std::uint32_t AppendRecord(const TDbfRecord& record);
    // Marks record `i` deleted (one byte written), locking it for the duration unless held.
    void DeleteRecord(std::uint32_t i);

private:
    TDbfTable() = default;
    static std::unique_ptr<TDbfTable> OpenOnDisk(const AnsiString& path, bool wantWritable, bool exclusive);
    void ReadHeader();
    // The block a memo field's stored pointer names; throws naming the field on a bad one.
    std::uint32_t MemoBlock(const TDbfField& field, std::string_view raw) const;
    void CheckRecordCount(std::uint64_t fileSize) const;
    void RequireWritable() const;
    void FillWindow(std::uint32_t i, bool backwards);
    void WriteMemos(TDbfRecord& record);
    // Writes the pending memos of a copy of `record`, then hands the copy (its memo
    // pointers set) to `write`; when either fails the memo file is put back as it was.
    void WriteWithMemos(const TDbfRecord& record, const std::function<void(TDbfRecord&)>& write);
    // Writes each (offset, bytes) in order, each made durable before the next. When one
    // fails, the bytes they covered and the file's size are put back before the exception
    // goes on, so that the file is as it was.
    void WriteRestoringOnFailure(const std::vector<std::pair<std::uint64_t, std::string>>& writes);
    // Runs `write` with record `i` locked, then lets the lock go unless it was held before.
    void WriteLocked(std::uint32_t i, const std::function<void()>& write);

    std::unique_ptr<TFileAccess> file_;
    std::unique_ptr<TMemoFile> memo_;
    bool readOnly_ = true;
    bool exclusive_ = false;
    std::uint8_t version_ = 0;
    std::uint8_t languageDriver_ = 0;
    std::uint16_t headerLength_ = 0;
    std::uint16_t recordLength_ = 0;
    std::uint32_t recordCount_ = 0;
    std::vector<TDbfField> fields_;
    std::set<std::uint32_t> locks_;
    bool tableLocked_ = false;

    // The read window: records [windowFirst_, windowFirst_ + windowCount_) as bytes.
    std::string window_;
    std::uint32_t windowFirst_ = 0;
    std::uint32_t windowCount_ = 0;
};
