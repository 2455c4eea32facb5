#include "TableCommit.h"

#include "CommitRecord.h"
#include "DbfTable.h"
#include "EngineErrors.h"
#include "EngineNotices.h"
#include "FileNames.h"
#include "TableOpenLock.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kRecordWaitMs = 10000;  // a live commit holds its record for a few syncs
constexpr int kTableWaitMs = 2000;    // a recovery holds the table for as long
constexpr std::size_t kMostRecordBytes = 1 << 20;

// Where the files of one table's commit are: its folder ("" or ending in '/') and names in it.
struct TPaths {
    AnsiString folder;
    AnsiString table;  // the table's file name

    AnsiString In(const AnsiString& name) const { return folder + name; }
    AnsiString Dir() const { return folder.empty() ? AnsiString(".") : folder; }
    AnsiString RecordName() const { return "." + table + ".commit"; }
    AnsiString Record() const { return In(RecordName()); }
    AnsiString RecordNew() const { return In("." + table + ".commit-new"); }
};

TPaths PathsOf(const AnsiString& table) { return {ExtractFilePath(table), ExtractFileName(table)}; }

AnsiString KeptName(const AnsiString& target) { return "." + target + ".commit-old"; }

AnsiString Reason(int error) { return std::strerror(error); }

// "a", "a and b", "a, b and c".
AnsiString Listed(const std::vector<AnsiString>& names) {
    AnsiString out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return out;
}

// Runs the system call `call` (0, or -1 with errno) as `step` after the hook: 0 or the errno.
template <typename Call>
int Do(const TCommitHook& hook, TCommitStep step, std::size_t file, Call call) {
    if (hook)
        if (const int injected = hook(step, file)) return injected;
    return call() == 0 ? 0 : errno;
}

int SyncFolder(const AnsiString& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    // A file system that cannot sync a folder (EINVAL) makes its renames durable otherwise.
    const int result = ::fsync(fd) == 0 || errno == EINVAL ? 0 : -1;
    const int error = errno;
    ::close(fd);
    errno = error;
    return result;
}

struct TFileId {
    std::uint64_t device = 0, inode = 0;
};

std::optional<TFileId> IdOf(const AnsiString& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return TFileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// A descriptor closed when it goes.
class TDescriptor {
public:
    TDescriptor() = default;
    explicit TDescriptor(int fd) : fd_(fd) {}
    ~TDescriptor() { Close(); }
    TDescriptor(TDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    TDescriptor& operator=(TDescriptor&& other) noexcept {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        return *this;
    }
    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

bool LockWhole(int fd) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

bool SameFile(int fd, const AnsiString& path) {
    struct stat held {
    }, there{};
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &there) == 0 && held.st_dev == there.st_dev &&
           held.st_ino == there.st_ino;
}

// Opens `path` (creating it when `create`) and takes an exclusive OFD lock on it, waiting up
// to `waitMs`, making sure that the file locked is still the one at `path`. Empty when there
// is no file at `path`. Throws ETableInUse(`busy`) when the lock does not come free in time,
// Exception when the file cannot be opened.
TDescriptor OpenLocked(const AnsiString& path, bool create, int waitMs, const AnsiString& busy) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        TDescriptor fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0666));
        if (!fd) {
            if (errno == ENOENT) return {};
            throw Exception(path + ": cannot open the commit record: " + Reason(errno));
        }
        if (LockWhole(fd.Get())) {
            if (SameFile(fd.Get(), path)) return fd;
            continue;  // finished and removed, or replaced, while this waited
        }
        if (std::chrono::steady_clock::now() >= until) throw ETableInUse(busy);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

AnsiString BusyMessage(const AnsiString& table) {
    return table + ": another program is putting new files of the table in place; try again when it is done";
}

AnsiString PartName(const AnsiString& kept) { return kept + "-part"; }

