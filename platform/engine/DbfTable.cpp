/*
 * Turns the bytes of a dBASE table file into field descriptors and records, and writes edits,
 * appends and deletions back under file locks. Opening locks the table file, parses its header and
 * only then opens the memo file; the sums checked there are what the later offset arithmetic
 * relies on. Reads go through Record, which refills one cached window of neighbouring records, and
 * a window count of zero marks that cache as stale. An edit runs inside a record lock and an
 * append inside a header lock; both then pass through WriteWithMemos, so the memo text exists
 * before the record pointing at it is written. A failed write is undone from the inside out: first
 * the table's bytes, then the memo file, then the locks.
 */
#include "DbfTable.h"

#include "EngineErrors.h"
#include "FileNames.h"
#include "FolderLookup.h"
#include "TableCommit.h"
#include "TableOpenLock.h"

#include <algorithm>
#include <ctime>

namespace {

// With records of 300 bytes one read brings in 65536 / 300 = 218 of them.
constexpr std::size_t kWindowBytes = 64 * 1024;  // how much one read of records brings in
// Stays clear of the record locks: ReadHeader refuses headers shorter than 65 bytes, so no record
// begins within these 32.
constexpr std::uint64_t kHeaderLockLength = 32;
constexpr char kEndOfFile = '\x1A';

// The defaults stand for a version byte that is not recognised, which ReadHeader refuses.
struct TVersionInfo {
    bool known = false;
    bool writable = false;
    bool visualFoxPro = false;
    TMemoFile::TKind memoKind = TMemoFile::TKind::DBase3;
};

// The memo kind is filled in even for versions marked as having no memo, because the field list,
// not the version byte, decides whether a memo file is opened.
TVersionInfo DescribeVersion(std::uint8_t v) {
    using K = TMemoFile::TKind;
    switch (v) {
        case 0x03:
            return {true, true, false, K::DBase3};  // dBASE III / FoxPro 2, no memo
        case 0x83:
            return {true, true, false, K::DBase3};  // dBASE III with .dbt
        case 0x04:
            return {true, true, false, K::DBase4};  // dBASE IV, no memo
        case 0x05:
            return {true, true, false, K::DBase4};  // dBASE V, no memo
        case 0x8B:
            return {true, true, false, K::DBase4};  // dBASE IV with .dbt
        case 0xF5:
            return {true, true, false, K::FoxPro};  // FoxPro 2 with .fpt
        case 0x30:
        case 0x31:
        case 0x32:
            return {true, false, true, K::FoxPro};  // Visual FoxPro: read only
        default:
            return {};
    }
}

// Little-endian, put together byte by byte so that neither alignment nor the host's byte order
// matters: 2C 01 00 00 gives 300. Each byte is widened before its shift, as a plain int could
// overflow at << 24.
std::uint32_t Load32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t Load16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::string Hex(std::uint8_t b) {
    static const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[b >> 4] + digits[b & 15];
}

// Being listed here only lets a table open; whether a field may be written is
// TDbfField::Writable's decision. Letters are compared with their case.
bool KnownType(char t) {
    static const std::string_view known = "CNFLDMIYBOT@+GPVQW0";
    return t != '\0' && known.find(t) != std::string_view::npos;
}

// Bytes 1..7 of the header after an append that brings the count to `count`: the date of
// the last update (today) and the record count.
std::string AppendedHeader(std::uint32_t count) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and is stored in one byte, so 2024 becomes 124, and the clamp keeps
    // other years from wrapping. tm_mon counts from 0, hence the + 1. The count goes out low byte
    // first, as Load32 reads it back.
    return {static_cast<char>(std::clamp(local.tm_year, 0, 255)),
            static_cast<char>(local.tm_mon + 1),
            static_cast<char>(local.tm_mday),
            static_cast<char>(count & 0xFF),
            static_cast<char>(count >> 8 & 0xFF),
            static_cast<char>(count >> 16 & 0xFF),
            static_cast<char>(count >> 24 & 0xFF)};
}

// The caller learns which way the file was opened from its Writable(), which later feeds
// readOnly_.
std::unique_ptr<TFileAccess> OpenPreferWritable(const AnsiString& path, bool wantWritable) {
    if (wantWritable) {
        try {
            return OpenDiskFile(path, true);
        } catch (const EFileNotFound&) {
            // A missing file is reported at once under its own exception type, without a second
            // attempt to open it read-only.
            throw;
        } catch (const Exception&) {
            // Not writable here (permissions, a read-only file system): browse it read-only.
        }
    }
    return OpenDiskFile(path, false);
}

