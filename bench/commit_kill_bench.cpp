// The random-kill loop of a table commit, for long runs: RUNS times for each of the three ways
// a converter commits a table's files (a new set, a set over an existing one, a table over
// itself), a child commits generation after generation and is killed with SIGKILL at a random
// moment; the set is then read through the engine. Prints, per way, the runs, the mixes (a
// reader seeing files of two generations, or a commit record left after the next open), how
// often the commit in flight was found finished, and where the kills landed (in the step the
// commit had begun last, or outside the commit: writing its new files, between two commits).
//
//   commit_kill_bench [RUNS [SEED]]      (RUNS defaults to 1000)
#include "CommitScenarios.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

using namespace committest;

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 1000;
    unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 1;
    std::printf("commit_kill_bench: %d runs a way, seed %u, %u processors\n", runs, seed,
                std::thread::hardware_concurrency());
    int mixes = 0;
    for (TScenario scenario : {TScenario::NewSet, TScenario::OverExisting, TScenario::InPlace}) {
        const TLoopFigures f = RandomKillLoop(scenario, runs, seed++);
        mixes += f.mixes;
        std::printf("%-21s %6d runs, %d mixes, %d found the commit in flight finished\n",
                    ScenarioName(scenario), f.runs, f.mixes, f.newer);
        for (const auto& [point, n] : f.byPoint) {
            const auto mixed = f.mixByPoint.find(point);
            const std::string where = point == "outside the commit" ? point : "in " + point;
            std::printf(
                "    killed %-22s %6d%s\n", where.c_str(), n,
                mixed == f.mixByPoint.end() ? "" : ("  mixes " + std::to_string(mixed->second)).c_str());
        }
        for (const std::string& detail : f.mixDetails) std::printf("    mix: %s\n", detail.c_str());
    }
    return mixes == 0 ? 0 : 1;
}
