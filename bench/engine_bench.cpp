// The engine's speed and memory on generated tables of 1,000 and 1,000,000 records with a
// GB2312 "LWTM" field: open time, reading LWTM of every record, going to the last record
// from the first, and peak memory, each size measured in a fresh process; beside it,
// python3-dbfread reading the same field of the same file in the same run.
//
// Usage: engine_bench [--dir FOLDER] [--sizes N,N...] [--no-python]
// The tables are generated into FOLDER (default: /tmp/engine-bench) once and reused.
#include "DbfTable.h"
#include "TableFixtures.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

using testsupport::TFieldSpec;
const std::vector<TFieldSpec> kFields = {
    {"ID", 'N', 8}, {"NAME", 'C', 12}, {"LWTM", 'C', 180}, {"AMT", 'N', 10, 2}, {"DAY", 'D', 8}};

// The table of `records` records: every 97th record (from the 14th) deleted; LWTM holds 150
// to 180 bytes of GB2312 hanzi (lead 0xB0-0xD7, trail 0xA1-0xFE).
void Generate(const std::string& path, std::uint32_t records) {
    std::mt19937 random(42);
    char number[32];
    const auto fill = [&](std::uint32_t i, testsupport::TRecord& record) {
        record.SetDeleted(i % 97 == 13);
        record.SetRight(0, std::to_string(i));
        record.Set(1, "name" + std::to_string(i % 1000));
        std::string lwtm;
        testsupport::AppendHanzi(lwtm, random, 75 + static_cast<int>(random() % 16), 40);
        record.Set(2, lwtm);
        std::snprintf(number, sizeof number, "%.2f", (i % 100000) / 100.0);
        record.SetRight(3, number);
        record.Set(4, "20241222");
    };
    testsupport::WriteTable(path, kFields, records, fill,
                            {.year = 2024, .month = 12, .day = 22, .languageDriver = 0x4D});
}

long PeakRssKb() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs in a fresh process: measures one table and prints one line of figures.
int Measure(const std::string& path) {
    // Open: the median of 21 opens (header only, so the same for any size).
    std::vector<double> opens;
    for (int k = 0; k < 21; ++k) {
        const auto start = Clock::now();
        auto table = TDbfTable::Open(path);
        opens.push_back(Millis(Clock::now() - start));
    }
    std::sort(opens.begin(), opens.end());

    auto table = TDbfTable::Open(path);
    const int lwtm = table->FieldIndex("LWTM");
    const std::uint64_t tableBytes = std::uint64_t(table->RecordCount()) * table->RecordLength();

    // Reading LWTM of every record that is not deleted, as text; the best of three runs.
    double readMs = 1e300;
    std::uint64_t textBytes = 0, live = 0;
    for (int run = 0; run < 3; ++run) {
        textBytes = live = 0;
        const auto start = Clock::now();
        for (std::int64_t i = table->NextLive(0); i != TDbfTable::kNoRecord; i = table->NextLive(i + 1)) {
            const AnsiString text = table->FieldText(table->Record(static_cast<std::uint32_t>(i)),
                                                     static_cast<std::size_t>(lwtm));
            textBytes += text.size();
            ++live;
        }
        readMs = std::min(readMs, Millis(Clock::now() - start));
    }

    // Last from the first record, on a table just opened.
    auto fresh = TDbfTable::Open(path);
    (void)fresh->Record(static_cast<std::uint32_t>(fresh->NextLive(0)));
    const auto lastStart = Clock::now();
    const std::int64_t last = fresh->PriorLive(static_cast<std::int64_t>(fresh->RecordCount()) - 1);
    const AnsiString lastText =
        fresh->FieldText(fresh->Record(static_cast<std::uint32_t>(last)), static_cast<std::size_t>(lwtm));
    const double lastMs = Millis(Clock::now() - lastStart);

    std::printf("%u %.4f %.4f %.3f %llu %llu %llu %.4f %ld\n", table->RecordCount(), opens[opens.size() / 2],
                opens.front(), readMs, static_cast<unsigned long long>(tableBytes),
                static_cast<unsigned long long>(textBytes), static_cast<unsigned long long>(live), lastMs,
                PeakRssKb());
    return lastText.empty() ? 1 : 0;
}

