// libFuzzer target: the transcoder of every variant, mode and pair of code sets, chosen by
// the first two input bytes, on the rest as text. Converted at once, with and without
// counting, in pieces of random sizes (the third byte seeds them) with their carry, and in
// two parts cut where CutsAfter allows, by the transcoder and by its clone: the same bytes
// and counts every time, every finding inside the input with the input's bytes. Each
// output buffer is exactly OutputBound bytes, on the heap, so that the sanitizer sees a
// store past it, and each piece is copied to a buffer of its own size, for a read past it. Any difference
// prints what differed, the conversion and the input in hex, and aborts.
#include "Transcoder.h"
#include "Hex.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using cvconvert::Findings;
using cvconvert::TextCode;
using cvconvert::Transcoder;
using cvconvert::Variant;

constexpr std::array kCodes{TextCode::Utf8, TextCode::Gb2312, TextCode::Gbk, TextCode::Big5, TextCode::Cp950};
constexpr const char* kCodeNames[] = {"utf-8", "gb2312", "gbk", "big5", "cp950"};

struct Conversion {
    Variant variant;
    bool byCharacters;
    TextCode from, to;
};

using testsupport::Hex;

[[noreturn]] void Fail(const char* what, const Conversion& c, const std::string& in) {
    std::fprintf(stderr, "transcode_fuzz: %s (%s%s, %s to %s)\ninput:%s\n", what,
                 c.variant == Variant::S2T ? "s2t" : "t2s", c.byCharacters ? " --chars" : "",
                 kCodeNames[static_cast<int>(c.from)], kCodeNames[static_cast<int>(c.to)], Hex(in).c_str());
    std::abort();
}

struct Result {
    std::string out;
    Findings findings{1000};
};

// Converts `in` in pieces of the given sizes (their sum is in.size(); the last is final),
// each piece after the carry of the one before, into a buffer of exactly OutputBound bytes.
void ConvertPieces(Transcoder& t, const std::string& in, const std::vector<std::size_t>& sizes,
                   Result& result, bool count, const Conversion& c) {
    std::string carry;
    std::size_t at = 0;
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        const bool final = k + 1 == sizes.size();
        const std::string buffer = carry + in.substr(at, sizes[k]);
        at += sizes[k];
        const auto piece = std::make_unique<char[]>(buffer.size() + (buffer.empty() ? 1 : 0));
        std::copy(buffer.begin(), buffer.end(), piece.get());
        const std::size_t bound = t.OutputBound(buffer.size());
        const auto out = std::make_unique<char[]>(bound == 0 ? 1 : bound);
        const auto done =
            t.Convert(piece.get(), buffer.size(), final, out.get(), count ? &result.findings : nullptr);
        if (done.read > buffer.size() || done.written > bound)
            Fail("done beyond the piece or the bound", c, in);
        if (final && done.read != buffer.size()) Fail("a final piece not done whole", c, in);
        if (buffer.size() - done.read > t.MaxCarry()) Fail("more kept back than MaxCarry", c, in);
        result.out.append(out.get(), done.written);
        carry = buffer.substr(done.read);
        result.findings.base += done.read;
    }
}

bool SameFindings(const Findings& a, const Findings& b) {
    if (!(a.tally() == b.tally())) return false;
    for (auto kind : {cvconvert::Finding::Kind::Blank, cvconvert::Finding::Kind::Passed}) {
        const auto &x = a.First(kind), &y = b.First(kind);
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (x[i].offset != y[i].offset || x[i].length != y[i].length ||
                std::string(reinterpret_cast<const char*>(x[i].bytes), 4) !=
                    std::string(reinterpret_cast<const char*>(y[i].bytes), 4))
                return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const Conversion c{data[0] & 1 ? Variant::T2S : Variant::S2T, (data[0] & 2) != 0,
                       kCodes[(data[0] >> 2) % 5], kCodes[data[1] % 5]};
    const std::string in(reinterpret_cast<const char*>(data + 3), size - 3);
    static std::array<std::unique_ptr<Transcoder>, 2 * 2 * 5 * 5> made;
    auto& slot =
        made[((static_cast<int>(c.variant) * 2 + c.byCharacters) * 5 + static_cast<int>(c.from)) * 5 +
             static_cast<int>(c.to)];
    if (!slot) slot = cvconvert::MakeTranscoder(c.variant, c.byCharacters, c.from, c.to);
    Transcoder& t = *slot;

    Result whole, quiet;
    ConvertPieces(t, in, {in.size()}, whole, true, c);
    ConvertPieces(t, in, {in.size()}, quiet, false, c);
    if (quiet.out != whole.out) Fail("counting changed the bytes", c, in);
    const cvconvert::Tally& tally = whole.findings.tally();
    if (tally.converted + tally.blank + tally.passed > in.size())
        Fail("more findings than input bytes", c, in);
    for (auto kind : {cvconvert::Finding::Kind::Blank, cvconvert::Finding::Kind::Passed})
        for (const cvconvert::Finding& f : whole.findings.First(kind)) {
            if (f.length == 0 || f.length > 4 || f.offset + f.length > in.size())
                Fail("a finding outside the input", c, in);
            // A passed byte of a code page holds the byte after it too.
            const bool withNext =
                kind == cvconvert::Finding::Kind::Passed && f.length == 1 && c.from != TextCode::Utf8;
            if (in.compare(f.offset, f.length, reinterpret_cast<const char*>(f.bytes), f.length) != 0 ||
                (withNext &&
                 f.bytes[1] != (f.offset + 1 < in.size() ? static_cast<std::uint8_t>(in[f.offset + 1]) : 0)))
                Fail("a finding's bytes are not the input's", c, in);
        }

    std::mt19937 random(data[2]);
    std::vector<std::size_t> sizes;
    for (std::size_t left = in.size(); left > 0;) {
        const std::size_t piece = std::min<std::size_t>(left, random() % 48);
        sizes.push_back(piece);
        left -= piece;
    }
    sizes.push_back(0);
    Result pieces;
    ConvertPieces(t, in, sizes, pieces, true, c);
    if (pieces.out != whole.out) Fail("pieces give other bytes than the whole", c, in);
    if (!SameFindings(pieces.findings, whole.findings))
        Fail("pieces give other findings than the whole", c, in);

    // Two parts, each a whole text, cut after the last byte before a random place where the
    // transcoder allows a cut; converted by a clone.
    const auto clone = t.Clone();
    std::size_t cut = in.empty() ? 0 : random() % (in.size() + 1);
    while (cut > 0 && !t.CutsAfter(static_cast<std::uint8_t>(in[cut - 1]))) --cut;
    Result first, second;
    ConvertPieces(*clone, in.substr(0, cut), {cut}, first, true, c);
    ConvertPieces(*clone, in.substr(cut), {in.size() - cut}, second, true, c);
    if (first.out + second.out != whole.out) Fail("parts cut where CutsAfter allows give other bytes", c, in);
    cvconvert::Tally joined = first.findings.tally();
    joined += second.findings.tally();
    if (!(joined == tally)) Fail("parts cut where CutsAfter allows give other counts", c, in);
    return 0;
}
