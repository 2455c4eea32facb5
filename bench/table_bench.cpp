// cvconv's table mode beside cp on the benchmarks' million-record table (about 282 MB, in
// the page cache): `cvconv gb2big5 --table T -o OUT` (with its summary, and --quiet, which
// counts nothing and takes the converter's fastest path) against `cp T OUT`, and against cp
// followed by an fsync of the copy, since cvconv syncs what it writes. The commands run in
// turn, round after round, each as a process of its own, so that a drift of the machine's
// speed touches them alike; each output is removed before its run. Prints the median and
// best wall time, the throughput, each command's speed as a fraction of cp's, and the
// largest peak memory of a run.
//
//     cvconv_table_bench [--dir FOLDER] [--runs N]
//
// The table is written to FOLDER (default /tmp/cvconv-table-bench) once and reused.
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
    Command(std::string l, std::vector<std::string> a, std::string o, bool sync = false)
        : label(std::move(l)), argv(std::move(a)), output(std::move(o)), syncAfter(sync) {}
    std::string label;
    std::vector<std::string> argv;
    std::string output;  // removed before each run
    bool syncAfter;
    std::vector<double> seconds;
    long peakKb = 0;
};

std::string Folder(const std::string& path) { return path.substr(0, path.rfind('/')); }

// Runs `c` once and records its wall time and peak memory; false when it failed.
bool RunOnce(Command& c) {
    ::unlink(c.output.c_str());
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
        const int fd = ::open(c.output.c_str(), O_RDONLY);
        if (fd < 0 || ::fsync(fd) != 0) return false;
        ::close(fd);
    }
    c.seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    c.peakKb = std::max(c.peakKb, usage.ru_maxrss);
    return true;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder = "/tmp/cvconv-table-bench";
    int runs = 7;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--dir") == 0) folder = argv[i + 1];
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    }
    char self[4096] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return 1;
    const std::string cvconv = Folder(self) + "/cvconv";
    ::mkdir(folder.c_str(), 0755);
    const std::string table = folder + "/million.dbf";
    const auto start = Clock::now();
    if (milliontable::WriteUnlessPresent(table))
        std::printf("generated %s in %.1f s\n", table.c_str(),
                    std::chrono::duration<double>(Clock::now() - start).count());
    const double megabytes = static_cast<double>(milliontable::FileSize()) / 1e6;

#ifdef NDEBUG
    const char* build = "optimised";
#else
    const char* build = "DEBUG, figures are not representative";
#endif
    std::printf("table: %s, %u records, %.0f MB; build: %s; nproc %u; %d rounds\n", table.c_str(),
                milliontable::kRecords, megabytes, build, std::thread::hardware_concurrency(), runs);

    std::vector<Command> commands = {
        {"cp", {"/bin/cp", table, folder + "/cp.dbf"}, folder + "/cp.dbf"},
        {"cp, then fsync of the copy",
         {"/bin/cp", table, folder + "/cpsync.dbf"},
         folder + "/cpsync.dbf",
         true},
        {"cvconv gb2big5 --table -o",
         {cvconv, "gb2big5", "--table", table, "-o", folder + "/big5.dbf"},
         folder + "/big5.dbf"},
        {"cvconv gb2big5 --table -o --quiet",
         {cvconv, "gb2big5", "--table", "--quiet", table, "-o", folder + "/quiet.dbf"},
         folder + "/quiet.dbf"},
    };
    // One round not counted: the table and the programs into the page cache.
    for (Command& c : commands)
        if (!RunOnce(c)) return 1;
    for (Command& c : commands) c.seconds.clear();
    for (int round = 0; round < runs; ++round)
        for (Command& c : commands)
            if (!RunOnce(c)) return 1;

    const double cp = Median(commands[0].seconds);
    const double cpSync = Median(commands[1].seconds);
    std::printf("%-36s %9s %9s %9s %9s %9s %9s\n", "command", "median s", "best s", "MB/s", "vs cp",
                "vs cp+sync", "peak MiB");
    for (const Command& c : commands) {
        const double median = Median(c.seconds);
        const double best = *std::min_element(c.seconds.begin(), c.seconds.end());
        std::printf("%-36s %9.3f %9.3f %9.0f %9.2f %9.2f %9.1f\n", c.label.c_str(), median, best,
                    megabytes / median, cp / median, cpSync / median, static_cast<double>(c.peakKb) / 1024);
    }
    std::printf("(\"vs cp\": the command's speed as a fraction of cp's, from the medians)\n");
    for (const Command& c : commands) ::unlink(c.output.c_str());
    return 0;
}
