// The files that table mode writes (the memo file, the .cpg file, the table), each to a
// temporary beside its target (see Output), and their commit: TableCommit puts them in place
// as one step that every reader sees whole, the old set or the new one, also when the process
// is killed or the power fails half-way. The commit is made first, before any temporary: it
// takes over what a killed commit of the same set left (whose temporaries would otherwise be
// removed as stale ones) and holds the table against other programs. Not thread-safe, but
// for what Output allows.
#pragma once

#include "TableCommit.h"
#include "io/OutputFile.h"
#include "table/TableFiles.h"

#include <memory>
#include <optional>

class TableOutputs {
public:
    // `commit` is made for the table of `targets` (for -o, for FileToReplace(targets.table);
    // for --in-place, for the table opened for replacing). Makes a temporary for each file of
    // `targets`. Raises Exception when a temporary cannot be made, or when the files lead to
    // different folders (through symbolic links), where no one step can replace them.
    TableOutputs(std::unique_ptr<TTableCommit> commit, const TableFiles& targets);

    Output& Table() { return table_; }
    Output* Memo() { return memo_ ? &*memo_ : nullptr; }
    Output* CodePage() { return cpg_ ? &*cpg_ : nullptr; }

    // Syncs the temporaries, then commits them (memo file, .cpg, table last) with the signals
    // that remove temporaries held off. Raises Exception naming the file and the reason when
    // the commit fails; the files are then as they were before (see TTableCommit::Run).
    void Commit();

private:
    std::unique_ptr<TTableCommit> commit_;  // made before any output
    Output table_;
    std::optional<Output> memo_, cpg_;
};

// For the test build (cli/probe/): a hook that every later commit runs its steps through.
void SetCommitHookForProbe(TCommitHook hook);
