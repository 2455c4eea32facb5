// libFuzzer target: the phrase converters of both directions, whole against their plain
// twin (the portable steps alone), the first pass of every path of the processor, the
// reference that splits every run, and against themselves in two pieces, converting and
// counting, keeping the length. The first input byte chooses the direction and where the
// text is cut; any difference prints the direction, the input and both results in hex, and
// aborts.
#include "CvcodeScan.h"
#include "PhraseConverter.h"
#include "HexBytes.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::HexBytes;

void Fail(const char* what, cvscan::Direction d, const std::string& in, const std::string& expected,
          const std::string& actual) {
    std::fprintf(stderr, "phrase_fuzz: %s (%s)\ninput:%s\nexpected:%s\nactual:%s\n", what,
                 d == cvscan::Direction::GBtoBIG5 ? "gb2big5" : "big52gb", HexBytes(in).c_str(),
                 expected.c_str(), actual.c_str());
    std::abort();
}

std::string Counts(const cvconvert::Tally& t) {
    return " converted " + std::to_string(t.converted) + ", blank " + std::to_string(t.blank) + ", passed " +
           std::to_string(t.passed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto d = (data[0] & 1) ? cvscan::Direction::BIG5toGB : cvscan::Direction::GBtoBIG5;
    const std::string in(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t cut = in.empty() ? 0 : (data[0] >> 1) % (in.size() + 1);
    static auto fast = std::array{cvconvert::MakePhraseConverter(cvscan::Direction::GBtoBIG5),
                                  cvconvert::MakePhraseConverter(cvscan::Direction::BIG5toGB)};
    static auto twin = std::array{cvconvert::plain::MakePhraseConverter(cvscan::Direction::GBtoBIG5),
                                  cvconvert::plain::MakePhraseConverter(cvscan::Direction::BIG5toGB)};
    static auto reference = std::array{cvconvert::MakeReferencePhraseConverter(cvscan::Direction::GBtoBIG5),
                                       cvconvert::MakeReferencePhraseConverter(cvscan::Direction::BIG5toGB)};
    cvconvert::Converter& a = *fast[d == cvscan::Direction::BIG5toGB];
    cvconvert::Converter& b = *twin[d == cvscan::Direction::BIG5toGB];

    std::string whole = in, plain = in;
    cvconvert::Findings found(3), plainFound(3);
    if (a.Convert(whole.data(), whole.size(), true, &found) != in.size())
        Fail("not all converted", d, in, "", "");
    b.Convert(plain.data(), plain.size(), true, &plainFound);
    if (whole != plain)
        Fail("the fast steps differ from the plain twin", d, in, HexBytes(plain), HexBytes(whole));
    if (!(found.tally() == plainFound.tally()))
        Fail("the counts differ from the plain twin", d, in, Counts(plainFound.tally()),
             Counts(found.tally()));
    std::string quick = in;
    a.Convert(quick.data(), quick.size(), true, nullptr);
    if (quick != whole) Fail("counting changed the bytes", d, in, HexBytes(whole), HexBytes(quick));
    // Without counting, by every path's first pass, and by the reference that splits every run.
    static const auto paths = [] {
        std::array<std::vector<std::pair<cvscan::ScanPath, std::unique_ptr<cvconvert::Converter>>>, 2> made;
        for (cvscan::ScanPath path : cvscan::RunnablePaths())
            for (auto direction : {cvscan::Direction::GBtoBIG5, cvscan::Direction::BIG5toGB})
                made[direction == cvscan::Direction::BIG5toGB].emplace_back(
                    path, cvconvert::MakePhraseConverter(direction, path));
        return made;
    }();
    for (const auto& [path, converter] : paths[d == cvscan::Direction::BIG5toGB]) {
        std::string byPath = in;
        converter->Convert(byPath.data(), byPath.size(), true, nullptr);
        if (byPath != whole) Fail(cvscan::PathName(path), d, in, HexBytes(whole), HexBytes(byPath));
    }
    std::string everyRun = in;
    reference[d == cvscan::Direction::BIG5toGB]->Convert(everyRun.data(), everyRun.size(), true, nullptr);
    if (everyRun != whole) Fail("the reference differs", d, in, HexBytes(everyRun), HexBytes(whole));

    // In two pieces, the bytes kept back carried into the second.
    std::string first = in.substr(0, cut);
    const std::size_t done = a.Convert(first.data(), first.size(), false, nullptr);
    if (first.size() - done > a.MaxCarry()) Fail("kept back more than MaxCarry", d, in, "", "");
    std::string rest = in.substr(done);
    a.Convert(rest.data(), rest.size(), true, nullptr);
    const std::string pieces = first.substr(0, done) + rest;
    if (pieces != whole) Fail("two pieces differ from the whole", d, in, HexBytes(whole), HexBytes(pieces));
    return 0;
}
