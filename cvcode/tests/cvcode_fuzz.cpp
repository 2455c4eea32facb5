// libFuzzer target: every path of the scan that the processor runs against the reference
// scan, whole and in two pieces, converting and counting, and on the input repeated past 8
// KiB. The first input byte chooses the code set (GB2312, Big5, code page 936 or 950) and
// where the string is cut; any difference prints the path, the input and both results (bytes
// in hex, or the counts) and aborts.
#include "CvcodeScan.h"
#include "Findings.h"
#include "HexBytes.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using testsupport::HexBytes;

std::string Counts(const cvconvert::Tally& t) {
    return " converted " + std::to_string(t.converted) + ", blank " + std::to_string(t.blank) + ", passed " +
           std::to_string(t.passed);
}

// `expected` and `actual`: the two results, bytes in Hex or Counts.
void Fail(cvscan::CodeSet set, cvscan::ScanPath path, const char* what, const std::string& in,
          const std::string& expected, const std::string& actual) {
    std::fprintf(stderr, "cvcode_fuzz: %s of %s by the %s path differs from the reference scan\n", what,
                 cvscan::CodeSetName(set), cvscan::PathName(path));
    std::fprintf(stderr, "input:%s\nreference:%s\nactual:%s\n", HexBytes(in).c_str(), expected.c_str(),
                 actual.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    constexpr cvscan::CodeSet kSets[] = {cvscan::CodeSet::GB2312, cvscan::CodeSet::Big5,
                                         cvscan::CodeSet::CP936, cvscan::CodeSet::CP950};
    const cvscan::CodeSet d = kSets[data[0] & 3];
    const std::string in(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t cut = in.empty() ? 0 : (data[0] >> 2) % (in.size() + 1);

    std::string expected = in;
    cvconvert::Findings findings(0);
    cvscan::ConvertReference(d, expected.data(), expected.size(), true, &findings);
    static const std::vector<cvscan::ScanPath> paths = cvscan::RunnablePaths();
    for (cvscan::ScanPath path : paths) {
        std::string whole = in;
        if (cvscan::ConvertWith(path, d, whole.data(), whole.size(), true) != in.size() || whole != expected)
            Fail(d, path, "the conversion", in, HexBytes(expected), HexBytes(whole));

        // In two pieces, carrying a left-over byte from the first into the second.
        std::string first = in.substr(0, cut);
        const std::size_t done = cvscan::ConvertWith(path, d, first.data(), first.size(), false);
        std::string second = first.substr(done) + in.substr(cut);
        cvscan::ConvertWith(path, d, second.data(), second.size(), true);
        const std::string pieces = first.substr(0, done) + second;
        if (pieces != expected)
            Fail(d, path, "the conversion in two pieces", in, HexBytes(expected), HexBytes(pieces));

        // Counting: the same bytes and the reference scan's counts, whole and in two pieces.
        std::string counted = in;
        cvconvert::Tally tally;
        if (cvscan::ConvertWith(path, d, counted.data(), counted.size(), true, tally) != in.size() ||
            counted != expected)
            Fail(d, path, "the conversion counting", in, HexBytes(expected), HexBytes(counted));
        if (tally != findings.tally())
            Fail(d, path, "the count", in, Counts(findings.tally()), Counts(tally));
        first = in.substr(0, cut);
        tally = {};
        const std::size_t counts = cvscan::ConvertWith(path, d, first.data(), first.size(), false, tally);
        second = first.substr(counts) + in.substr(cut);
        cvscan::ConvertWith(path, d, second.data(), second.size(), true, tally);
        counted = first.substr(0, counts) + second;
        if (counted != expected)
            Fail(d, path, "the conversion counting in two pieces", in, HexBytes(expected), HexBytes(counted));
        if (tally != findings.tally())
            Fail(d, path, "the count in two pieces", in, Counts(findings.tally()), Counts(tally));
    }

    // The input repeated past 8 KiB and a window, so that it crosses the 4 KiB chunks of
    // windows in which a path may convert (each in the way that the one before suggests),
    // whatever length the fuzzer has reached.
    if (in.empty()) return 0;
    std::string repeated;
    while (repeated.size() < 2 * 4096 + 65) repeated += in;
    std::string expectedRepeated = repeated;
    cvconvert::Findings repeatedFindings(0);
    cvscan::ConvertReference(d, expectedRepeated.data(), expectedRepeated.size(), true, &repeatedFindings);
    for (cvscan::ScanPath path : paths) {
        std::string counted = repeated;
        cvconvert::Tally tally;
        cvscan::ConvertWith(path, d, counted.data(), counted.size(), true, tally);
        if (counted != expectedRepeated)
            Fail(d, path, "the conversion counting, repeated,", repeated, HexBytes(expectedRepeated),
                 HexBytes(counted));
        if (tally != repeatedFindings.tally())
            Fail(d, path, "the count, repeated,", repeated, Counts(repeatedFindings.tally()), Counts(tally));
    }
    return 0;
}