std::string Capture(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// dBASE reading in Python for comparison: dbfread in raw mode (no decoding, its fastest
// form), the LWTM field of every record that is not deleted; seconds spent and bytes read.
const char* const kDbfread =
    "import sys, time, dbfread\n"
    "t = dbfread.DBF(sys.argv[1], raw=True, load=False)\n"
    "start = time.perf_counter(); n = 0\n"
    "for r in t: n += len(r['LWTM'].rstrip(b' '))\n"
    "print(time.perf_counter() - start, n)\n";

}  // namespace

int main(int argc, char** argv) {
    std::string dir = "/tmp/engine-bench";
    std::vector<std::uint32_t> sizes = {1000, 1000000};
    bool python = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--measure" && i + 1 < argc) return Measure(argv[i + 1]);
        if (arg == "--dir" && i + 1 < argc)
            dir = argv[++i];
        else if (arg == "--sizes" && i + 1 < argc) {
            sizes.clear();
            for (const char* p = argv[++i]; *p;) {
                char* end = nullptr;
                sizes.push_back(static_cast<std::uint32_t>(std::strtoul(p, &end, 10)));
                p = *end ? end + 1 : end;
            }
        } else if (arg == "--no-python")
            python = false;
        else {
            std::fprintf(stderr, "usage: %s [--dir FOLDER] [--sizes N,N...] [--no-python]\n", argv[0]);
            return 2;
        }
    }
#ifdef NDEBUG
    std::printf("engine_bench: optimised build\n");
#else
    std::printf("engine_bench: WARNING: a debug build; figures are not representative\n");
#endif
    ::mkdir(dir.c_str(), 0755);
    const std::string self = Capture("readlink -f /proc/" + std::to_string(::getpid()) + "/exe");
    const std::string exe = self.substr(0, self.find('\n'));
    if (python && Capture("/usr/bin/python3 -c 'import dbfread; print(1)' 2>/dev/null") != "1\n") {
        std::printf("python3-dbfread not found: no comparison\n");
        python = false;
    }

    std::printf("%10s %9s %9s %10s %9s %9s %10s %9s %11s %9s\n", "records", "table MB", "open ms", "read ms",
                "MB/s", "LWTM MB/s", "Last ms", "peak MB", "dbfread s", "ratio");
    for (std::uint32_t n : sizes) {
        const std::string path = dir + "/bench" + std::to_string(n) + ".dbf";
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) Generate(path, n);
        (void)Capture("cat '" + path +
                      "' > /dev/null");  // warm the page cache: we measure the engine, not the disk
        const std::string line = Capture("'" + exe + "' --measure '" + path + "'");
        unsigned count = 0;
        double openMs = 0, openMin = 0, readMs = 0, lastMs = 0;
        unsigned long long tableBytes = 0, textBytes = 0, live = 0;
        long rssKb = 0;
        if (std::sscanf(line.c_str(), "%u %lf %lf %lf %llu %llu %llu %lf %ld", &count, &openMs, &openMin,
                        &readMs, &tableBytes, &textBytes, &live, &lastMs, &rssKb) != 9) {
            std::printf("measuring %s failed: %s\n", path.c_str(), line.c_str());
            return 1;
        }
        const double mbps = tableBytes / 1e6 / (readMs / 1e3);
        const double textMbps = textBytes / 1e6 / (readMs / 1e3);
        std::string pythonColumns = "        -         -";
        if (python) {
            const std::string out = Capture("/usr/bin/python3 -c \"$(cat <<'PY'\n" + std::string(kDbfread) +
                                            "PY\n)\" '" + path + "'");
            double seconds = 0;
            unsigned long long pythonText = 0;
            if (std::sscanf(out.c_str(), "%lf %llu", &seconds, &pythonText) == 2) {
                char buffer[64];
                std::snprintf(buffer, sizeof buffer, "%11.3f %8.0fx", seconds, seconds * 1e3 / readMs);
                pythonColumns = buffer;
                if (pythonText != textBytes)
                    std::printf("note: dbfread read %llu LWTM bytes, the engine %llu\n", pythonText,
                                textBytes);
            }
        }
        std::printf("%10u %9.1f %9.4f %10.2f %9.0f %9.0f %10.4f %9.1f %s\n", count, tableBytes / 1e6, openMs,
                    readMs, mbps, textMbps, lastMs, rssKb / 1024.0, pythonColumns.c_str());
    }
    std::printf(
        "open: median of 21; read: LWTM of every live record through FieldText, best of 3, MB/s of table\n"
        "bytes and of LWTM text; Last: PriorLive from the end plus reading LWTM, on a table opened on its\n"
        "first record; peak: the measuring process's maximum resident size; ratio: dbfread time / ours.\n");
    return 0;
}