// The table file at `path`, holding its open lock (exclusively for `exclusive`, which opens
// it for writing), once no commit of its files is pending: a commit record found beside it is
// taken over first. The file it returns is the one at `path` while its lock is held, and no
// commit can begin until that lock goes.
std::unique_ptr<TFileAccess> OpenTableFile(const AnsiString& path, bool wantWritable, bool exclusive) {
    // The lock can only be taken on a file already open, so a replacement can slip in between the
    // two steps. Each round therefore looks at the path again once the lock is held, and starts
    // over with a fresh open if anything moved. The bound turns endless replacing into an
    // ETableInUse instead of a hang.
    for (int attempt = 0; attempt < 20; ++attempt) {
        RecoverTableCommit(path);
        auto file = exclusive ? OpenDiskFile(path, true) : OpenPreferWritable(path, wantWritable);
        bool locked = false;
        try {
            locked = TakeTableOpenLock(*file, exclusive);
        } catch (const Exception&) {
            // A file system that keeps no locks: nobody can hold the table exclusively there
            // either, so it is opened as before; a replacing program is refused.
            if (exclusive) throw;
            // Counts as locked so that the path and commit checks below still run.
            locked = true;
        }
        if (!locked) {
            // A commit holds it for a moment (the next round waits for it), or a program that
            // replaces the table holds it for as long as it takes.
            if (TableCommitPending(path)) continue;
            throw ETableInUse(exclusive ? TableOpenElsewhereMessage(path) : TableBeingReplacedMessage(path));
        }
        // Replaced between the open and the lock, or a commit began meanwhile: again.
        if (file->AtPath() == TFileAtPath::Same && !TableCommitPending(path)) return file;
    }
    throw ETableInUse(TableBeingReplacedMessage(path));
}

}  // namespace

std::unique_ptr<TDbfTable> TDbfTable::Open(const AnsiString& path, TMode mode) {
    return OpenOnDisk(path, mode == TMode::Auto, false);
}

// The file itself is opened for writing, which the exclusive lock needs, but passing false for
// wantWritable leaves readOnly_ set, so the record-writing methods refuse to work on this object.
std::unique_ptr<TDbfTable> TDbfTable::OpenForReplacing(const AnsiString& path) {
    return OpenOnDisk(path, false, true);
}

// The order matters: the table's lock comes first, so the memo file is looked up while no commit
// can exchange the pair, and ReadHeader comes before the memo search because that needs fields_
// and version_.
std::unique_ptr<TDbfTable> TDbfTable::OpenOnDisk(const AnsiString& path, bool wantWritable, bool exclusive) {
    std::unique_ptr<TDbfTable> table(new TDbfTable);
    table->file_ = OpenTableFile(path, wantWritable, exclusive);
    table->exclusive_ = exclusive;
    table->ReadHeader();

    // Judged by the fields and not by the version byte: a 0x03 table with an M field looks for a
    // .dbt as well.
    const bool hasMemoFields = std::any_of(table->fields_.begin(), table->fields_.end(),
                                           [](const TDbfField& f) { return f.IsMemo(); });
    if (hasMemoFields) {
        const TVersionInfo info = DescribeVersion(table->version_);
        const AnsiString extension = info.memoKind == TMemoFile::TKind::FoxPro ? ".fpt" : ".dbt";
        const AnsiString folder = ExtractFilePath(path);
        const AnsiString wanted = ChangeFileExt(ExtractFileName(path), extension);
        // For paper.dbf the name wanted is paper.dbt or paper.fpt. On a case-sensitive file system
        // several files can match, and guessing could pair the table with another table's memos,
        // so more than one match is refused.
        const std::vector<AnsiString> found = FindInFolder(folder, wanted);
        if (found.empty()) throw Exception(path + ": memo file " + wanted + " not found beside it.");
        if (found.size() > 1)
            throw Exception(path + ": several memo files match " + wanted + " (" + found[0] + ", " +
                            found[1] + ").");
        // The memo file is opened for writing only if the table file was, since memo text is of no
        // use when the record cannot be made to point at it.
        auto memoFile = OpenPreferWritable(folder + found[0], wantWritable && table->file_->Writable());
        table->memo_ = std::make_unique<TMemoFile>(std::move(memoFile), info.memoKind);
    }
    // One obstacle is enough to make the whole table read-only: the mode asked for, the table
    // file, the version or the memo file. A 0x30 table stays read-only even when its file can be
    // written.
    table->readOnly_ =
        !(wantWritable && table->file_->Writable() && DescribeVersion(table->version_).writable &&
          (!table->memo_ || table->memo_->Writable()));
    return table;
}

