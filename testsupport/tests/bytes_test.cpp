// Bytes written as hex and read back, and hex that spells no bytes refused; text in a code
// page and back.
#include "CodePageBytes.h"
#include "Hex.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace testsupport;

namespace {

TEST(Hex, SpellsEveryByteAndReadsItBack) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(FromHex(Hex(all)), all);
    EXPECT_EQ(Hex(std::string_view("\xBC\xF2"
                                   "A\0",
                                   4)),
              "BC F2 41 00");
    EXPECT_EQ(Hex(""), "");
    EXPECT_EQ(FromHex("bcf2 41"),
              "\xBC\xF2"
              "A");
    for (const char* bad : {"B", "BC F", "BG", "B C", "0x41"})
        EXPECT_THROW(FromHex(bad), std::invalid_argument) << bad;
}

TEST(CodePageBytes, GivesTheBytesOfTheCodePageAndReadsThemBack) {
    EXPECT_EQ(Hex(InCodePage("windows-936", "简转繁 ok")), "BC F2 D7 AA B7 B1 20 6F 6B");
    EXPECT_EQ(Hex(InCodePage("windows-950", "簡轉繁")), "C2 B2 C2 E0 C1 63");
    EXPECT_EQ(Utf8Of("windows-950", "\xC2\xB2\xC2\xE0\xC1\x63"), "簡轉繁");
    EXPECT_EQ(Utf8Of("windows-936", InCodePage("windows-936", "头发")), "头发");
}

}  // namespace
