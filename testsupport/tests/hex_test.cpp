// Bytes written as hex and read back, and hex that spells no bytes refused.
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

}  // namespace