// Unlike opening by path, this tries the lock just once and neither recovers a commit nor compares
// the file with its path. A memo file passed for a table without memo fields is not kept.
std::unique_ptr<TDbfTable> TDbfTable::Open(std::unique_ptr<TFileAccess> file,
                                           std::unique_ptr<TFileAccess> memo) {
    std::unique_ptr<TDbfTable> table(new TDbfTable);
    table->file_ = std::move(file);
    if (!TakeTableOpenLock(*table->file_, false)) throw ETableInUse(TableBeingReplacedMessage(table->Name()));
    table->ReadHeader();
    const bool hasMemoFields = std::any_of(table->fields_.begin(), table->fields_.end(),
                                           [](const TDbfField& f) { return f.IsMemo(); });
    if (hasMemoFields && !memo)
        throw Exception(table->Name() + ": the table has memo fields but no memo file.");
    if (hasMemoFields)
        table->memo_ =
            std::make_unique<TMemoFile>(std::move(memo), DescribeVersion(table->version_).memoKind);
    table->readOnly_ = !(table->file_->Writable() && DescribeVersion(table->version_).writable &&
                         (!table->memo_ || table->memo_->Writable()));
    return table;
}

// Also runs when opening fails before file_ is set; locks_ is then empty and tableLocked_ false,
// so the null file_ is not touched.
TDbfTable::~TDbfTable() {
    for (std::uint32_t i : locks_) file_->Unlock(RecordOffset(i), recordLength_);
    UnlockTable();
}

const AnsiString& TDbfTable::Name() const { return file_->Name(); }

// Reads the first 32 bytes to learn the header's length, then the whole header, and walks its
// 32-byte field descriptors up to the 0x0D mark. Any inconsistency throws, and both ways of
// opening then drop the half-built object.
void TDbfTable::ReadHeader() {
    const AnsiString& name = Name();
    const std::uint64_t size = file_->Size();
    unsigned char fixed[32] = {};
    if (file_->ReadAt(0, reinterpret_cast<char*>(fixed), sizeof fixed) < sizeof fixed)
        throw Exception(name + ": the file is " + std::to_string(size) +
                        " bytes, too short for a table header (32 bytes).");
    version_ = fixed[0];
    const TVersionInfo info = DescribeVersion(version_);
    if (!info.known) throw Exception(name + ": not a dBASE table (version byte " + Hex(version_) + ").");
    recordCount_ = Load32(fixed + 4);
    headerLength_ = Load16(fixed + 8);
    recordLength_ = Load16(fixed + 10);
    languageDriver_ = fixed[29];

    const std::uint32_t trailer = info.visualFoxPro ? 263 : 0;  // VFP's database back-link
    // The least that can hold one field is 32 + 32 + 1 = 65 bytes, or 328 with the Visual FoxPro
    // trailer.
    if (headerLength_ < 32 + 1 + 32 + trailer)
        throw Exception(name + ": header length " + std::to_string(headerLength_) +
                        " is too short to hold a field.");
    if (headerLength_ > size)
        throw Exception(name + ": header length " + std::to_string(headerLength_) +
                        " is past the end of the file (" + std::to_string(size) + " bytes).");
    std::string header(headerLength_, '\0');
    if (file_->ReadAt(0, header.data(), header.size()) != header.size())
        throw Exception(name + ": the header is cut short.");
    const auto* bytes = reinterpret_cast<const unsigned char*>(header.data());

    fields_.clear();
    std::uint32_t position = 1;  // byte 0 of a record is the deletion flag
    std::size_t at = 32;
    for (;;) {
        // Tested before bytes[at] is looked at, so a list without an end mark cannot lead the loop
        // outside the buffer.
        if (at >= headerLength_)
            throw Exception(name + ": the field list has no end mark (0x0D) within the header length " +
                            std::to_string(headerLength_) + ".");
        if (bytes[at] == 0x0D) break;
        const std::size_t number = fields_.size() + 1;
        if (at + 32 > headerLength_)
            throw Exception(name + ": field " + std::to_string(number) + " runs past the header length " +
                            std::to_string(headerLength_) + ".");
        const unsigned char* d = bytes + at;
        TDbfField f;
        f.name.assign(reinterpret_cast<const char*>(d), std::find(d, d + 11, 0) - d);
        f.type = static_cast<char>(d[11]);
        f.width = d[16];
        f.decimals = d[17];
        f.visualFoxPro = info.visualFoxPro;
        if (info.visualFoxPro) f.flags = d[18];
        const std::string label = "field " + std::to_string(number) + " " + f.name;
        if (f.name.empty()) throw Exception(name + ": field " + std::to_string(number) + " has no name.");
        if (!KnownType(f.type))
            throw Exception(name + ": " + label + " has the unknown type " +
                            Hex(static_cast<std::uint8_t>(f.type)) + ".");
        // A low byte of 44 with a high byte of 1 gives 44 + 256 = 300. The decimals are then
        // cleared, as they were part of the width.
        if (f.type == 'C' && f.decimals != 0) {  // FoxPro and Clipper keep wide C fields' high byte here
            f.width = static_cast<std::uint16_t>(f.width | f.decimals << 8);
            f.decimals = 0;
        }
        if (f.width == 0) throw Exception(name + ": " + label + " has width 0.");
        // Offsets come from adding up the widths: fields of 10 and 8 bytes start at 1 and 11, and
        // a third one at 19.
        f.offset = position;
        position += f.width;
        if (position > recordLength_)
            throw Exception(name + ": " + label + " ends at byte " + std::to_string(position) +
                            ", past the record length " + std::to_string(recordLength_) + ".");
        fields_.push_back(std::move(f));
        at += 32;
    }
    if (fields_.empty()) throw Exception(name + ": the table has no fields.");
    // Here at is the position of the end mark, so at + 1 is the length of the list with its mark:
    // 65 for a single field.
    if (at + 1 + trailer > headerLength_)
        throw Exception(name + ": header length " + std::to_string(headerLength_) + " is too short for its " +
                        std::to_string(fields_.size()) + " fields (needs " +
                        std::to_string(at + 1 + trailer) + ").");
    // Together with the check inside the loop this ensures that each field lies within the record
    // and that recordLength_ is at least 2, so the divisions by it elsewhere cannot divide by
    // zero.
    if (position != recordLength_)
        throw Exception(name + ": the fields fill " + std::to_string(position) +
                        " bytes of a record, but the record length is " + std::to_string(recordLength_) +
                        ".");
    CheckRecordCount(size);
    window_.clear();
    windowCount_ = 0;
}

