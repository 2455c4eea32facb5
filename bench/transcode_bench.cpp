// Throughput on one core of s2t and t2s in UTF-8 (by words and --chars), beside the
// word-aware converter (gb2big5 --phrases, big52gb --phrases) on the same text in GB2312,
// from a UTF-8 file repeated to about SIZE bytes (bench/transcode_bench.sh gives the
// catalogues' text and times OpenCC on it too).
//   transcode_bench [--size BYTES] [--runs N] FILE
// Each converts the whole text in one call, N times (default 7). Prints the best and the
// median rate in MB/s (10^6 bytes of input a second) and the best by the thread's processor
// time, which a busy machine disturbs less.
#include "PhraseConverter.h"
#include "Transcoder.h"

#include <iconv.h>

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
#include <vector>

namespace {

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void Time(const char* name, std::size_t bytes, int runs, const std::function<void()>& run) {
    std::vector<double> seconds, cpu;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const double startCpu = ThreadSeconds();
        run();
        cpu.push_back(ThreadSeconds() - startCpu);
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    std::sort(cpu.begin(), cpu.end());
    const double mb = static_cast<double>(bytes) / 1e6;
    std::printf("%-34s best %8.1f MB/s   median %8.1f MB/s   (processor time: best %8.1f MB/s)\n", name,
                mb / seconds.front(), mb / seconds[seconds.size() / 2], mb / cpu.front());
}

void TimeTranscoder(const char* name, cvconvert::Variant variant, bool chars, const std::string& text,
                    int runs) {
    auto t = cvconvert::MakeTranscoder(variant, chars, cvconvert::TextCode::Utf8, cvconvert::TextCode::Utf8);
    std::string out(t->OutputBound(text.size()), '\0');
    Time(name, text.size(), runs, [&] { t->Convert(text.data(), text.size(), true, out.data(), nullptr); });
}

// The text in code page `code`, where it holds every character; empty where not.
std::string Encoded(const std::string& utf8, const char* code) {
    iconv_t cd = iconv_open(code, "UTF-8");
    std::string out(utf8.size() + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    char* o = out.data();
    std::size_t inLeft = utf8.size(), outLeft = out.size();
    const bool ok = cd != reinterpret_cast<iconv_t>(-1) &&
                    iconv(cd, &in, &inLeft, &o, &outLeft) != static_cast<std::size_t>(-1);
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    out.resize(out.size() - outLeft);
    return ok ? out : std::string();
}

void TimePhrases(const char* name, cvscan::Direction direction, const std::string& text, int runs) {
    if (text.empty()) {
        std::printf("%-34s (the text is not all in its code set)\n", name);
        return;
    }
    auto converter = cvconvert::MakePhraseConverter(direction);
    std::string buffer;
    Time(name, text.size(), runs, [&] {
        buffer = text;
        converter->Convert(buffer.data(), buffer.size(), true, nullptr);
    });
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t size = 64u << 20;
    int runs = 7;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc)
            size = std::strtoull(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else
            file = argv[i];
    }
    if (file == nullptr) {
        std::fprintf(stderr, "usage: transcode_bench [--size BYTES] [--runs N] FILE (UTF-8 text)\n");
        return 2;
    }
    std::ifstream in(file, std::ios::binary);
    const std::string one(std::istreambuf_iterator<char>(in), {});
    if (one.empty()) {
        std::fprintf(stderr, "transcode_bench: %s: empty or unreadable\n", file);
        return 1;
    }
    std::string text;
    while (text.size() < size) text += one;
    std::printf("%zu bytes of UTF-8 (%s repeated), one core\n", text.size(), file);
    TimeTranscoder("s2t UTF-8 by words", cvconvert::Variant::S2T, false, text, runs);
    TimeTranscoder("s2t UTF-8 --chars", cvconvert::Variant::S2T, true, text, runs);
    TimeTranscoder("t2s UTF-8 by words", cvconvert::Variant::T2S, false, text, runs);
    TimeTranscoder("t2s UTF-8 --chars", cvconvert::Variant::T2S, true, text, runs);
    const std::string gb = Encoded(text, "CP936");
    TimePhrases("gb2big5 --phrases (same text, CP936)", cvscan::Direction::GBtoBIG5, gb, runs);
    return 0;
}
