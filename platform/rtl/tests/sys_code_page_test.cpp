/*
 * Checks the locale mapping and the lead-byte range through functions that read no environment, so
 * the locale of the test run does not matter.
 */
#include "SysCodePage.h"

#include <gtest/gtest.h>

namespace {

// "zh_CN.UTF-8" gets 936 from its territory, since utf-8 matches no listed code set.
TEST(SysCodePage, LocaleNamesGiveTheirCodePage) {
    const struct {
        const char* locale;
        unsigned codePage;
    } cases[] = {
        {"zh_CN.GB2312", 936},
        {"zh_CN.gbk", 936},
        {"zh_CN.GB18030", 936},
        {"zh_CN.UTF-8", 936},
        {"zh_SG", 936},
        {"zh_TW.Big5", 950},
        {"zh_HK.BIG5-HKSCS", 950},
        {"zh_TW.UTF-8", 950},
        {"en_US.UTF-8", 950},
        {"C", 950},
        {"", 950},
        {"POSIX", 950},
    };
    for (const auto& c : cases) EXPECT_EQ(CodePageForLocale(c.locale), c.codePage) << c.locale;
}

// Tries both ends of 0x81..0xFE and the bytes just outside.
TEST(SysCodePage, LeadBytes) {
    EXPECT_FALSE(IsDBCSLeadByte(0x41));
    EXPECT_FALSE(IsDBCSLeadByte(0x80));
    EXPECT_TRUE(IsDBCSLeadByte(0x81));
    EXPECT_TRUE(IsDBCSLeadByte(0xFE));
    EXPECT_FALSE(IsDBCSLeadByte(0xFF));
}

}  // namespace
