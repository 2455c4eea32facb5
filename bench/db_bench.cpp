// Speed of the data components on generated dBASE tables of 1,000 and 1,000,000 records
// (about 200 MB) with a GB2312 "LWTM" field: opening, reading LWTM of every record through
// AsString, Last from the first record, what a 40-row grid costs on "Table" (open, draw,
// Last, draw), and peak memory at both sizes; beside it the same reading with
// python3-dbfread, as a ratio.
//
//     db_bench [--keep DIR] [google benchmark flags]
//
// The tables are written to a temporary folder (or DIR, reused when it holds them).
#include "DataSource.h"
#include "TableFixtures.h"
#include "Table.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kLwtmWidth = 180;
const std::vector<testsupport::TFieldSpec> kFields = {
    {"LWTM", 'C', kLwtmWidth}, {"ID", 'N', 8}, {"DAY", 'D', 8}, {"FLAG", 'L', 1}};
const int kRecordLength = testsupport::RecordLength(kFields);

std::filesystem::path g_folder;

std::string tablePath(std::int64_t records) {
    std::string name = "t";
    name += std::to_string(records);
    name += ".dbf";
    return (g_folder / name).string();
}

// LWTM holds 10 to 90 GB2312 characters (text of varying length, blank-padded); every 50th
// record is deleted.
void generate(const std::string& path, std::uint32_t records) {
    std::mt19937 random(20240102);
    const auto fill = [&](std::uint32_t i, testsupport::TRecord& record) {
        record.SetDeleted(i % 50 == 49);
        std::string lwtm;
        testsupport::AppendHanzi(lwtm, random, 10 + static_cast<int>(random() % 81), 40);
        record.Set(0, lwtm);
        record.SetRight(1, std::to_string(i % 100000000u));
        record.Set(2, "20240102");
        record.Set(3, (i % 2) ? "T" : "F");
    };
    testsupport::WriteTable(path, kFields, records, fill, {.year = 2024});
}

long peakRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Reads LWTM of every live record through AsString; returns the bytes of text read.
std::int64_t readAllLwtm(TTable& table, std::int64_t* records) {
    std::int64_t bytes = 0;
    *records = 0;
    TField* lwtm = table.FieldByName("LWTM");
    for (table.First(); !table.Eof(); table.Next()) {
        const AnsiString text = lwtm->AsString();
        bytes += static_cast<std::int64_t>(text.size());
        ++*records;
        benchmark::DoNotOptimize(text.data());
    }
    return bytes;
}

void BM_Open(benchmark::State& state) {
    TTable table(nullptr);
    table.SetTableName(tablePath(state.range(0)));
    for (auto _ : state) {
        table.Open();
        benchmark::DoNotOptimize(table.FieldByName("LWTM"));
        table.Close();
    }
    state.SetLabel("Open+Close, first record read");
}

