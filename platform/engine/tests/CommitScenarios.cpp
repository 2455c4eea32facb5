#include "CommitScenarios.h"

#include "DbfTable.h"
#include "TableFixtures.h"
#include "EngineErrors.h"
#include "EngineNotices.h"
#include "Files.h"
#include "Process.h"
#include "TempDir.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <dirent.h>
#include <random>
#include <sys/mman.h>
#include <unistd.h>

namespace committest {

namespace {

using testsupport::TFieldSpec;

const std::vector<TFieldSpec> kFields = {{"ID", 'N', 6}, {"GEN", 'C', 12}, {"NOTES", 'M', 10}};

// Generation `g` of each file. The table's record count, the memo file's length and the
// memo's block differ from one generation to the next, so that a table read with the memo
// file of another generation shows it.
std::string TableBytes(int g) {
    const std::uint32_t records = 1 + static_cast<std::uint32_t>(g % 3);
    return testsupport::TableBytes(kFields, records,
                                   [g](std::uint32_t i, testsupport::TRecord& r) {
                                       r.SetRight(0, std::to_string(i + 1));
                                       r.Set(1, "g" + std::to_string(g));
                                       r.SetRight(2, std::to_string(1 + g % 2));
                                   },
                                   {.version = 0x83, .languageDriver = 0x4D});
}

std::string MemoBytes(int g) {
    const std::uint32_t block = 1 + static_cast<std::uint32_t>(g % 2);
    std::string bytes(512 * block, '\0');
    const std::string text = "memo g" + std::to_string(g) + std::string(100 * (g % 5), '.');
    bytes += text + "\x1A\x1A";
    bytes.resize((bytes.size() + 511) / 512 * 512, '\x1A');
    const std::uint32_t next = static_cast<std::uint32_t>(bytes.size() / 512);
    for (int k = 0; k < 4; ++k) bytes[k] = static_cast<char>(next >> (8 * k));
    return bytes;
}

std::string CpgBytes(int g) { return "g" + std::to_string(g) + "\n"; }

// The generation written in `text` after `mark` ("g12..." -> 12), -1 when there is none.
int GenerationIn(const std::string& text, const std::string& mark) {
    const std::size_t at = text.find(mark);
    if (at == std::string::npos) return -1;
    std::size_t end = at + mark.size();
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end == at + mark.size()) return -1;
    return std::stoi(text.substr(at + mark.size(), end - at - mark.size()));
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

std::string Temporary(const std::string& target, int g) {
    const std::size_t slash = target.rfind('/');
    return target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".new-" + std::to_string(g);
}

// Where a child reports the step it is at, in memory shared with the parent.
struct TShared {
    TKillPoint point;
};

TShared* MapShared() {
    void* p = ::mmap(nullptr, sizeof(TShared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::runtime_error("mmap failed");
    return new (p) TShared{};
}

// A hook that records each step in `shared` and, at call number `stopAt`, tells the parent on
// `stopped` and waits there to be killed; the step of call number `failAt` fails with EPERM.
TCommitHook StoppingHook(TShared* shared, int stopAt, testsupport::TPipe& stopped, int failAt = -1) {
    auto calls = std::make_shared<int>(0);
    return [=, &stopped](TCommitStep step, std::size_t file) {
        shared->point = {true, step, file};
        const int call = (*calls)++;
        if (call == stopAt) {
            if (!stopped.Send()) ::_exit(3);
            for (;;) ::pause();
        }
        return call == failAt ? EPERM : 0;
    };
}

// Waits for the child's stop report on `stopped` (true: it stopped; it is killed then) or for
// it to end by itself (false; it must have exited, with 0 unless `mayFail`).
bool KillWhenStopped(testsupport::TChildProcess& child, testsupport::TPipe& stopped, bool mayFail = false) {
    stopped.CloseWriteEnd();
    if (stopped.Receive()) {
        child.Kill(SIGKILL);
        return true;
    }
    const testsupport::TChildEnd end = child.Wait();
    if (end.signal != 0 || !(mayFail || end.exitCode == 0))
        throw std::runtime_error("the child failed: " + end.Describe());
    return false;
}

// The engine's notices, which a child has no one to show to, silenced.
void SilenceNotices() {
    SetEngineNoticeHandler([](const AnsiString&) {});
}

}  // namespace

const char* ScenarioName(TScenario scenario) {
    switch (scenario) {
        case TScenario::NewSet:
            return "new set";
        case TScenario::OverExisting:
            return "over an existing set";
        case TScenario::InPlace:
            return "in place";
    }
    return "?";
}

TSet SetIn(const std::string& folder, const std::string& name) {
    const std::string base = folder + "/" + name;
    return {base + ".dbf", base + ".dbt", base + ".cpg"};
}

void WriteSet(const TSet& set, int generation) {
    testsupport::WriteFile(set.memo, MemoBytes(generation));
    testsupport::WriteFile(set.cpg, CpgBytes(generation));
    testsupport::WriteFile(set.table, TableBytes(generation));
}

std::string TSeen::Describe() const {
    std::string s =
        "table " + std::to_string(table) + ", memo " + std::to_string(memo) + ", .cpg " + std::to_string(cpg);
    if (!error.empty()) s += " (" + error + ")";
    return s;
}

TSeen ReadSet(const TSet& set) {
    TSeen seen;
    try {
        auto table = TDbfTable::Open(set.table);
        seen.table = GenerationIn(table->FieldText(table->Record(0), 1), "g");
        // Every record of the table is of its generation, and the memo its pointer names.
        const int records = 1 + seen.table % 3;
        if (seen.table < 0 || static_cast<int>(table->RecordCount()) != records)
            seen.error = "the table holds " + std::to_string(table->RecordCount()) + " records";
        seen.memo = GenerationIn(table->FieldText(table->Record(0), 2), "memo g");
    } catch (const EFileNotFound&) {
        seen.table = -1;
        seen.memo = Exists(set.memo) ? GenerationIn(testsupport::ReadFile(set.memo), "memo g") : -1;
        if (Exists(set.memo) && seen.memo < 0) seen.memo = -2;  // there, of no generation
    } catch (const Exception& e) {
        seen.error = e.Message();
    }
    seen.cpg = Exists(set.cpg) ? GenerationIn(testsupport::ReadFile(set.cpg), "g") : -1;
    return seen;
}

void CommitGeneration(const TSet& set, int generation, TScenario scenario, const TCommitHook& hook) {
    // The lock comes first, as a converter takes it before it writes anything.
    std::unique_ptr<TDbfTable> replacing;
    std::unique_ptr<TTableCommit> commit;
    if (scenario == TScenario::InPlace) {
        replacing = TDbfTable::OpenForReplacing(set.table);
        commit = std::make_unique<TTableCommit>(*replacing);
    } else {
        commit = std::make_unique<TTableCommit>(set.table);
    }
    const std::vector<std::pair<std::string, std::string>> files = {{set.memo, MemoBytes(generation)},
                                                                    {set.cpg, CpgBytes(generation)},
                                                                    {set.table, TableBytes(generation)}};
    for (const auto& [target, bytes] : files) {
        testsupport::WriteFile(Temporary(target, generation), bytes);
        commit->Add(Temporary(target, generation), target);
    }
    commit->SetHook(hook);
    commit->Run();
}

std::vector<std::string> CommitLeftovers(const std::string& folder) {
    std::vector<std::string> found;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.find(".commit") != std::string::npos) found.push_back(name);
    }
    ::closedir(dir);
    return found;
}

std::string TKillPoint::Describe() const {
    if (!inCommit) return "outside the commit";
    const std::string name = CommitStepName(step);
    const bool perFile = step == TCommitStep::SyncFile || step == TCommitStep::KeepOld ||
                         step == TCommitStep::Rename || step == TCommitStep::Restore ||
                         step == TCommitStep::RemoveKept;
    return perFile ? name + " " + std::to_string(file) : name;
}

std::vector<TKillPoint> CommitSteps(TScenario scenario) {
    testsupport::TTempDir dir;
    const TSet set = SetIn(dir.Path(), "paper");
    if (scenario != TScenario::NewSet) WriteSet(set, 1);
    std::vector<TKillPoint> steps;
    CommitGeneration(set, 2, scenario, [&](TCommitStep step, std::size_t file) {
        steps.push_back({true, step, file});
        return 0;
    });
    return steps;
}

bool KillCommitAt(const TSet& set, int generation, TScenario scenario, int stopAt, TKillPoint& point,
                  int failAt) {
    TShared* shared = MapShared();
    testsupport::TPipe stopped;
    testsupport::TChildProcess child([&] {
        SilenceNotices();
        try {
            CommitGeneration(set, generation, scenario, StoppingHook(shared, stopAt, stopped, failAt));
        } catch (const Exception&) {
            if (failAt < 0) throw;
            ::_exit(4);  // the failure injected, reported as Run should
        }
    });
    const bool killed = KillWhenStopped(child, stopped, failAt >= 0);
    point = shared->point;
    ::munmap(shared, sizeof(TShared));
    return killed;
}

bool KillTakeoverAt(const TSet& set, int stopAt) {
    TShared* shared = MapShared();
    testsupport::TPipe stopped;
    testsupport::TChildProcess child([&] {
        SilenceNotices();
        RecoverTableCommit(set.table, StoppingHook(shared, stopAt, stopped));
    });
    const bool killed = KillWhenStopped(child, stopped);
    ::munmap(shared, sizeof(TShared));
    return killed;
}

TLoopFigures RandomKillLoop(TScenario scenario, int runs, unsigned seed) {
    std::mt19937 random(seed);
    TLoopFigures figures;
    const TEngineNoticeHandler before = SetEngineNoticeHandler([](const AnsiString&) {});
    for (int run = 0; run < runs; ++run) {
        testsupport::TTempDir dir;
        const TSet base = SetIn(dir.Path(), "paper");
        const auto setOf = [&](int g) {
            return scenario == TScenario::NewSet ? SetIn(dir.Path(), "new" + std::to_string(g)) : base;
        };
        if (scenario != TScenario::NewSet) WriteSet(base, 0);
        TShared* shared = MapShared();
        testsupport::TPipe news;
        testsupport::TChildProcess child([&] {
            SilenceNotices();
            news.CloseReadEnd();
            const TCommitHook hook = [shared](TCommitStep step, std::size_t file) {
                shared->point = {true, step, file};
                return 0;
            };
            for (int g = 1;; ++g) {
                shared->point.inCommit = false;
                if (!news.SendValue(g)) ::_exit(3);
                CommitGeneration(setOf(g), g, scenario, hook);
                shared->point.inCommit = false;
            }
        });
        news.CloseWriteEnd();
        // The kill comes after a random number of commits have begun, a random number of
        // yields of the processor after the news of the last.
        const int wanted = 1 + static_cast<int>(random() % 3);
        int last = 0;
        for (int seen = 0; seen < wanted; ++seen) {
            if (!news.ReceiveValue(last)) throw std::runtime_error("the committing child ended");
        }
        // A spin of the processor, not a yield: on a loaded machine a yield can give away
        // whole time slices, and the moment should stay within a commit or two.
        volatile unsigned sink = 0;
        for (unsigned spins = random() % (16u << 20); spins > 0; --spins) sink = sink + 1;
        child.Kill(SIGKILL);
        for (int g = 0; news.ReceiveValue(g);) last = g;  // news sent before the kill
        const std::string point = shared->point.Describe();
        ::munmap(shared, sizeof(TShared));
        ++figures.runs;
        ++figures.byPoint[point];

        // The set in flight is whole: the generation committed last, or the one in flight.
        const TSeen now = ReadSet(setOf(last));
        const int previous = scenario == TScenario::NewSet ? -1 : last - 1;
        bool good = now.Whole() && (now.table == previous || now.table == last);
        std::string detail = "generation " + std::to_string(last) + " in flight: " + now.Describe();
        if (good && scenario == TScenario::NewSet && last > 1) {
            const TSeen earlier = ReadSet(setOf(last - 1));
            good = earlier.Whole() && earlier.table == last - 1;
            detail += "; the set before: " + earlier.Describe();
        }
        const std::vector<std::string> leftovers = CommitLeftovers(dir.Path());
        if (!leftovers.empty()) {
            good = false;
            detail += "; left: " + leftovers.front();
        }
        if (good && now.table == last) ++figures.newer;
        if (!good) {
            ++figures.mixes;
            ++figures.mixByPoint[point];
            if (figures.mixDetails.size() < 5) figures.mixDetails.push_back(point + ": " + detail);
        }
    }
    SetEngineNoticeHandler(before);
    return figures;
}

}  // namespace committest
