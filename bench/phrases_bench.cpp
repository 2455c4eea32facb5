// Throughput on one core, the character tables (plain mode) beside the phrase converter, on
// the same text: a GB2312 file, or with --big5 a Big5 file converted to GB2312
// (bench/phrases_bench.py gives real text and times OpenCC on it too), repeated to about
// SIZE bytes, or generated GB2312 prose.
//   phrases_bench [--big5] [--size BYTES] [--runs N] [--only plain|phrases] [FILE]
// Each mode converts a fresh copy of the text in one call, N times (default 7), plain mode
// and the phrase converter in turn (each run of one disturbs the caches of the other, as
// other work does in a program); the copy is not timed. Prints the best and the median rate
// in MB/s (10^6 bytes of input a second), the best by the thread's processor time (which a
// busy machine disturbs less), and the phrase converter's time over plain mode's, run beside
// run; then the phrase converter again by each path of its first pass that the processor
// runs, run after run. With --only, plain mode or the phrase converter alone (to time the
// whole process side by side, or to profile it).
#include "Corpus.h"
#include "PhraseConverter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#ifndef CVCODE_BUILD_TYPE
#define CVCODE_BUILD_TYPE "unknown"
#endif

namespace {

std::string ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "phrases_bench: %s: cannot be read\n", path);
        std::exit(1);
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// `text` repeated to at least `size` bytes, whole copies only.
std::string Repeat(const std::string& text, std::size_t size) {
    std::string out;
    out.reserve(size + text.size());
    while (out.size() < size) out += text;
    return out;
}

// The processor time of this thread in seconds: on a busy machine, the time the thread ran,
// without the time it waited for a processor.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// One conversion of a fresh copy of `text` (the copy not timed): its wall and thread seconds.
struct Run {
    double seconds;
    double cpu;
};
// A conversion of a whole buffer in place.
using Conversion = std::function<void(char*, std::size_t)>;

Conversion Whole(cvconvert::Converter& converter) {
    return [&converter](char* data, std::size_t n) { converter.Convert(data, n, true, nullptr); };
}

Run Measure(const Conversion& convert, const std::string& text, std::string& buffer) {
    buffer = text;
    const auto start = std::chrono::steady_clock::now();
    const double startCpu = ThreadSeconds();
    convert(buffer.data(), buffer.size());
    const double cpu = ThreadSeconds() - startCpu;
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), cpu};
}

void Report(const char* name, std::vector<Run> runs, std::size_t bytes) {
    std::vector<double> seconds, cpu;
    for (const Run& run : runs) {
        seconds.push_back(run.seconds);
        cpu.push_back(run.cpu);
    }
    std::sort(seconds.begin(), seconds.end());
    std::sort(cpu.begin(), cpu.end());
    const double mb = static_cast<double>(bytes) / 1e6;
    std::printf("%-28s best %8.1f MB/s   median %8.1f MB/s   (processor time: best %8.1f MB/s)\n", name,
                mb / seconds.front(), mb / seconds[seconds.size() / 2], mb / cpu.front());
}

// Each conversion's runs taken in turn, A B A B, so that a change in the machine's speed
// falls on all alike.
std::vector<std::vector<Run>> TimeInTurn(const std::vector<Conversion>& conversions, const std::string& text,
                                         int runs) {
    std::string buffer;
    std::vector<std::vector<Run>> measured(conversions.size());
    for (int i = 0; i < runs; ++i)
        for (std::size_t c = 0; c < conversions.size(); ++c)
            measured[c].push_back(Measure(conversions[c], text, buffer));
    return measured;
}

// The phrase converter's processor time over another's, run beside run: the median and the
// range.
void ReportRatio(const char* name, const std::vector<Run>& phrases, const std::vector<Run>& other) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < phrases.size(); ++i) ratios.push_back(phrases[i].cpu / other[i].cpu);
    std::sort(ratios.begin(), ratios.end());
    std::printf("%-28s median %5.2fx   (from %.2fx to %.2fx, run beside run, by processor time)\n", name,
                ratios[ratios.size() / 2], ratios.front(), ratios.back());
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t size = 64u << 20;
    int runs = 7;
    std::string only;
    const char* file = nullptr;
    auto direction = cvscan::Direction::GBtoBIG5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--big5") == 0)
            direction = cvscan::Direction::BIG5toGB;
        else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc)
            size = std::strtoull(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only = argv[++i];
        else
            file = argv[i];
    }
    if (direction == cvscan::Direction::BIG5toGB && file == nullptr) {
        std::fprintf(stderr, "phrases_bench: --big5 needs a Big5 file\n");
        return 2;
    }
    const std::string text = file != nullptr ? Repeat(ReadFile(file), size) : MixedGBText(size);
    std::printf("build %s, %u hardware threads (one used), %zu bytes of %s, %s, word data %zu bytes\n",
                CVCODE_BUILD_TYPE, std::thread::hardware_concurrency(), text.size(),
                file != nullptr ? file : "generated prose",
                direction == cvscan::Direction::GBtoBIG5 ? "GB2312 to Big5" : "Big5 to GB2312",
                cvconvert::PhraseDataBytes(direction));
    if (std::string(CVCODE_BUILD_TYPE) != "Release") std::printf("warning: not a Release build\n");

    auto plain = cvconvert::MakeCharacterConverter(cvscan::CodePageOf(direction));
    auto phrases = cvconvert::MakePhraseConverter(direction);
    if (!only.empty()) {
        Report(only == "plain" ? "plain (character tables)" : "phrases",
               TimeInTurn({Whole(only == "plain" ? *plain : *phrases)}, text, runs)[0], text.size());
        return 0;
    }
    // Plain mode by the path it takes and, where that is a wider one, by the AVX2 path too.
    const cvscan::CodeSet set = cvscan::CodePageOf(direction);
    std::vector<Conversion> timed = {Whole(*plain), Whole(*phrases)};
    const auto paths = cvscan::RunnablePaths();
    const bool avx2 = cvscan::ChosenPath() != cvscan::ScanPath::AVX2 &&
                      std::find(paths.begin(), paths.end(), cvscan::ScanPath::AVX2) != paths.end();
    if (avx2)
        timed.push_back([set](char* data, std::size_t n) {
            cvscan::ConvertWith(cvscan::ScanPath::AVX2, set, data, n, true);
        });
    const auto measured = TimeInTurn(timed, text, runs);
    Report("plain (character tables)", measured[0], text.size());
    if (avx2) Report("plain, by the avx2 path", measured[2], text.size());
    Report("phrases", measured[1], text.size());
    ReportRatio("phrases / plain", measured[1], measured[0]);
    if (avx2) ReportRatio("phrases / plain by avx2", measured[1], measured[2]);
    // Each path of the first pass that this processor runs, for its share.
    for (cvscan::ScanPath path : cvscan::RunnablePaths()) {
        auto byPath = cvconvert::MakePhraseConverter(direction, path);
        Report((std::string("phrases, first pass ") + cvscan::PathName(path)).c_str(),
               TimeInTurn({Whole(*byPath)}, text, runs)[0], text.size());
    }
    return 0;
}
