// Throughput of the two conversions, fast path and reference scan, each beside a plain
// copy of the same bytes, on generated GB2312 prose (and its Big5 conversion) and on
// ASCII, 64 MiB each. Rows per corpus:
//   copy                         memcpy into a buffer made once
//   <op>_reference, <op>_fast    the same memcpy, then the scan in place
//   new_string_copy              a fresh string copy, as a by-value argument makes it
//   TCvCode::<op>                the component's call on the whole corpus
//   ..._1MiB_calls               the last two over the corpus in calls of 1 MiB
// Before timing, the fast path's output is compared with the reference's on every corpus.
// `--write-corpus FILE` writes the GB2312 corpus instead, for timing cvconv.
#include "Corpus.h"
#include "Cvcode.h"
#include "CvcodeScan.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#ifndef CVCODE_BUILD_TYPE
#define CVCODE_BUILD_TYPE "unknown"
#endif

namespace {

using cvscan::Direction;

constexpr std::size_t kCorpusSize = 64u << 20;

struct Corpora {
    AnsiString gb = MixedGBText(kCorpusSize);
    AnsiString big5;
    AnsiString ascii = AsciiText(kCorpusSize);
};

const Corpora& TheCorpora() {
    static const Corpora corpora = [] {
        Corpora c;
        c.big5 = c.gb;
        cvscan::ConvertReference(cvscan::CodeSet::GB2312, c.big5.data(), c.big5.size(), true);
        return c;
    }();
    return corpora;
}

// Stops the run when the fast path gives other bytes than the reference scan.
void CheckFastPathAgainstReference(const char* name, Direction d, const AnsiString& input) {
    AnsiString fast = input;
    AnsiString reference = input;
    cvscan::Convert(cvscan::TableSetOf(d), fast.data(), fast.size(), true);
    cvscan::ConvertReference(cvscan::TableSetOf(d), reference.data(), reference.size(), true);
    if (fast != reference) {
        std::size_t at = 0;
        while (fast[at] == reference[at]) ++at;
        std::fprintf(stderr, "cvcode_bench: %s: the fast path differs from the reference at byte %zu\n", name,
                     at);
        std::exit(1);
    }
}

// Throughput in decimal units (1 MB = 10^6 bytes) as "rate", beside the library's binary
// bytes_per_second.
void SetRate(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["rate"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kIsIterationInvariantRate,
                           benchmark::Counter::OneK::kIs1000);
}

// The bytes copied into a buffer made once, the baseline of the in-place scans below.
void Copy(benchmark::State& state, const AnsiString* input) {
    AnsiString buffer(input->size(), '\0');
    for (auto _ : state) {
        std::memcpy(buffer.data(), input->data(), input->size());
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    SetRate(state, input->size());
}

// Copy, then convert in place.
void Scan(benchmark::State& state, const AnsiString* input, Direction d, bool fast) {
    AnsiString buffer(input->size(), '\0');
    for (auto _ : state) {
        std::memcpy(buffer.data(), input->data(), input->size());
        if (fast)
            cvscan::Convert(cvscan::TableSetOf(d), buffer.data(), buffer.size(), true);
        else
            cvscan::ConvertReference(cvscan::TableSetOf(d), buffer.data(), buffer.size(), true);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    SetRate(state, input->size());
}

// The component's call as a caller sees it: a new string for every call.
void CopyString(benchmark::State& state, const AnsiString* input) {
    for (auto _ : state) {
        AnsiString copy = *input;
        benchmark::DoNotOptimize(copy.data());
    }
    SetRate(state, input->size());
}

void Component(benchmark::State& state, const AnsiString* input, Direction d) {
    TCvCode cv(nullptr);
    for (auto _ : state) {
        AnsiString out = d == Direction::GBtoBIG5 ? cv.GBtoBIG5(*input) : cv.BIG5toGB(*input);
        benchmark::DoNotOptimize(out.data());
    }
    SetRate(state, input->size());
}

// The same over the corpus in calls of 1 MiB, whose strings the allocator reuses: the
// cost of a call without the fresh pages that one string of 64 MiB needs.
constexpr std::size_t kPiece = 1u << 20;

void CopyStringPieces(benchmark::State& state, const AnsiString* input) {
    for (auto _ : state) {
        for (std::size_t at = 0; at < input->size(); at += kPiece) {
            AnsiString copy = input->substr(at, kPiece);
            benchmark::DoNotOptimize(copy.data());
        }
    }
    SetRate(state, input->size());
}

void ComponentPieces(benchmark::State& state, const AnsiString* input, Direction d) {
    TCvCode cv(nullptr);
    for (auto _ : state) {
        for (std::size_t at = 0; at < input->size(); at += kPiece) {
            AnsiString out = d == Direction::GBtoBIG5 ? cv.GBtoBIG5(input->substr(at, kPiece))
                                                      : cv.BIG5toGB(input->substr(at, kPiece));
            benchmark::DoNotOptimize(out.data());
        }
    }
    SetRate(state, input->size());
}

void Register(const std::string& corpus, const AnsiString* input, Direction d) {
    const std::string op = d == Direction::GBtoBIG5 ? "GBtoBIG5" : "BIG5toGB";
    benchmark::RegisterBenchmark(("copy/" + corpus).c_str(), Copy, input);
    benchmark::RegisterBenchmark((op + "_reference/" + corpus).c_str(), Scan, input, d, false);
    benchmark::RegisterBenchmark((op + "_fast/" + corpus).c_str(), Scan, input, d, true);
    benchmark::RegisterBenchmark(("new_string_copy/" + corpus).c_str(), CopyString, input);
    benchmark::RegisterBenchmark(("TCvCode::" + op + "/" + corpus).c_str(), Component, input, d);
    benchmark::RegisterBenchmark(("new_string_copy_1MiB_calls/" + corpus).c_str(), CopyStringPieces, input);
    benchmark::RegisterBenchmark(("TCvCode::" + op + "_1MiB_calls/" + corpus).c_str(), ComponentPieces, input,
                                 d);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-corpus") == 0) {
        const AnsiString text = MixedGBText(kCorpusSize);
        std::ofstream out(argv[2], std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "cvcode_bench: %s: cannot write the corpus\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (std::strcmp(CVCODE_BUILD_TYPE, "Release") != 0)
        std::fprintf(stderr, "cvcode_bench: WARNING: built as '%s', not Release: the figures mean little\n",
                     CVCODE_BUILD_TYPE);

    const Corpora& c = TheCorpora();
    CheckFastPathAgainstReference("mixed GB2312 text", Direction::GBtoBIG5, c.gb);
    CheckFastPathAgainstReference("mixed Big5 text", Direction::BIG5toGB, c.big5);
    CheckFastPathAgainstReference("ASCII text, GBtoBIG5", Direction::GBtoBIG5, c.ascii);
    CheckFastPathAgainstReference("ASCII text, BIG5toGB", Direction::BIG5toGB, c.ascii);

    Register("mixed_gb2312", &c.gb, Direction::GBtoBIG5);
    Register("mixed_big5", &c.big5, Direction::BIG5toGB);
    Register("ascii", &c.ascii, Direction::GBtoBIG5);
    Register("ascii", &c.ascii, Direction::BIG5toGB);

    benchmark::AddCustomContext("build type", CVCODE_BUILD_TYPE);
    benchmark::AddCustomContext("input size", std::to_string(kCorpusSize) + " bytes per corpus");
    benchmark::AddCustomContext("fast path equals reference", "yes, checked on every corpus");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