// A copy of `from` at the new name `to`, synced: a kept old file where no hard link can be
// made. Written under PartName(to) and renamed, so that `to` is never a copy cut short.
int CopyFile(const AnsiString& from, const AnsiString& to) {
    const AnsiString part = PartName(to);
    ::unlink(part.c_str());
    TDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!in) return -1;
    TDescriptor out(::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!out) return -1;
    const auto fail = [&] {
        const int error = errno;
        ::unlink(part.c_str());
        errno = error;
        return -1;
    };
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(in.Get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail();
        if (got == 0) break;
        for (ssize_t put = 0; put < got;) {
            const ssize_t n = ::write(out.Get(), buffer.data() + put, static_cast<std::size_t>(got - put));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return fail();
            put += n;
        }
    }
    if (::fsync(out.Get()) != 0 || ::rename(part.c_str(), to.c_str()) != 0) return fail();
    return 0;
}

// The commit described by `record`, whose record file this process holds locked: its state
// read from the folder, and the steps that take it forward or back.
class TCommitWork {
public:
    TCommitWork(TPaths paths, TCommitRecord record, int recordFd, const TCommitHook& hook)
        : paths_(std::move(paths)), record_(std::move(record)), recordFd_(recordFd), hook_(hook) {}

    std::size_t Count() const { return record_.files.size(); }

    // The target already is the new file.
    bool Renamed(std::size_t i) const { return Is(paths_.In(record_.files[i].target), i); }
    // The new file is still there under its temporary name.
    bool TemporaryThere(std::size_t i) const { return Is(paths_.In(record_.files[i].temporary), i); }
    bool CanGoForward() const {
        for (std::size_t i = 0; i < Count(); ++i)
            if (!Renamed(i) && !TemporaryThere(i)) return false;
        return true;
    }

    // Keeps every old target not yet replaced nor kept, then syncs the folder. Throws
    // Exception naming the file.
    void KeepOld() {
        for (std::size_t i = 0; i < Count(); ++i) {
            const TCommitRecord::TFile& f = record_.files[i];
            if (f.kept.empty() || Renamed(i) || IdOf(paths_.In(f.kept))) continue;
            const AnsiString target = paths_.In(f.target), kept = paths_.In(f.kept);
            int error = Do(hook_, TCommitStep::KeepOld, i, [&] {
                if (::link(target.c_str(), kept.c_str()) == 0) return 0;
                // No hard link here (a file system without them, an immutable file, a file of
                // another user where links to it are protected): a copy keeps it as well.
                if (errno == EPERM || errno == EMLINK || errno == EOPNOTSUPP) return CopyFile(target, kept);
                return -1;
            });
            if (error != 0)
                throw Exception(target +
                                ": cannot keep the old file until the commit is done: " + Reason(error));
        }
        if (const int error = Do(hook_, TCommitStep::SyncKept, 0, [&] { return SyncFolder(paths_.Dir()); }))
            throw Exception(paths_.Dir() + ": cannot sync the folder: " + Reason(error));
    }

    // Renames every temporary not yet renamed over its target, in order. Throws Exception
    // naming the target.
    void RenameAll() {
        for (std::size_t i = 0; i < Count(); ++i) {
            if (Renamed(i)) continue;
            const AnsiString from = paths_.In(record_.files[i].temporary),
                             to = paths_.In(record_.files[i].target);
            if (const int error =
                    Do(hook_, TCommitStep::Rename, i, [&] { return ::rename(from.c_str(), to.c_str()); }))
                throw Exception(to + ": cannot put the new file in place: " + Reason(error));
        }
        Do(hook_, TCommitStep::SyncRenames, 0, [&] { return SyncFolder(paths_.Dir()); });
    }

    // Puts back every target already replaced (from its kept file, or removes it when there
    // was none before) and, with `removeTemporaries`, removes the new files not renamed;
    // then removes what the commit left. Throws Exception naming the record, which is kept
    // for another try, when a target cannot be put back.
    void RollBack(bool removeTemporaries) {
        record_.rollingBack = true;
        Do(hook_, TCommitStep::MarkRollback, 0, [&] {
            const char mark = kCommitRollingBack;
            return ::pwrite(recordFd_, &mark, 1, kCommitStateOffset) == 1 ? ::fdatasync(recordFd_) : -1;
        });
        for (std::size_t i = Count(); i-- > 0;) {
            const TCommitRecord::TFile& f = record_.files[i];
            const AnsiString target = paths_.In(f.target), kept = paths_.In(f.kept);
            if (Renamed(i)) {
                if (!f.kept.empty() && !IdOf(kept))
                    throw Exception(paths_.Record() + ": cannot roll back the commit: the old " + f.target +
                                    " kept as " + f.kept + " is gone; the record is kept");
                const int error = Do(hook_, TCommitStep::Restore, i, [&] {
                    return f.kept.empty() ? ::unlink(target.c_str()) : ::rename(kept.c_str(), target.c_str());
                });
                if (error != 0)
                    throw Exception(
                        paths_.Record() + ": cannot put back the old " + f.target + ": " + Reason(error) +
                        "; the record is kept, and the next program to open the table finishes it");
            } else if (removeTemporaries && TemporaryThere(i)) {
                ::unlink(paths_.In(f.temporary).c_str());
            }
        }
        SyncFolder(paths_.Dir());
        Finish();
    }

