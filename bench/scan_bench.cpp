// Throughput of the scan on one core, per input and code set read (the tables' GB2312 and
// Big5, as the window converts, and code pages 936 and 950, as cvconv does): the reference scan, every
// path of Convert that this processor runs, Convert as the program calls it (the path chosen
// at run time), the same counting what it meets (ConvertCounting, as for cvconv's table
// summary) beside the reference scan counting it step by step, and glibc's iconv(3) on the
// same buffer, beside a plain copy. Our scans
// convert in place, so each pass copies the input piece by piece (128 KiB, the size cvconv
// reads) into a work buffer and converts it there, the copy included in the time, as read(2)
// is in cvconv; iconv converts the whole input in one call into a buffer of its own.
// Before timing, every path's output is compared with the reference scan's. --code-set limits
// the run to the code sets named, --input to the inputs whose name begins with one given;
// --cpu-time times by the thread's processor time instead of the wall clock.
//
// Inputs: the text of the zh_CN message catalogues (bench/catalog_corpus.py, or the GB2312
// file given with --catalogues FILE) and its Big5 conversion, generated prose, 80% pairs in
// short runs between ASCII runs of 1..8 bytes, hanzi only, ASCII only, random bytes; for
// code page 936 also the prose and the catalogues with 1% of their hanzi GBK characters
// outside GB2312.
#include "Corpus.h"
#include "CvcodeScan.h"
#include "Findings.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifndef CVCODE_BUILD_TYPE
#define CVCODE_BUILD_TYPE "unknown"
#endif
#ifndef CVCODE_CATALOG_SCRIPT
#define CVCODE_CATALOG_SCRIPT "bench/catalog_corpus.py"
#endif

namespace {

using cvscan::CodeSet;
using cvscan::Direction;

constexpr std::size_t kSyntheticSize = 8u << 20;
constexpr std::size_t kPiece = 128u << 10;
constexpr int kSamples = 7;
constexpr double kSampleSeconds = 0.15;

struct Input {
    std::string name;
    CodeSet set;
    AnsiString bytes;
};

AnsiString Converted(CodeSet set, AnsiString s) {
    cvscan::ConvertReference(set, s.data(), s.size(), true);
    return s;
}

// GB2312 text with a share of its hanzi replaced by GBK characters outside GB2312 (lead
// 81..A0, any trail of code page 936), at random.
AnsiString WithGBK(AnsiString text, double share) {
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    auto next = [&state] {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        return state;
    };
    for (std::size_t i = 0; i + 1 < text.size();) {
        const auto lead = static_cast<std::uint8_t>(text[i]), trail = static_cast<std::uint8_t>(text[i + 1]);
        if (!cvscan::IsGBPair(lead, trail)) {
            ++i;
            continue;
        }
        if (lead >= 0xB0 && static_cast<double>(next() % 1000000) < share * 1e6) {
            text[i] = static_cast<char>(0x81 + next() % 32);
            const int t = 0x40 + static_cast<int>(next() % 190);
            text[i + 1] = static_cast<char>(t < 0x7F ? t : t + 1);
        }
        i += 2;
    }
    return text;
}

// The GB2312 text of the catalogues: the file named, else what the script writes; empty
// when neither gives any.
AnsiString CatalogueText(const char* file) {
    AnsiString text;
    std::FILE* f =
        file != nullptr ? std::fopen(file, "rb") : popen("/usr/bin/python3 " CVCODE_CATALOG_SCRIPT, "r");
    if (f == nullptr) return text;
    char buffer[1 << 16];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, got);
    const bool ok = file != nullptr ? std::fclose(f) == 0 : pclose(f) == 0;
    if (!ok) text.clear();
    return text;
}

// One pass over the input: the pieces copied into `work` and converted there by `scan`.
using Scan = std::function<void(char*, std::size_t)>;

void Pass(const AnsiString& input, char* work, const Scan& scan) {
    for (std::size_t at = 0; at < input.size(); at += kPiece) {
        const std::size_t n = std::min(kPiece, input.size() - at);
        std::memcpy(work, input.data() + at, n);
        scan(work, n);
    }
}