void TDbfTable::CheckRecordCount(std::uint64_t size) const {
    // Worked out in 64 bits: 20 million records of 300 bytes take 6,000,000,000 bytes, more than
    // 32 bits can hold. Only a file that is too short is refused; bytes after the last record are
    // allowed.
    const std::uint64_t needed = headerLength_ + std::uint64_t(recordCount_) * recordLength_;
    if (needed > size)
        throw Exception(Name() + ": the header counts " + std::to_string(recordCount_) +
                        " records, but the file holds only " +
                        std::to_string(size > headerLength_ ? (size - headerLength_) / recordLength_ : 0) +
                        " (it is " + std::to_string(size) + " bytes, " + std::to_string(needed) +
                        " needed).");
}

// WriteRecord and DeleteRecord get here through LockRecord, AppendRecord through Refresh. Only the
// answers Replaced and Missing are refused.
void TDbfTable::CheckNotReplaced() {
    const auto check = [](TFileAtPath at, const AnsiString& name, const char* what) {
        if (at == TFileAtPath::Replaced)
            throw ETableReplaced(name + " was replaced by another program; reopen " + what);
        if (at == TFileAtPath::Missing)
            throw ETableReplaced(name + " was removed or moved by another program; reopen " + what);
    };
    check(file_->AtPath(), Name(), "it");
    if (memo_) check(memo_->AtPath(), memo_->Name(), "the table");
}

void TDbfTable::Refresh() {
    CheckNotReplaced();
    unsigned char fixed[32] = {};
    // fields_ and their offsets are not parsed again, so they hold only while the version byte and
    // both lengths are the same as at opening.
    if (file_->ReadAt(0, reinterpret_cast<char*>(fixed), sizeof fixed) < sizeof fixed ||
        fixed[0] != version_ || Load16(fixed + 8) != headerLength_ || Load16(fixed + 10) != recordLength_)
        throw Exception(Name() + ": the table's header changed while it was open.");
    const std::uint32_t before = recordCount_;
    // Set before it is checked because CheckRecordCount reads the member; the handler below puts
    // the old count back if the file is too short for the new one.
    recordCount_ = Load32(fixed + 4);
    try {
        CheckRecordCount(file_->Size());
    } catch (...) {
        recordCount_ = before;
        throw;
    }
    windowCount_ = 0;
}

