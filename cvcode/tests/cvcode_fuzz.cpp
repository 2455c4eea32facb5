// libFuzzer target: every path of the scan that the processor runs against the reference
// scan, whole and in two pieces. The first input byte chooses the direction and where the
// string is cut; any difference prints the path, the input and both results in hex and aborts.
#include "CvcodeScan.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Dump(const char* what, const std::string& s) {
    std::fprintf(stderr, "%s:", what);
    for (unsigned char c : s) std::fprintf(stderr, " %02X", c);
    std::fprintf(stderr, "\n");
}

void Fail(cvscan::ScanPath path, const char* what, const std::string& in, const std::string& expected,
          const std::string& actual) {
    std::fprintf(stderr, "cvcode_fuzz: %s by the %s path differs from the reference scan\n", what,
                 cvscan::PathName(path));
    Dump("input", in);
    Dump("reference", expected);
    Dump("actual", actual);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto d = (data[0] & 1) ? cvscan::Direction::BIG5toGB : cvscan::Direction::GBtoBIG5;
    const std::string in(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t cut = in.empty() ? 0 : (data[0] >> 1) % (in.size() + 1);

    std::string expected = in;
    cvscan::ConvertReference(d, expected.data(), expected.size(), true);
    static const std::vector<cvscan::ScanPath> paths = cvscan::RunnablePaths();
    for (cvscan::ScanPath path : paths) {
        std::string whole = in;
        if (cvscan::ConvertWith(path, d, whole.data(), whole.size(), true) != in.size() || whole != expected)
            Fail(path, "the conversion", in, expected, whole);

        // In two pieces, carrying a left-over byte from the first into the second.
        std::string first = in.substr(0, cut);
        const std::size_t done = cvscan::ConvertWith(path, d, first.data(), first.size(), false);
        std::string second = first.substr(done) + in.substr(cut);
        cvscan::ConvertWith(path, d, second.data(), second.size(), true);
        const std::string pieces = first.substr(0, done) + second;
        if (pieces != expected) Fail(path, "the conversion in two pieces", in, expected, pieces);
    }
    return 0;
}