// glibc's conversion of the whole input, dropping what it cannot convert as `iconv -c` does.
class Iconv {
public:
    explicit Iconv(CodeSet set) : cd_(iconv_open(To(set), From(set))) {}
    ~Iconv() {
        if (ok()) iconv_close(cd_);
    }
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    void Convert(const AnsiString& input, std::vector<char>& out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        char* to = out.data();
        std::size_t outLeft = out.size();
        while (inLeft > 0) {
            const char* before = in;
            if (iconv(cd_, &in, &inLeft, &to, &outLeft) != static_cast<std::size_t>(-1)) break;
            if (errno == EINVAL) break;  // an incomplete character at the end
            if (errno == E2BIG) {
                to = out.data();
                outLeft = out.size();
            } else if (in == before) {  // EILSEQ with nothing done: step over the byte
                ++in;
                --inLeft;
            }
        }
    }

private:
    static const char* From(CodeSet set) {
        switch (set) {
            case CodeSet::GB2312:
                return "GB2312";
            case CodeSet::Big5:
                return "BIG5";
            case CodeSet::CP936:
                return "CP936";
            case CodeSet::CP950:
                return "CP950";
        }
        return "";
    }
    static const char* To(CodeSet set) {
        if (set == CodeSet::GB2312) return "BIG5//IGNORE";
        if (set == CodeSet::CP936) return "CP950//IGNORE";
        return "GB2312//IGNORE";
    }

    iconv_t cd_;
};

struct Figure {
    double median = 0, low = 0, high = 0;  // MB/s
};

