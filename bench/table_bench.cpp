// cvconv's table mode beside cp on the benchmarks' million-record tables (in the page cache):
// the plain table (about 282 MB) and the memo table (about 119 MB and a memo file of 512 MB).
// For each, `cvconv gb2big5 --table T -o OUT` (with its summary; with --quiet, which counts
// nothing and takes the converter's fastest path; with -j 1) against `cp` of the table's files
// and against cp followed by an fsync of the copies, since cvconv syncs what it writes; with
// --other, the same commands of another build of cvconv beside this one's. The commands run in
// turn, round after round, each as a process of its own, so that a drift of the machine's
// speed touches them alike; each output is removed before its run. Prints the median and best
// wall time, the median processor time (user and system), the throughput, each command's speed
// as a fraction of cp's, and the largest peak memory of a run.
//
//     cvconv_table_bench [--dir FOLDER] [--runs N] [--tables plain|memo|both] [--other CVCONV]
//
// The tables are written to FOLDER (default /tmp/cvconv-table-bench) once and reused.
#include "MillionTable.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Command {
    Command(std::string l, std::vector<std::string> a, std::vector<std::string> o, bool sync = false)
        : label(std::move(l)), argv(std::move(a)), outputs(std::move(o)), syncAfter(sync) {}
    std::string label;
    std::vector<std::string> argv;
    std::vector<std::string> outputs;  // removed before each run
    bool syncAfter;
    std::vector<double> seconds, cpu;
    long peakKb = 0;
};

std::string Folder(const std::string& path) { return path.substr(0, path.rfind('/')); }

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Runs `c` once and records its wall time, processor time and peak memory; false when it
// failed.
bool RunOnce(Command& c) {
    for (const std::string& o : c.outputs) ::unlink(o.c_str());
    std::vector<char*> argv;
    for (std::string& a : c.argv) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed (status %d)\n", c.label.c_str(), status);
        return false;
    }
    if (c.syncAfter) {
        for (const std::string& o : c.outputs) {
            const int fd = ::open(o.c_str(), O_RDONLY);
            if (fd < 0 || ::fsync(fd) != 0) return false;
            ::close(fd);
        }
    }
    c.seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    c.cpu.push_back(Seconds(usage.ru_utime) + Seconds(usage.ru_stime));
    c.peakKb = std::max(c.peakKb, usage.ru_maxrss);
    return true;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The files of one table and the commands that copy and convert them.
struct Bench {
    std::string title;
    std::vector<std::string> inputs;  // the table, and its memo file
    double megabytes;
    std::vector<Command> commands;
};

Bench MakeBench(const std::string& title, const std::string& table, const std::vector<std::string>& inputs,
                double megabytes, const std::string& folder, const std::vector<std::string>& builds) {
    Bench b{title, inputs, megabytes, {}};
    const std::string name = table.substr(table.rfind('/') + 1, table.size() - table.rfind('/') - 5);
    auto outputsIn = [&](const std::string& dir) {
        std::vector<std::string> outs;
        for (const std::string& in : inputs) outs.push_back(dir + in.substr(in.rfind('/')));
        return outs;
    };
    for (const char* dir : {"cp", "cpsync"}) ::mkdir((folder + "/" + dir).c_str(), 0755);
    std::vector<std::string> cp{"/bin/cp"};
    cp.insert(cp.end(), inputs.begin(), inputs.end());
    b.commands.emplace_back("cp", cp, outputsIn(folder + "/cp"));
    b.commands.back().argv.push_back(folder + "/cp/");
    b.commands.emplace_back("cp, then fsync of the copies", cp, outputsIn(folder + "/cpsync"), true);
    b.commands.back().argv.push_back(folder + "/cpsync/");
    for (std::size_t k = 0; k < builds.size(); ++k) {
        const std::string who = builds.size() > 1 ? (k == 0 ? "this: " : "other: ") : "";
        const std::string out = folder + "/" + name + "-big5-" + std::to_string(k);
        std::vector<std::string> outs{out + ".dbf"};
        if (inputs.size() > 1) outs.push_back(out + ".dbt");
        for (const std::vector<std::string>& extra :
             std::vector<std::vector<std::string>>{{}, {"--quiet"}, {"-j", "1"}}) {
            std::vector<std::string> argv{builds[k], "gb2big5", "--table"};
            argv.insert(argv.end(), extra.begin(), extra.end());
            argv.insert(argv.end(), {table, "-o", out + ".dbf"});
            std::string label = who + "cvconv --table -o";
            for (const std::string& e : extra) label += " " + e;
            b.commands.emplace_back(label, argv, outs);
        }
    }
    return b;
}

