// The conversion unit: TCvCode converts byte strings between GB2312 and Big5, one code
// pair at a time, by direct lookup in the constant tables GBOrder and BIG5Order.
// No operation fails or changes its argument, and a conversion's result has exactly as
// many bytes as its input. Stateless: safe to call from any thread.
#pragma once

#include "AnsiString.h"
#include "Component.h"

#include <cstdint>

// Table words: the high byte is the lead byte of the counterpart's code pair, the low
// byte its trail byte; 0x2020 marks a pair with no counterpart. Constant from load time.
inline constexpr int kGBOrderSize = 8178;     // 87 rows A1..F7 of 94 cells A1..FE
inline constexpr int kBIG5OrderSize = 14758;  // 94 rows A1..FE of 157 cells 40..7E, A1..FE
extern const std::uint16_t GBOrder[kGBOrderSize];
extern const std::uint16_t BIG5Order[kBIG5OrderSize];

class TCvCode : public TComponent {
public:
    using TComponent::TComponent;

    // `s` converted from GB2312 to Big5 (from Big5 to GB2312), scanning greedily from the
    // left: a pair that passes isGB (isBIG5) and whose offset lies in the table becomes the
    // two bytes of its table word (two spaces for 0x2020); any other byte is copied, and the
    // next byte is tried as a lead byte. The last byte's partner is the terminating zero.
    // The result has the length of `s`; a moved-in argument is converted in its own storage.
    AnsiString GBtoBIG5(AnsiString s) const;
    AnsiString BIG5toGB(AnsiString s) const;

    // The index of the code pair that begins `s` in GBOrder (BIG5Order); -1 for fewer
    // than two bytes. No range test on the lead byte: callers check 0..size-1.
    std::int32_t GBOffset(const AnsiString& s) const;
    std::int32_t BIG5Offset(const AnsiString& s) const;
    // Whether the first two bytes of `s` have the shape of a GB2312 (Big5) code pair: lead
    // 0xA1..0xF7 and trail 0xA1..0xFE (lead 0xA1 or above, trail 0x40..0x7E or 0xA1..0xFE).
    // For fewer than two bytes isGB gives true and isBIG5 false.
    bool isGB(const AnsiString& s) const;
    bool isBIG5(const AnsiString& s) const;
    // The two bytes of `w`, high byte first.
    AnsiString WordToString(std::uint16_t w) const;
};
