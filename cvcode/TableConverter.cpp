#include "Converter.h"

namespace cvconvert {
namespace {

class TableConverter final : public Converter {
public:
    explicit TableConverter(cvscan::Direction direction) : direction_(direction) {}

    // Without findings, the fast scan; with findings that keep places, the reference scan,
    // step by step; with findings that want only the counts, the fast scan counting.
    std::size_t Convert(char* data, std::size_t n, bool final, Findings* findings) override {
        if (findings == nullptr) return cvscan::Convert(direction_, data, n, final);
        if (findings->KeepsPlaces()) return cvscan::ConvertReference(direction_, data, n, final, findings);
        Tally counted;
        const std::size_t done = cvscan::ConvertCounting(direction_, data, n, final, counted);
        findings->AddCounts(counted);
        return done;
    }

    std::size_t MaxCarry() const override { return 1; }

    bool CutsAfter(std::uint8_t b) const override { return cvscan::IsResyncByte(direction_, b); }

    std::unique_ptr<Converter> Clone() const override { return std::make_unique<TableConverter>(direction_); }

private:
    cvscan::Direction direction_;
};

}  // namespace

std::unique_ptr<Converter> MakeTableConverter(cvscan::Direction direction) {
    return std::make_unique<TableConverter>(direction);
}

}  // namespace cvconvert
