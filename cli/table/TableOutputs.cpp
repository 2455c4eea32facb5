/*
 * Makes one temporary for each file of a table set, checks that a single commit can replace them
 * together, and hands them to it. The constructor does the checking, so an unfit set is refused
 * before a caller can write to it. Commit belongs after the last write, since it syncs the
 * temporaries and registers them before the step that moves them.
 */
#include "table/TableOutputs.h"

#include "Exception.h"
#include "io/SignalCleanup.h"

#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

TCommitHook& ProbeHook() {
    static TCommitHook hook;  // made on first use: set from another unit's start-up
    return hook;
}

// Compares device and inode, not path text, so two spellings of one folder match; a folder that
// cannot be read counts as different.
bool SameFolder(const AnsiString& a, const AnsiString& b) {
    struct stat sa {
    }, sb{};
    return stat(SplitPath(a).folder.c_str(), &sa) == 0 && stat(SplitPath(b).folder.c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

TableOutputs::TableOutputs(std::unique_ptr<TTableCommit> commit, const TableFiles& targets)
    : commit_(std::move(commit)), table_(targets.table) {
    if (targets.memo) memo_.emplace(*targets.memo);
    if (targets.cpg) cpg_.emplace(*targets.cpg);
    for (Output* out : {Memo(), CodePage(), &Table()})
        if (out != nullptr && !out->ReplacesFile())
            throw Exception(out->Name() + ": not a regular file; the files of a table are written to files");
    for (Output* out : {Memo(), CodePage()})
        if (out != nullptr && !SameFolder(out->Target(), table_.Target()))
            throw Exception(out->Name() + " leads to another folder than " + table_.Name() +
                            " (through a symbolic link): the files of a table are replaced together only "
                            "within one folder");
}

void TableOutputs::Commit() {
    // The table stays last in this order, and absent files are skipped.
    std::vector<Output*> order;
    for (Output* out : {Memo(), CodePage(), &Table()})
        if (out != nullptr) order.push_back(out);
    for (Output* out : order) {
        out->Sync();  // before the signals are held: a long sync stays interruptible
        commit_->Add(out->Temporary(), out->Target());
    }
    commit_->SetHook(ProbeHook());
    const SignalHold hold;
    try {
        commit_->Run();
    } catch (...) {
        // Needed on failure too, as some temporaries may have moved already; `hold` still lives
        // here, so the signals stay held off meanwhile.
        for (Output* out : order) out->ForgetMovedTemporary();
        throw;
    }
    for (Output* out : order) out->ForgetMovedTemporary();
}

void SetCommitHookForProbe(TCommitHook hook) { ProbeHook() = std::move(hook); }