bool RunBench(Bench& b, int runs) {
    std::printf("\n%s, %d rounds\n", b.title.c_str(), runs);
    // One round not counted: the table and the programs into the page cache.
    for (Command& c : b.commands)
        if (!RunOnce(c)) return false;
    for (Command& c : b.commands) c.seconds.clear(), c.cpu.clear();
    for (int round = 0; round < runs; ++round)
        for (Command& c : b.commands)
            if (!RunOnce(c)) return false;

    const double cp = Median(b.commands[0].seconds);
    const double cpSync = Median(b.commands[1].seconds);
    std::printf("%-36s %9s %9s %9s %9s %9s %10s %9s\n", "command", "median s", "best s", "cpu s", "MB/s",
                "vs cp", "vs cp+sync", "peak MiB");
    for (const Command& c : b.commands) {
        const double median = Median(c.seconds);
        const double best = *std::min_element(c.seconds.begin(), c.seconds.end());
        std::printf("%-36s %9.3f %9.3f %9.3f %9.0f %9.2f %10.2f %9.1f\n", c.label.c_str(), median, best,
                    Median(c.cpu), b.megabytes / median, cp / median, cpSync / median,
                    static_cast<double>(c.peakKb) / 1024);
    }
    for (const Command& c : b.commands)
        for (const std::string& o : c.outputs) ::unlink(o.c_str());
    return true;
}

// Writes the table at `path` with `writeUnlessPresent` unless it is there, saying so.
void Generate(const std::string& path, bool (*writeUnlessPresent)(const std::string&)) {
    const auto start = Clock::now();
    if (writeUnlessPresent(path))
        std::printf("generated %s in %.1f s\n", path.c_str(),
                    std::chrono::duration<double>(Clock::now() - start).count());
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder = "/tmp/cvconv-table-bench";
    std::string tables = "both";
    int runs = 7;
    char self[4096] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return 1;
    std::vector<std::string> builds{Folder(self) + "/cvconv"};
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--dir") == 0) folder = argv[i + 1];
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--tables") == 0) tables = argv[i + 1];
        if (std::strcmp(argv[i], "--other") == 0) builds.push_back(argv[i + 1]);
    }
    ::mkdir(folder.c_str(), 0755);

#ifdef NDEBUG
    const char* build = "optimised";
#else
    const char* build = "DEBUG, figures are not representative";
#endif
    double load[3] = {};
    ::getloadavg(load, 3);
    std::printf("cvconv table mode in %s; build: %s; nproc %u; load %.2f %.2f %.2f\n", folder.c_str(), build,
                std::thread::hardware_concurrency(), load[0], load[1], load[2]);
    std::printf(
        "(\"vs cp\": the command's speed as a fraction of cp's, from the medians; cpu: user + system)\n");

    std::vector<Bench> benches;
    if (tables != "memo") {
        const std::string table = folder + "/million.dbf";
        Generate(table, milliontable::WriteUnlessPresent);
        const double megabytes = static_cast<double>(milliontable::FileSize()) / 1e6;
        char title[256];
        std::snprintf(title, sizeof title, "%s: %u records, %.0f MB", table.c_str(), milliontable::kRecords,
                      megabytes);
        benches.push_back(MakeBench(title, table, {table}, megabytes, folder, builds));
    }
    if (tables != "plain") {
        const std::string table = folder + "/million-memo.dbf";
        Generate(table, milliontable::WriteMemoTableUnlessPresent);
        const double tableMb = static_cast<double>(milliontable::MemoTableSize()) / 1e6;
        const double memoMb = static_cast<double>(milliontable::MemoFileSize()) / 1e6;
        char title[256];
        std::snprintf(title, sizeof title, "%s: %u records, %.0f MB, and its memo file, %.0f MB",
                      table.c_str(), milliontable::kRecords, tableMb, memoMb);
        benches.push_back(MakeBench(title, table, {table, milliontable::MemoFileOf(table)}, tableMb + memoMb,
                                    folder, builds));
    }
    for (Bench& b : benches)
        if (!RunBench(b, runs)) return 1;
    return 0;
}
