#include "Converter.h"

#include "CvcodeScan.h"

namespace cvconvert {
namespace {

class CharacterConverter final : public Converter {
public:
    explicit CharacterConverter(cvscan::CodeSet set) : set_(set) {}

    // Without findings, the fast scan; with findings that keep places, the reference scan,
    // step by step; with findings that want only the counts, the fast scan counting.
    std::size_t Convert(char* data, std::size_t n, bool final, Findings* findings) override {
        if (findings == nullptr) return cvscan::Convert(set_, data, n, final);
        if (findings->KeepsPlaces()) return cvscan::ConvertReference(set_, data, n, final, findings);
        Tally counted;
        const std::size_t done = cvscan::ConvertCounting(set_, data, n, final, counted);
        findings->AddCounts(counted);
        return done;
    }

    std::size_t MaxCarry() const override { return 1; }

    bool CutsAfter(std::uint8_t b) const override { return cvscan::IsResyncByte(set_, b); }

    std::unique_ptr<Converter> Clone() const override { return std::make_unique<CharacterConverter>(set_); }

private:
    cvscan::CodeSet set_;
};

}  // namespace

std::unique_ptr<Converter> MakeCharacterConverter(cvscan::CodeSet set) {
    return std::make_unique<CharacterConverter>(set);
}

}  // namespace cvconvert
