// Throughput on one core, the character tables (plain mode) beside the phrase converter, on
// the same text: a GB2312 file, or with --big5 a Big5 file converted to GB2312
// (bench/phrases_bench.py gives real text and times OpenCC on it too), repeated to about
// SIZE bytes, or generated GB2312 prose.
//   phrases_bench [--big5] [--size BYTES] [--runs N] [--only plain|phrases] [FILE]
// Each mode converts a fresh copy of the text in one call, N times (default 7); the copy
// is not timed. Prints the best and the median rate in MB/s (10^6 bytes of input a second),
// and the best by the thread's processor time, which a busy machine disturbs less; then the
// phrase converter again by each path of its first pass that the processor runs. With
// --only, the character tables or the phrase converter of the chosen path alone (to time the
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

void Time(const char* name, cvconvert::Converter& converter, const std::string& text, int runs) {
    std::string buffer;
    std::vector<double> seconds, cpu;
    for (int i = 0; i < runs; ++i) {
        buffer = text;
        const auto start = std::chrono::steady_clock::now();
        const double startCpu = ThreadSeconds();
        converter.Convert(buffer.data(), buffer.size(), true, nullptr);
        cpu.push_back(ThreadSeconds() - startCpu);
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    std::sort(cpu.begin(), cpu.end());
    const double mb = static_cast<double>(text.size()) / 1e6;
    std::printf("%-28s best %8.1f MB/s   median %8.1f MB/s   (processor time: best %8.1f MB/s)\n", name,
                mb / seconds.front(), mb / seconds[seconds.size() / 2], mb / cpu.front());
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
    if (only != "phrases") Time("plain (character tables)", *plain, text, runs);
    if (only != "plain") Time("phrases", *phrases, text, runs);
    if (!only.empty()) return 0;
    // Each path of the first pass that this processor runs, for its share.
    for (cvscan::ScanPath path : cvscan::RunnablePaths()) {
        auto byPath = cvconvert::MakePhraseConverter(direction, path);
        Time((std::string("phrases, first pass ") + cvscan::PathName(path)).c_str(), *byPath, text, runs);
    }
    return 0;
}
