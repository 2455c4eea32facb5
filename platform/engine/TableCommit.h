// TableCommit: a new set of a table's files (the table, its memo file, its .cpg) put in place
// as one step that every reader sees whole: the old set or the new one, never a mix, also when
// the process is killed or the power fails at any instant.
//
// The new files are temporaries beside their targets, in the table's folder, complete. Run:
//   1. syncs each temporary, and takes the table's open lock exclusively (TableOpenLock.h), so
//      that a table open in another program is never replaced (refused, nothing changed);
//   2. writes the commit record (CommitRecord.h) as ".<table>.commit-new", syncs it and renames
//      it to ".<table>.commit", then syncs the folder: from here on the commit is finished or
//      rolled back, by this process or by whoever opens the table next;
//   3. keeps each target that exists as a hard link ".<target>.commit-old" (a copy where the
//      file system has no hard links, or refuses one), and syncs the folder;
//   4. renames each temporary over its target, in the order given, the table last;
//   5. syncs the folder, removes the kept files, then the record, and syncs the folder again.
// A failure before step 4 changes nothing; a rename that fails (a sticky folder, an immutable
// file) puts the files renamed before it back from the kept ones, and Run raises. The commit
// holds an OFD lock on its record while it runs, so nobody takes over a live commit.
//
// A record that no live commit holds is what a killed commit left. RecoverTableCommit, which
// TDbfTable::Open calls before it opens a table, takes it over: forward when every new file is
// still there (the commit had been decided), else back (a commit being rolled back stays so);
// then it says what it did through EngineNotice. A record that is cut short or damaged is
// removed, with a notice: records are written whole before anything is renamed, so such a
// record belongs to a commit that had not begun to rename.
//
// A converter uses it so: it takes the lock before it writes anything (TTableCommit(path) for
// a new set or one over an existing set, having opened its input with TDbfTable::Open; for a
// table written over itself, TDbfTable::OpenForReplacing and then TTableCommit(table)), writes
// the temporaries, adds them (memo file, .cpg, then the table) and runs the commit with the
// signals that would remove its temporaries held off. Targets are the files themselves, not
// symbolic links to them (refused).
//
// Paths are the file system's bytes. Not thread-safe: one object, one thread.
#pragma once

#include "AnsiString.h"
#include "FileAccess.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TDbfTable;

// The steps of a commit and of its rollback, in the order they run.
enum class TCommitStep {
    SyncFile,      // a temporary synced (the file's index)
    WriteRecord,   // the record written to ".commit-new" and synced
    PlaceRecord,   // the record renamed to ".commit" and the folder synced
    KeepOld,       // an old target kept (the file's index)
    SyncKept,      // the folder synced
    Rename,        // a temporary renamed over its target (the file's index)
    SyncRenames,   // the folder synced
    MarkRollback,  // the record marked as rolling back
    Restore,       // a renamed target put back, or a new one removed (the file's index)
    RemoveKept,    // a kept file removed (the file's index)
    RemoveRecord,  // the record removed and the folder synced
};
// The step's name ("Rename"), for the messages of tests and benchmarks.
const char* CommitStepName(TCommitStep step);

// For tests: called before each step with the step and the file it concerns (0 for steps of
// no one file); returning an errno value makes the step fail as if its system call had.
using TCommitHook = std::function<int(TCommitStep step, std::size_t file)>;

class TTableCommit {
public:
    // A commit of a set of files whose table is the file at `table` (an output that may not
    // exist yet). A record that a killed commit left beside it is taken over first
    // (RecoverTableCommit), so that its temporaries are not taken for stale ones; then, when
    // the table exists, its open lock is taken exclusively at once and held until the object
    // goes. Throws ETableInUse ("<table>: the table is open in another program; close it
    // there first") when the table is open elsewhere, Exception when it cannot be opened for
    // writing, or as RecoverTableCommit.
    explicit TTableCommit(const AnsiString& table);
    // A commit that replaces `replacing`'s own files, which it holds exclusively (opened with
    // TDbfTable::OpenForReplacing, which took over any record first; its lock stands for the
    // commit's). `replacing` must outlive Run.
    explicit TTableCommit(TDbfTable& replacing);
    ~TTableCommit();
    TTableCommit(const TTableCommit&) = delete;
    TTableCommit& operator=(const TTableCommit&) = delete;

    // Adds a file of the set: `temporary`, complete, will take `target`'s place. Both in the
    // table's folder. Files are renamed in the order added; the table's own file comes last.
    void Add(const AnsiString& temporary, const AnsiString& target);

    // Puts the files in place (the steps above). Throws Exception naming the file and the
    // reason when it fails; the files are then as they were before Run, but for temporaries
    // already renamed (they are gone) and, where even the rollback failed, a record that the
    // next open of the table finishes (the message says so). A record that a killed commit
    // of the same table left is taken over first. Once only.
    void Run();

    void SetHook(TCommitHook hook) { hook_ = std::move(hook); }

private:
    void HoldTable();

    AnsiString table_;
    TDbfTable* replacing_ = nullptr;
    std::unique_ptr<TFileAccess> hold_;                     // the table's open lock, when this object took it
    std::vector<std::pair<AnsiString, AnsiString>> files_;  // temporary, target
    TCommitHook hook_;
    bool ran_ = false;
};

// Takes over the commit whose record lies beside the table at `table`, if any and if no live
// commit holds it (waiting a few seconds for one that does): finishes it or rolls it back, as
// said above. Returns the notice it raised ("" when there was no record). Throws ETableInUse
// when another program holds the table exclusively meanwhile, Exception naming the record when
// it cannot be finished nor rolled back (a folder that may not be written, for one), leaving
// it for a program that may. Cheap when there is no record: two lookups of a name.
AnsiString RecoverTableCommit(const AnsiString& table, const TCommitHook& hook = {});

// True when a commit record lies beside the table at `table` (a commit running or left).
bool TableCommitPending(const AnsiString& table);