    // Removes the kept files, then the record, and syncs the folder. A kept file that cannot
    // be removed keeps the record too, so that the next program to open the table, finding
    // the commit done, removes them.
    void Finish() noexcept {
        bool kept = false;
        for (std::size_t i = 0; i < Count(); ++i) {
            const TCommitRecord::TFile& f = record_.files[i];
            if (f.kept.empty()) continue;
            const AnsiString path = paths_.In(f.kept);
            const int error = Do(hook_, TCommitStep::RemoveKept, i, [&] { return ::unlink(path.c_str()); });
            kept = kept || (error != 0 && error != ENOENT);
            ::unlink(PartName(path).c_str());  // a copy that a kill cut short
        }
        if (kept) return;
        const AnsiString record = paths_.Record();
        Do(hook_, TCommitStep::RemoveRecord, 0, [&] {
            const int removed = ::unlink(record.c_str());
            SyncFolder(paths_.Dir());
            return removed;
        });
    }

    // The targets' names, in order.
    std::vector<AnsiString> Targets() const {
        std::vector<AnsiString> names;
        for (const TCommitRecord::TFile& f : record_.files) names.push_back(f.target);
        return names;
    }

private:
    bool Is(const AnsiString& path, std::size_t i) const {
        const std::optional<TFileId> id = IdOf(path);
        return id && id->device == record_.files[i].device && id->inode == record_.files[i].inode;
    }

    TPaths paths_;
    TCommitRecord record_;
    int recordFd_;
    const TCommitHook& hook_;
};

std::string ReadRecordBytes(int fd) {
    std::string bytes;
    char buffer[4096];
    for (std::uint64_t at = 0; bytes.size() <= kMostRecordBytes;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
        at += static_cast<std::uint64_t>(got);
    }
    return bytes;
}

// Takes over the commit record beside `table` left by a commit that no longer runs, with the
// table held exclusively by the caller (or not there): waits for a live commit to end, then
// finishes or rolls back what is left. Returns the notice, "" when there was no record.
AnsiString TakeOver(const AnsiString& table, const TCommitHook& hook) {
    const TPaths paths = PathsOf(table);
    TDescriptor fd = OpenLocked(paths.Record(), false, kRecordWaitMs, BusyMessage(table));
    if (!fd) return {};
    const std::optional<TCommitRecord> record = ParseCommitRecord(ReadRecordBytes(fd.Get()));
    if (!record || record->files.back().target != paths.table) {
        // Records are whole before the first rename: this commit never began to rename.
        if (::unlink(paths.Record().c_str()) != 0)
            throw Exception(paths.Record() + ": cannot remove the damaged commit record: " + Reason(errno));
        SyncFolder(paths.Dir());
        return table + ": the commit record " + paths.RecordName() +
               " beside it was damaged and has been removed; its commit had not begun to replace files, "
               "so the table's files are as they were.";
    }
    TCommitWork work(paths, *record, fd.Get(), hook);
    const AnsiString files = Listed(work.Targets());
    if (!record->rollingBack && work.CanGoForward()) {
        try {
            work.KeepOld();
            work.RenameAll();
            work.Finish();
            return table + ": an interrupted commit of the table's files was finished: " + files +
                   " are the new ones.";
        } catch (const Exception& e) {
            work.RollBack(true);
            return table + ": an interrupted commit of the table's files could not be finished (" +
                   e.Message() + ") and was rolled back: " + files + " are as they were before it.";
        }
    }
    work.RollBack(true);
    return table + ": an interrupted commit of the table's files was rolled back: " + files +
           " are as they were before it.";
}