// Seconds of the clock that times the samples: the wall clock, or with --cpu-time this
// thread's processor time, which leaves out the time that other work on a shared machine
// takes the core away.
bool cpuTime = false;
double Now() {
    if (!cpuTime)
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs `pass` for about kSampleSeconds per sample, kSamples times.
Figure Measure(std::size_t bytes, const std::function<void()>& pass) {
    pass();  // warm the caches and the tables
    std::vector<double> rates;
    for (int sample = 0; sample < kSamples; ++sample) {
        const double start = Now();
        std::size_t passes = 0;
        double seconds = 0;
        do {
            pass();
            ++passes;
            seconds = Now() - start;
        } while (seconds < kSampleSeconds);
        rates.push_back(static_cast<double>(bytes) * static_cast<double>(passes) / seconds / 1e6);
    }
    std::sort(rates.begin(), rates.end());
    return {rates[rates.size() / 2], rates.front(), rates.back()};
}

std::string Cell(const Figure& f) {
    char text[48];
    std::snprintf(text, sizeof text, "%6.0f (%.0f-%.0f)", f.median, f.low, f.high);
    return text;
}

// Stops the run when a path gives other bytes than the reference scan.
void CheckAgainstReference(const Input& input, const AnsiString& reference, const char* what,
                           const Scan& scan) {
    AnsiString out = input.bytes;
    scan(out.data(), out.size());
    if (out == reference) return;
    std::size_t at = 0;
    while (out[at] == reference[at]) ++at;
    std::fprintf(stderr, "scan_bench: %s %s: %s differs from the reference scan at byte %zu\n",
                 cvscan::CodeSetName(input.set), input.name.c_str(), what, at);
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    const char* catalogues = nullptr;
    std::vector<CodeSet> sets;
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i) {
        bool known = false;
        if (std::strcmp(argv[i], "--catalogues") == 0 && i + 1 < argc) {
            catalogues = argv[++i];
            known = true;
        } else if (std::strcmp(argv[i], "--cpu-time") == 0) {
            cpuTime = known = true;
        } else if (std::strcmp(argv[i], "--input") == 0 && i + 1 < argc) {
            only.emplace_back(argv[++i]);
            known = true;
        } else if (std::strcmp(argv[i], "--code-set") == 0 && i + 1 < argc) {
            ++i;
            for (CodeSet set : {CodeSet::GB2312, CodeSet::CP936, CodeSet::Big5, CodeSet::CP950})
                if (std::strcmp(argv[i], cvscan::CodeSetName(set)) == 0) sets.push_back(set), known = true;
        }
        if (!known) {
            std::fprintf(
                stderr,
                "Usage: scan_bench [--catalogues GB2312-FILE] [--code-set GB2312|CP936|Big5|CP950]... "
                "[--input NAME]... [--cpu-time]\n");
            return 2;
        }
    }
    if (sets.empty()) sets = {CodeSet::GB2312, CodeSet::CP936, CodeSet::Big5, CodeSet::CP950};
    if (std::strcmp(CVCODE_BUILD_TYPE, "Release") != 0)
        std::fprintf(stderr, "scan_bench: WARNING: built as '%s', not Release: the figures mean little\n",
                     CVCODE_BUILD_TYPE);

    std::vector<Input> inputs;
    const AnsiString catalogueText = CatalogueText(catalogues);
    if (catalogueText.empty())
        std::fprintf(stderr, "scan_bench: no catalogue text (%s): its rows are left out\n",
                     catalogues != nullptr ? catalogues : CVCODE_CATALOG_SCRIPT);
    const struct {
        const char* name;
        AnsiString gb;
    } texts[] = {{"catalogues", catalogueText},
                 {"mixed prose", MixedGBText(kSyntheticSize)},
                 {"80% pairs, short runs", ShortRunGBText(kSyntheticSize, 0.8)},
                 {"hanzi only", HanziGBText(kSyntheticSize)}};
    for (CodeSet set : sets) {
        const bool gb = cvscan::DirectionOf(set) == Direction::GBtoBIG5;
        for (const auto& text : texts) {
            if (text.gb.empty()) continue;
            inputs.push_back({text.name, set, gb ? text.gb : Converted(CodeSet::GB2312, text.gb)});
            if (set == CodeSet::CP936 && text.name != std::string("hanzi only") &&
                text.name != std::string("80% pairs, short runs"))
                inputs.push_back({std::string(text.name) + ", 1% GBK", set, WithGBK(text.gb, 0.01)});
        }
        inputs.push_back({"ASCII only", set, AsciiText(kSyntheticSize)});
        inputs.push_back({"random bytes", set, RandomBytes(kSyntheticSize)});
    }
    if (!only.empty())
        std::erase_if(inputs, [&only](const Input& input) {
            return std::none_of(only.begin(), only.end(),
                                [&input](const std::string& name) { return input.name.starts_with(name); });
        });

    const std::vector<cvscan::ScanPath> paths = cvscan::RunnablePaths();
    std::printf("scan_bench: build type %s; synthetic inputs of %zu bytes; pieces of %zu bytes\n",
                CVCODE_BUILD_TYPE, kSyntheticSize, kPiece);
    std::printf("paths this processor runs:");
    for (cvscan::ScanPath p : paths) std::printf(" %s", cvscan::PathName(p));
    std::printf("; Convert takes %s\n", cvscan::PathName(cvscan::ChosenPath()));
    std::printf(
        "MB/s (10^6 bytes/s) of %s, median of %d samples (lowest-highest); every path checked against "
        "the reference first\n\n",
        cpuTime ? "processor time" : "wall time", kSamples);

    std::printf("%-9s %-26s %9s %-20s", "code set", "input", "bytes", "reference");
    for (cvscan::ScanPath p : paths) std::printf(" %-20s", cvscan::PathName(p));
    std::printf(" %-20s %-20s %-20s %-20s %-20s\n", "Convert", "counting", "reference counting", "iconv(3)",
                "copy");

    const auto work = std::make_unique<char[]>(kPiece);
    std::vector<char> iconvOut;
    for (const Input& input : inputs) {
        const CodeSet d = input.set;
        const AnsiString reference = Converted(d, input.bytes);
        std::vector<std::pair<std::string, Scan>> scans;
        scans.emplace_back("reference",
                           [d](char* s, std::size_t n) { cvscan::ConvertReference(d, s, n, true); });
        for (cvscan::ScanPath p : paths)
            scans.emplace_back(cvscan::PathName(p),
                               [d, p](char* s, std::size_t n) { cvscan::ConvertWith(p, d, s, n, true); });
        scans.emplace_back("Convert", [d](char* s, std::size_t n) { cvscan::Convert(d, s, n, true); });
        scans.emplace_back("counting", [d](char* s, std::size_t n) {
            cvconvert::Tally tally;
            cvscan::ConvertCounting(d, s, n, true, tally);
        });
        scans.emplace_back("reference counting", [d](char* s, std::size_t n) {
            cvconvert::Findings findings(0);
            cvscan::ConvertReference(d, s, n, true, &findings);
        });
        for (const auto& [what, scan] : scans) CheckAgainstReference(input, reference, what.c_str(), scan);

        std::printf("%-9s %-26s %9zu", cvscan::CodeSetName(d), input.name.c_str(), input.bytes.size());
        std::fflush(stdout);
        for (const auto& [what, scan] : scans) {
            std::printf(
                " %-20s",
                Cell(Measure(input.bytes.size(), [&] { Pass(input.bytes, work.get(), scan); })).c_str());
            std::fflush(stdout);
        }
        Iconv glibc(d);
        iconvOut.resize(2 * input.bytes.size() + 16);
        if (glibc.ok())
            std::printf(
                " %-20s",
                Cell(Measure(input.bytes.size(), [&] { glibc.Convert(input.bytes, iconvOut); })).c_str());
        else
            std::printf(" %-20s", "(no iconv)");
        std::printf(" %-20s\n", Cell(Measure(input.bytes.size(), [&] {
                                    Pass(input.bytes, work.get(), [](char*, std::size_t) {});
                                })).c_str());
    }
    return 0;
}
