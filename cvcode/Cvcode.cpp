/*
 * Gives TCvCode its conversions and pair tests by handing the string's bytes to the scan and to
 * the pair rules it shares.
 */
#include "Cvcode.h"

#include "CvcodeScan.h"

namespace {

// The cast keeps lead bytes positive where char is signed: 0xB0 would otherwise be -80 and fail
// every range test.
std::uint8_t Byte(const AnsiString& s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

}  // namespace

AnsiString TCvCode::GBtoBIG5(AnsiString s) const {
    cvscan::Convert(cvscan::CodeSet::GB2312, s.data(), s.size(), true);
    return s;
}

AnsiString TCvCode::BIG5toGB(AnsiString s) const {
    cvscan::Convert(cvscan::CodeSet::Big5, s.data(), s.size(), true);
    return s;
}

std::int32_t TCvCode::GBOffset(const AnsiString& s) const {
    // Bytes B0 A1 give (0xB0 - 0xA1) * 94 + 0 = 1410.
    return s.size() < 2 ? -1 : cvscan::GBPairOffset(Byte(s, 0), Byte(s, 1));
}

std::int32_t TCvCode::BIG5Offset(const AnsiString& s) const {
    return s.size() < 2 ? -1 : cvscan::BIG5PairOffset(Byte(s, 0), Byte(s, 1));
}

bool TCvCode::isGB(const AnsiString& s) const {
    return s.size() < 2 || cvscan::IsGBPair(Byte(s, 0), Byte(s, 1));
}

bool TCvCode::isBIG5(const AnsiString& s) const {
    return s.size() >= 2 && cvscan::IsBIG5Pair(Byte(s, 0), Byte(s, 1));
}

AnsiString TCvCode::WordToString(std::uint16_t w) const {
    return AnsiString{static_cast<char>(w >> 8), static_cast<char>(w & 0xFF)};
}
