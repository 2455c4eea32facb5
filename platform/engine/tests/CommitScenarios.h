// Sets of a table's files (table, memo file, .cpg) in generations, committed with TTableCommit
// in the three ways a converter does it (a new set, a set over an existing one, a table over
// itself), and a commit killed with SIGKILL in a child process: before a given step, or at a
// random moment, which the parent finds by events (a pipe, and the step the child has reached
// in memory shared with it), never by a sleep. After each kill the set is read through the
// engine, as any program would, which must see one whole generation. Shared by the tests and
// the long-run benchmark. POSIX only; not thread-safe.
#pragma once

#include "EngineNotices.h"
#include "TableCommit.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace committest {

// The engine's notices raised while it lives, kept instead of shown.
class TNoticeLog {
public:
    TNoticeLog() : before_(SetEngineNoticeHandler([this](const AnsiString& m) { seen_.push_back(m); })) {}
    ~TNoticeLog() { SetEngineNoticeHandler(before_); }
    TNoticeLog(const TNoticeLog&) = delete;
    TNoticeLog& operator=(const TNoticeLog&) = delete;
    const std::vector<std::string>& Seen() const { return seen_; }

private:
    std::vector<std::string> seen_;
    TEngineNoticeHandler before_;
};

enum class TScenario {
    NewSet,        // a set whose files did not exist (a new -o output)
    OverExisting,  // a set replacing an existing one (-o over an earlier output)
    InPlace        // a table replacing itself, opened for replacing (--in-place)
};
const char* ScenarioName(TScenario scenario);

// The files of the set `name` in `folder`: name.dbf, name.dbt, name.cpg.
struct TSet {
    std::string table, memo, cpg;
};
TSet SetIn(const std::string& folder, const std::string& name);

// Writes generation `generation` of the set over its files directly (a starting set).
void WriteSet(const TSet& set, int generation);

// What a reader finds: the generation of each file, -1 for a file that is not there. Read
// through TDbfTable::Open, which takes over a commit left half-way.
struct TSeen {
    int table = -1, memo = -1, cpg = -1;
    std::string error;  // what Open raised, other than a missing table

    bool Whole() const { return error.empty() && table == memo && memo == cpg; }
    std::string Describe() const;
};
TSeen ReadSet(const TSet& set);

// Commits generation `generation` over `set` as `scenario` does: writes its temporaries beside
// the files, then runs a TTableCommit with `hook`.
void CommitGeneration(const TSet& set, int generation, TScenario scenario, const TCommitHook& hook = {});

// Files in `folder` that a finished commit or takeover must not leave: a commit record or a
// kept old file.
std::vector<std::string> CommitLeftovers(const std::string& folder);

// Where a child stood when it was killed: the step its hook was last called for.
struct TKillPoint {
    bool inCommit = false;  // false: writing its temporaries, or between commits
    TCommitStep step = TCommitStep::SyncFile;
    std::size_t file = 0;
    std::string Describe() const;
};

// The steps a commit of `scenario` goes through when nothing fails, in order, one a call of
// its hook (found by running one in a folder of its own).
std::vector<TKillPoint> CommitSteps(TScenario scenario);

// Runs `CommitGeneration(set, generation, scenario)` in a child process that stops before
// the hook's call number `stopAt` (from 0) and is killed there; with `failAt`, the step of
// that call number fails first with EPERM (a rename refused), so that the commit rolls back.
// Returns false when the commit made fewer calls and the child ended by itself (it then must
// have exited, with 0 unless a failure was injected), true when it was killed; `point` is
// where.
bool KillCommitAt(const TSet& set, int generation, TScenario scenario, int stopAt, TKillPoint& point,
                  int failAt = -1);

// Runs RecoverTableCommit(set.table) in a child process that stops before its hook's call
// number `stopAt` and is killed there; false when it ended by itself first.
bool KillTakeoverAt(const TSet& set, int stopAt);

// The random-kill loop: `runs` times, a child commits generation after generation of a set
// (a new set each time for NewSet), telling the parent on a pipe as each begins; the parent
// kills it at a random moment after a random number of them (a spin of the processor of a
// random length past the news), then reads the set through the engine and checks that it is
// one whole generation, the last committed or the one in flight.
struct TLoopFigures {
    int runs = 0;
    int mixes = 0;
    int newer = 0;                       // runs where the generation in flight was seen (the commit finished)
    std::map<std::string, int> byPoint;  // where the kills landed
    std::map<std::string, int> mixByPoint;  // where the mixes came from
    std::vector<std::string> mixDetails;    // the first few, described
};
TLoopFigures RandomKillLoop(TScenario scenario, int runs, unsigned seed);

}  // namespace committest