// When two fields share a name, which ReadHeader does not forbid, the first one is found.
int TDbfTable::FieldIndex(std::string_view name) const {
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (SameTextAscii(fields_[i].name, name)) return static_cast<int>(i);
    return -1;
}

// Does no range check on purpose of its callers: with i equal to the record count it gives the
// place where AppendRecord puts the next record.
std::uint64_t TDbfTable::RecordOffset(std::uint64_t i) const { return headerLength_ + i * recordLength_; }

std::size_t TDbfTable::ReadBytes(std::uint64_t offset, char* buffer, std::size_t n) const {
    return file_->ReadAt(offset, buffer, n);
}

void TDbfTable::ReadRecords(std::uint64_t first, std::size_t count, char* buffer) const {
    // The first test keeps the subtraction from wrapping, and subtracting avoids an overflow in
    // first + count. Asking for zero records right at the end is allowed.
    if (first > recordCount_ || count > recordCount_ - first)
        throw Exception(Name() + ": there is no record " +
                        std::to_string(std::min<std::uint64_t>(first, recordCount_) + 1) +
                        " (the table has " + std::to_string(recordCount_) + ").");
    const std::size_t want = count * recordLength_;
    const std::size_t got = file_->ReadAt(RecordOffset(first), buffer, want);
    // Names the first incomplete record, counted from 1: with first 10, 300-byte records and 450
    // bytes read, one record is whole and record 12 is missing.
    if (got != want)
        throw Exception(Name() + ": the file was cut short while open; record " +
                        std::to_string(first + got / recordLength_ + 1) + " is missing.");
}

void TDbfTable::LockTable() {
    if (!tableLocked_) {
        // Covers the bytes below kTableOpenLockOffset and stops there, so releasing this range
        // later does not touch a lock placed at that offset.
        if (!file_->TryLockShared(0, kTableOpenLockOffset)) throw ERecordLocked();
        tableLocked_ = true;
    }
    try {
        Refresh();  // what the header says now that nobody can append
    } catch (...) {
        UnlockTable();
        throw;
    }
}

// Does nothing when the table is not locked, so the destructor can call it regardless.
void TDbfTable::UnlockTable() {
    if (tableLocked_) file_->Unlock(0, kTableOpenLockOffset);
    tableLocked_ = false;
}

// Reading backwards makes record i the last of the window, so that PriorLive finds the records
// before it already loaded. With a span of 218, record 1000 loads 783 to 1000 backwards but 1000
// to 1217 forwards, as far as the table goes. Needs i < recordCount_, or the count would wrap.
void TDbfTable::FillWindow(std::uint32_t i, bool backwards) {
    const std::uint32_t span =
        static_cast<std::uint32_t>(std::max<std::size_t>(1, kWindowBytes / recordLength_));
    std::uint32_t first = i;
    if (backwards) first = i + 1 > span ? i + 1 - span : 0;
    const std::uint32_t count = std::min(span, recordCount_ - first);
    window_.resize(std::size_t(count) * recordLength_);
    // Emptied before the read, so that a failure does not leave new bytes filed under the old
    // record numbers.
    windowCount_ = 0;
    const std::size_t got = file_->ReadAt(RecordOffset(first), window_.data(), window_.size());
    if (got != window_.size())
        throw Exception(Name() + ": the file was cut short while open; record " +
                        std::to_string(first + got / recordLength_ + 1) + " is missing.");
    windowFirst_ = first;
    windowCount_ = count;
}

std::string_view TDbfTable::Record(std::uint32_t i) {
    if (i >= recordCount_)
        throw Exception(Name() + ": there is no record " + std::to_string(i + 1) + " (the table has " +
                        std::to_string(recordCount_) + ").");
    // An empty window makes the first test true for whatever i is asked. windowFirst_ keeps its
    // value when the window is dropped, so it still tells which way the caller is moving.
    if (i - windowFirst_ >= windowCount_ || i < windowFirst_) FillWindow(i, i < windowFirst_);
    return std::string_view(window_.data() + std::size_t(i - windowFirst_) * recordLength_, recordLength_);
}