void BM_ReadLwtm(benchmark::State& state) {
    TTable table(nullptr);
    table.SetTableName(tablePath(state.range(0)));
    table.Open();
    std::int64_t records = 0;
    std::int64_t text = 0;
    for (auto _ : state) text = readAllLwtm(table, &records);
    // Throughput over the table's record bytes, as a reader of the file sees it.
    state.SetBytesProcessed(state.iterations() * state.range(0) * kRecordLength);
    state.counters["records"] = static_cast<double>(records);
    state.counters["LWTM_MB/s"] = benchmark::Counter(
        static_cast<double>(text) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_LastFromFirst(benchmark::State& state) {
    TTable table(nullptr);
    table.SetTableName(tablePath(state.range(0)));
    table.Open();
    for (auto _ : state) {
        table.First();
        const auto start = std::chrono::steady_clock::now();
        table.Last();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

// What "Table" costs a grid of 40 rows: open, draw every cell of the window, go to the
// last record and draw it again.
void BM_OpenGridAndLast(benchmark::State& state) {
    TTable table(nullptr);
    table.SetTableName(tablePath(state.range(0)));
    TDataSource source(nullptr);
    source.SetDataSet(&table);
    TDataLink grid;
    grid.SetBufferCount(40);
    grid.SetDataSource(&source);
    const auto draw = [&] {
        std::size_t bytes = 0;
        const int current = grid.ActiveRecord();
        for (int row = 0; row < grid.RecordCount(); ++row) {
            grid.SetActiveRecord(row);
            for (const TField* field : table.Fields()) bytes += field->DisplayText().size();
        }
        grid.SetActiveRecord(current);
        return bytes;
    };
    for (auto _ : state) {
        table.Open();
        benchmark::DoNotOptimize(draw());
        table.Last();
        benchmark::DoNotOptimize(draw());
        table.Close();
    }
}

BENCHMARK(BM_Open)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadLwtm)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenGridAndLast)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LastFromFirst)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Reads LWTM of every record with python3-dbfread and returns its seconds, or -1.
double dbfreadSeconds(const std::string& path) {
    const std::string script =
        "import sys,time,dbfread\n"
        "t=time.perf_counter();n=0\n"
        "for r in dbfread.DBF(sys.argv[1],raw=True):n+=len(r['LWTM'])\n"
        "print(time.perf_counter()-t)\n";
    const std::filesystem::path scriptPath = g_folder / "dbfread_bench.py";
    std::ofstream(scriptPath) << script;
    const std::string command = "/usr/bin/python3 '" + scriptPath.string() + "' '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    double seconds = -1;
    if (std::fscanf(pipe, "%lf", &seconds) != 1) seconds = -1;
    return pclose(pipe) == 0 ? seconds : -1;
}

// Peak memory after reading the small table, then the large one, each through AsString,
// and the same reading timed against python3-dbfread.
void reportMemoryAndBaseline() {
    std::int64_t records = 0;
    long small = 0;
    {
        TTable table(nullptr);
        table.SetTableName(tablePath(1000));
        table.Open();
        readAllLwtm(table, &records);
        small = peakRssKiB();
    }
    TTable table(nullptr);
    table.SetTableName(tablePath(1000000));
    table.Open();
    const auto start = std::chrono::steady_clock::now();
    readAllLwtm(table, &records);
    const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long large = peakRssKiB();
    std::printf("peak memory: %ld KiB after reading 1,000 records, %ld KiB after 1,000,000\n", small, large);

    const double theirs = dbfreadSeconds(tablePath(1000000));
    const double megabytes = 1e6 * kRecordLength / 1e6;
    if (theirs > 0) {
        std::printf(
            "read LWTM of 1,000,000 records: AsString %.3f s (%.0f MB/s), python3-dbfread %.2f s "
            "(%.0f MB/s, raw=True): %.0fx\n",
            ours, megabytes / ours, theirs, megabytes / theirs, theirs / ours);
    } else {
        std::printf("python3-dbfread baseline not run (is /usr/bin/python3 with dbfread there?)\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    bool keep = false;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc) {
            g_folder = argv[++i];
            keep = true;
        } else {
            args.push_back(argv[i]);
        }
    }
    if (!keep) {
        g_folder = std::filesystem::temp_directory_path() / ("db-bench-" + std::to_string(getpid()));
    }
    std::filesystem::create_directories(g_folder);
#ifdef NDEBUG
    std::printf("build: optimised (NDEBUG)\n");
#else
    std::printf("WARNING: a debug build; the figures mean little\n");
#endif
    std::printf("tables in %s: 1,000 and 1,000,000 records of %d bytes (LWTM C(%d), GB2312)\n",
                g_folder.c_str(), kRecordLength, kLwtmWidth);
    for (const std::int64_t records : {1000, 1000000}) {
        if (!keep || !std::filesystem::exists(tablePath(records))) {
            generate(tablePath(records), static_cast<std::uint32_t>(records));
        }
    }
    reportMemoryAndBaseline();

    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!keep) std::filesystem::remove_all(g_folder);
    return 0;
}