// Removes ".<table>.commit-new" when a committer killed before its commit point left it.
void RemoveStaleRecordTemporary(const TPaths& paths) {
    TDescriptor fd(::open(paths.RecordNew().c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (fd && LockWhole(fd.Get()) && SameFile(fd.Get(), paths.RecordNew()))
        ::unlink(paths.RecordNew().c_str());
}

}  // namespace

const char* CommitStepName(TCommitStep step) {
    switch (step) {
        case TCommitStep::SyncFile:
            return "SyncFile";
        case TCommitStep::WriteRecord:
            return "WriteRecord";
        case TCommitStep::PlaceRecord:
            return "PlaceRecord";
        case TCommitStep::KeepOld:
            return "KeepOld";
        case TCommitStep::SyncKept:
            return "SyncKept";
        case TCommitStep::Rename:
            return "Rename";
        case TCommitStep::SyncRenames:
            return "SyncRenames";
        case TCommitStep::MarkRollback:
            return "MarkRollback";
        case TCommitStep::Restore:
            return "Restore";
        case TCommitStep::RemoveKept:
            return "RemoveKept";
        case TCommitStep::RemoveRecord:
            return "RemoveRecord";
    }
    return "?";
}

TTableCommit::TTableCommit(const AnsiString& table) : table_(table) {
    RecoverTableCommit(table_);
    hold_ = HoldTableExclusively(table_);
}

TTableCommit::TTableCommit(TDbfTable& replacing) : table_(replacing.Name()), replacing_(&replacing) {
    if (!replacing.OpenExclusively())
        throw Exception(table_ + ": the table was not opened for replacing; it cannot be committed over.");
}

TTableCommit::~TTableCommit() = default;

void TTableCommit::Add(const AnsiString& temporary, const AnsiString& target) {
    files_.emplace_back(temporary, target);
}

void TTableCommit::HoldTable() {
    if (replacing_ != nullptr) {
        replacing_->CheckNotReplaced();
        return;
    }
    // The table may have appeared since, or been replaced by a program that takes no locks.
    if (!hold_ || hold_->AtPath() != TFileAtPath::Same) hold_ = HoldTableExclusively(table_);
}

void TTableCommit::Run() {
    if (ran_) throw Exception(table_ + ": the commit has run already.");
    ran_ = true;
    const TPaths paths = PathsOf(table_);
    if (files_.empty() || ExtractFileName(files_.back().second) != paths.table)
        throw Exception(table_ + ": the table's own file must be the last of its commit.");
    struct stat folder {};
    if (::stat(paths.Dir().c_str(), &folder) != 0)
        throw Exception(paths.Dir() + ": cannot look at the folder: " + Reason(errno));
    const auto inFolder = [&](const AnsiString& path) {
        struct stat st {};
        const AnsiString dir = ExtractFilePath(path);
        return ::stat(dir.empty() ? "." : dir.c_str(), &st) == 0 && st.st_dev == folder.st_dev &&
               st.st_ino == folder.st_ino;
    };

    // Each temporary synced, before anything else is done.
    std::vector<TFileId> ids;
    for (std::size_t i = 0; i < files_.size(); ++i) {
        const auto& [temporary, target] = files_[i];
        if (!inFolder(temporary) || !inFolder(target))
            throw Exception(target + ": its new file " + temporary +
                            " must be beside it, in the table's folder.");
        for (std::size_t j = 0; j < i; ++j)
            if (files_[j].second == target) throw Exception(target + ": named twice in one commit.");
        struct stat st {};
        TDescriptor fd(::open(temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (!fd) throw Exception(temporary + ": the new file cannot be opened: " + Reason(errno));
        if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
            throw Exception(temporary + ": the new file is not a regular file.");
        if (const int error = Do(hook_, TCommitStep::SyncFile, i, [&] { return ::fsync(fd.Get()); }))
            throw Exception(temporary + ": cannot sync: " + Reason(error) + "; nothing was replaced");
        ids.push_back({static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)});
    }

    // The record's temporary, locked while this commit runs: one commit of the table at a
    // time. A record left by a killed commit is taken over first; then the targets are looked
    // at, as no other commit of this table can change them from here on.
    TDescriptor recordFd = OpenLocked(paths.RecordNew(), true, kRecordWaitMs, BusyMessage(table_));
    TCommitRecord record;
    try {
        if (TableCommitPending(table_))
            if (const AnsiString notice = TakeOver(table_, hook_); !notice.empty()) EngineNotice(notice);
        HoldTable();
        for (std::size_t i = 0; i < files_.size(); ++i) {
            const AnsiString& target = files_[i].second;
            struct stat st {};
            const bool exists = ::lstat(target.c_str(), &st) == 0;
            if (exists && !S_ISREG(st.st_mode))
                throw Exception(target + ": not a regular file; only files are replaced.");
            const AnsiString name = ExtractFileName(target);
            // A kept file of that name was left by a commit whose record was lost: not this one's.
            ::unlink(paths.In(KeptName(name)).c_str());
            ::unlink(PartName(paths.In(KeptName(name))).c_str());
            record.files.push_back({ExtractFileName(files_[i].first), name,
                                    exists ? KeptName(name) : AnsiString(), ids[i].device, ids[i].inode});
        }
    } catch (...) {
        ::unlink(paths.RecordNew().c_str());  // still locked by this commit: nobody else's
        throw;
    }

    const std::string bytes = FormatCommitRecord(record);
    int error = Do(hook_, TCommitStep::WriteRecord, 0, [&] {
        if (::ftruncate(recordFd.Get(), 0) != 0) return -1;
        for (std::size_t put = 0; put < bytes.size();) {
            const ssize_t n =
                ::pwrite(recordFd.Get(), bytes.data() + put, bytes.size() - put, static_cast<off_t>(put));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return -1;
            put += static_cast<std::size_t>(n);
        }
        return ::fsync(recordFd.Get());
    });
    if (error == 0)
        error = Do(hook_, TCommitStep::PlaceRecord, 0, [&] {
            return ::rename(paths.RecordNew().c_str(), paths.Record().c_str()) == 0 ? SyncFolder(paths.Dir())
                                                                                    : -1;
        });
    if (error != 0) {
        // Nothing is replaced yet: the record goes, under whichever name it has.
        ::unlink(SameFile(recordFd.Get(), paths.Record()) ? paths.Record().c_str()
                                                          : paths.RecordNew().c_str());
        throw Exception(paths.Record() + ": cannot write the commit record: " + Reason(error) +
                        "; nothing was replaced");
    }

    TCommitWork work(paths, record, recordFd.Get(), hook_);
    try {
        work.KeepOld();
        work.RenameAll();
    } catch (const Exception& e) {
        try {
            work.RollBack(false);
        } catch (const Exception& stuck) {
            throw Exception(e.Message() + "; " + stuck.Message());
        }
        throw Exception(e.Message() + "; the table's files are as they were");
    }
    hold_.reset();  // the new table is in place: whoever opens it now waits for the record to go
    work.Finish();
}

AnsiString RecoverTableCommit(const AnsiString& table, const TCommitHook& hook) {
    const TPaths paths = PathsOf(table);
    RemoveStaleRecordTemporary(paths);
    if (!TableCommitPending(table)) return {};
    // The table's open lock first, as a commit takes it: a program holding it will take the
    // record over itself.
    std::unique_ptr<TFileAccess> hold;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTableWaitMs);
    for (;;) {
        try {
            hold = HoldTableExclusively(table);
            break;
        } catch (const ETableInUse&) {
            if (!TableCommitPending(table)) return {};
            if (std::chrono::steady_clock::now() >= until)
                throw ETableInUse(TableBeingReplacedMessage(table));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } catch (const Exception& e) {
            throw Exception(
                table + ": an interrupted commit of the table's files (" + paths.RecordName() +
                ") must be finished before it is opened, which needs the table opened for writing (" +
                e.Message() + ")");
        }
    }
    const AnsiString notice = TakeOver(table, hook);
    if (!notice.empty()) EngineNotice(notice);
    return notice;
}

bool TableCommitPending(const AnsiString& table) {
    struct stat st {};
    return ::lstat(PathsOf(table).Record().c_str(), &st) == 0;
}