// Any flag byte other than '*' counts as live, not just a blank. A negative start is moved up to
// record 0.
std::int64_t TDbfTable::NextLive(std::int64_t from) {
    for (std::int64_t i = std::max<std::int64_t>(from, 0); i < recordCount_; ++i)
        if (Record(static_cast<std::uint32_t>(i))[0] != '*') return i;
    return kNoRecord;
}

std::int64_t TDbfTable::PriorLive(std::int64_t from) {
    // Signed 64-bit numbers let i reach -1 and end the loop; in an empty table it starts at -1 and
    // the body does not run.
    for (std::int64_t i = std::min<std::int64_t>(from, std::int64_t(recordCount_) - 1); i >= 0; --i)
        if (Record(static_cast<std::uint32_t>(i))[0] != '*') return i;
    return kNoRecord;
}

std::uint32_t TDbfTable::CountLive() {
    std::uint32_t live = 0;
    for (std::uint32_t i = 0; i < recordCount_; ++i) live += Record(i)[0] != '*';
    return live;
}

// Returns a view into the caller's bytes, so it lasts only as long as they do. A field index out
// of range throws std::out_of_range.
std::string_view TDbfTable::FieldBytes(std::string_view record, std::size_t field) const {
    const TDbfField& f = fields_.at(field);
    return record.substr(f.offset, f.width);
}

AnsiString TDbfTable::FieldText(std::string_view record, std::size_t field) {
    const TDbfField& f = fields_.at(field);
    const std::string_view raw = FieldBytes(record, field);
    if (!f.IsMemo() || !memo_) return DecodeFieldText(f, raw);
    return memo_->Read(MemoBlock(f, raw), f.name);
}

bool TDbfTable::MemoIsEmpty(std::string_view record, std::size_t field) {
    const TDbfField& f = fields_.at(field);
    if (!f.IsMemo() || !memo_) return false;
    try {
        return memo_->IsEmpty(MemoBlock(f, FieldBytes(record, field)));
    } catch (const Exception&) {
        return false;  // a bad pointer is something, not nothing; FieldText reports it
    }
}

bool TDbfTable::MemoIsEmpty(const TDbfRecord& record, std::size_t field) {
    // A pending text wins because record.bytes holds the old pointer until WriteMemos replaces it.
    if (auto pending = record.memos.find(field); pending != record.memos.end())
        return pending->second.empty();
    return MemoIsEmpty(std::string_view(record.bytes), field);
}

std::uint32_t TDbfTable::MemoBlock(std::string_view record, std::size_t field) const {
    return MemoBlock(fields_.at(field), FieldBytes(record, field));
}

// Visual FoxPro's 4-byte pointers are binary; others are digits padded with blanks or zero bytes,
// so "        12" is block 12. A field with nothing but padding gives 0, no memo.
std::uint32_t TDbfTable::MemoBlock(const TDbfField& f, std::string_view raw) const {
    std::uint32_t block = 0;
    if (f.visualFoxPro && f.width == 4) {
        block = Load32(reinterpret_cast<const unsigned char*>(raw.data()));
    } else {
        std::string_view digits = raw;
        while (!digits.empty() && (digits.front() == ' ' || digits.front() == '\0')) digits.remove_prefix(1);
        while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\0')) digits.remove_suffix(1);
        std::uint64_t value = 0;
        for (char c : digits) {
            // The limit before multiplying is 429496729. That value itself still passes, and a
            // last digit of 9 makes it 4294967299, which is why the result is compared once more
            // after the loop.
            if (c < '0' || c > '9' || value > 0xFFFFFFFFull / 10)
                throw Exception(Name() + ": field " + f.name + " holds a bad memo pointer '" +
                                AnsiString(raw) + "'.");
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        if (value > 0xFFFFFFFFull)
            throw Exception(Name() + ": field " + f.name + " holds a bad memo pointer '" + AnsiString(raw) +
                            "'.");
        block = static_cast<std::uint32_t>(value);
    }
    return block;
}

AnsiString TDbfTable::FieldText(const TDbfRecord& record, std::size_t field) {
    if (auto pending = record.memos.find(field); pending != record.memos.end()) return pending->second;
    return FieldText(std::string_view(record.bytes), field);
}

void TDbfTable::RequireWritable() const {
    if (readOnly_) throw Exception(Name() + ": the table is read-only.");
}

TDbfRecord TDbfTable::NewRecord() const { return TDbfRecord{std::string(recordLength_, ' '), {}}; }

// Copies the bytes out of the window, so the record survives later reads and refills.
TDbfRecord TDbfTable::LoadRecord(std::uint32_t i) { return TDbfRecord{std::string(Record(i)), {}}; }

void TDbfTable::SetFieldText(TDbfRecord& record, std::size_t field, const AnsiString& text) const {
    RequireWritable();
    const TDbfField& f = fields_.at(field);
    if (record.bytes.size() != recordLength_)
        throw Exception(Name() + ": a record of " + std::to_string(record.bytes.size()) + " bytes, not " +
                        std::to_string(recordLength_) + ".");
    // memo_ is not null here: neither way of opening lets a table with an M field through without
    // a memo file.
    if (f.type == 'M') {
        // That byte ends the text in a dBASE III memo file, so anything after it would be lost on
        // reading.
        if (memo_->Kind() == TMemoFile::TKind::DBase3 && text.find(kEndOfFile) != AnsiString::npos)
            throw Exception("Field '" + f.name + "': a dBASE III memo cannot hold the byte 0x1A.");
        record.memos[field] = text;
        return;
    }
    // Encoding comes first and may throw, which leaves the record untouched. The result is exactly
    // f.width bytes, so the replacement keeps the record's length and the other fields' offsets.
    const std::string stored = EncodeFieldText(f, text);
    record.bytes.replace(f.offset, f.width, stored);
}

void TDbfTable::LockRecord(std::uint32_t i) {
    RequireWritable();
    CheckNotReplaced();
    if (i >= recordCount_)
        throw Exception(Name() + ": there is no record " + std::to_string(i + 1) + " to lock.");
    // Locks are not counted: locking a record twice takes one file lock, and a single UnlockRecord
    // lets it go.
    if (locks_.count(i) == 0) {
        if (!file_->TryLock(RecordOffset(i), recordLength_)) throw ERecordLocked();
        locks_.insert(i);
    }
    // Bytes cached before the lock may be out of date. WriteLocked relies on this too: the window
    // is already empty when the write happens, so the next Record reads the new bytes.
    windowCount_ = 0;
}

void TDbfTable::UnlockRecord(std::uint32_t i) {
    if (locks_.erase(i) != 0) file_->Unlock(RecordOffset(i), recordLength_);
}

// Works on the private copy made by WriteWithMemos. If it throws, text may already have been put
// in the memo file, and the caller takes it out again.
void TDbfTable::WriteMemos(TDbfRecord& record) {
    for (const auto& [field, text] : record.memos) {
        const TDbfField& f = fields_.at(field);
        const std::uint32_t block = memo_->Write(text);
        // Block 0 becomes an all-blank pointer, which MemoBlock reads back as no memo.
        std::string pointer = block == 0 ? std::string() : std::to_string(block);
        if (pointer.size() > f.width)
            throw Exception(Name() + ": field " + f.name + " is too narrow for memo block " +
                            std::to_string(block) + ".");
        // Right-aligned: block 12 in a field of 10 bytes is eight blanks and "12".
        pointer = std::string(f.width - pointer.size(), ' ') + pointer;
        record.bytes.replace(f.offset, f.width, pointer);
    }
    record.memos.clear();
}

void TDbfTable::WriteRecord(std::uint32_t i, const TDbfRecord& record) {
    RequireWritable();
    if (record.bytes.size() != recordLength_)
        throw Exception(Name() + ": a record of " + std::to_string(record.bytes.size()) + " bytes, not " +
                        std::to_string(recordLength_) + ".");
    // The locks nest: the record's outside, the memo file's inside it. The check of i against the
    // record count is made by LockRecord.
    WriteLocked(i, [&] {
        WriteWithMemos(record, [&](TDbfRecord& stored) {
            WriteRestoringOnFailure({{RecordOffset(i), stored.bytes}});
        });
    });
}

void TDbfTable::DeleteRecord(std::uint32_t i) {
    RequireWritable();
    // Only the flag byte changes; the fields and their memo pointers stay as they were.
    WriteLocked(i, [&] { file_->WriteAt(RecordOffset(i), "*", 1); });
}

void TDbfTable::WriteWithMemos(const TDbfRecord& record, const std::function<void(TDbfRecord&)>& write) {
    // A copy, so that the caller's record keeps its pending memos and can be written again after a
    // failure.
    TDbfRecord stored = record;
    if (!memo_ || stored.memos.empty()) {
        write(stored);
        return;
    }
    // Another writer of the memo file (another process, or another open in this one) waits
    // until this record is written, so that no two memos are given the same blocks.
    memo_->LockForWriting();
    // Two levels, because Restore must run while the memo file is still locked, and the lock must
    // go even if Mark or Restore itself throws.
    try {
        const TMemoFile::TMark before = memo_->Mark();
        try {
            WriteMemos(stored);
            write(stored);
        } catch (...) {
            memo_->Restore(before);  // the memos of a record that was not written go too
            throw;
        }
    } catch (...) {
        memo_->UnlockForWriting();
        throw;
    }
    memo_->UnlockForWriting();
}

// All the old bytes are collected before the first write, so the undo does not depend on how far
// the writes got.
void TDbfTable::WriteRestoringOnFailure(const std::vector<std::pair<std::uint64_t, std::string>>& writes) {
    // What the writes will cover, as it is now, and the file's size.
    const std::uint64_t sizeBefore = file_->Size();
    std::vector<std::string> before;
    for (const auto& [offset, bytes] : writes) {
        // Only the part already in the file is saved. An append of 301 bytes starting at the
        // file's last byte saves that one byte, and the truncation below removes the rest.
        std::string old(offset < sizeBefore ? std::min<std::uint64_t>(bytes.size(), sizeBefore - offset) : 0,
                        '\0');
        old.resize(file_->ReadAt(offset, old.data(), old.size()));
        before.push_back(std::move(old));
    }
    try {
        for (std::size_t k = 0; k < writes.size(); ++k) {
            file_->WriteAt(writes[k].first, writes[k].second.data(), writes[k].second.size());
            if (k + 1 < writes.size()) file_->Sync();  // each write is on disk before the next
        }
    } catch (...) {
        // A full disk or an I/O error half-way: put back what was there, in reverse order,
        // so that no reader ever sees part of a write that was refused. Writing over bytes
        // the file has already needs no new space.
        try {
            // For an append, reverse order puts the old record count back before the new record's
            // bytes go, so the header does not count a record that is being removed.
            for (std::size_t k = writes.size(); k-- > 0;)
                file_->WriteAt(writes[k].first, before[k].data(), before[k].size());
            file_->Truncate(sizeBefore);
        } catch (...) {
            // The disk refuses even that: the header still counts only the complete records.
        }
        // Passes on the error of the failed write; one raised while undoing it has been swallowed
        // above.
        throw;
    }
}

void TDbfTable::WriteLocked(std::uint32_t i, const std::function<void()>& write) {
    // Must be asked before LockRecord, which adds i to locks_. A lock the caller already held is
    // thus left in place, on failure as well.
    const bool held = HoldsLock(i);
    LockRecord(i);
    try {
        write();
    } catch (...) {
        if (!held) UnlockRecord(i);
        throw;
    }
    if (!held) UnlockRecord(i);
}

// Takes the header lock first and reads the count under it, so that two appenders cannot choose
// the same index. The header lock is released on both ways out.
std::uint32_t TDbfTable::AppendRecord(const TDbfRecord& record) {
    RequireWritable();
    if (record.bytes.size() != recordLength_)
        throw Exception(Name() + ": a record of " + std::to_string(record.bytes.size()) + " bytes, not " +
                        std::to_string(recordLength_) + ".");
    // Another appender holds the header only for the few writes of one append.
    if (!LockWaiting(*file_, 0, kHeaderLockLength, 2000))
        throw Exception(Name() + ": the table is busy (another user is adding a record); try again.");
    try {
        Refresh();  // another process may have appended since we last looked
        // One more would wrap the 32-bit count to 0.
        if (recordCount_ == 0xFFFFFFFFu) throw Exception(Name() + ": the table is full.");
        const std::uint32_t index = recordCount_;
        const std::uint32_t count = index + 1;
        WriteWithMemos(record, [&](TDbfRecord& stored) {
            // A record copied from a deleted one is appended as live.
            stored.bytes[0] = ' ';
            // The new record overwrites the old end mark, if there is one, and brings its own.
            // With a 97-byte header and five 20-byte records it goes to byte 197 and the mark to
            // byte 217. The header bytes come last, starting at byte 1 so that the version byte is
            // left alone.
            WriteRestoringOnFailure(
                {{RecordOffset(index), stored.bytes + kEndOfFile}, {1, AppendedHeader(count)}});
        });
        // Raised only after the writes have succeeded; on failure the object keeps the count that
        // Refresh read.
        recordCount_ = count;
        windowCount_ = 0;
        file_->Unlock(0, kHeaderLockLength);
        return index;
    } catch (...) {
        file_->Unlock(0, kHeaderLockLength);
        throw;
    }
}
