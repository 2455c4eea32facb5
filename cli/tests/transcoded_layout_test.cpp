// The layout of a table written anew: cuts at a character's end, a field's value and padding,
// the new header, memo pointers.
#include "table/transcoded/TranscodedLayout.h"

#include <gtest/gtest.h>

#include <string>

using cvconvert::TextCode;

// A limit inside a character falls back to where that character starts. In the UTF-8 text the
// characters end at bytes 1, 4 and 7, so limit 6 gives 4 and limit 3 gives 1; in GBK they end at
// 1, 3 and 5, so limit 4 gives 3.
TEST(TranscodedLayout, CutsFallAtACharactersEnd) {
    const std::string utf8 = "a\xE4\xB8\xAD\xE6\x96\x87";  // a中文
    const std::string gbk = "a\xD6\xD0\xCE\xC4";           // a中文
    struct Case {
        TextCode code;
        const std::string& text;
        std::size_t limit, cut;
    } cases[] = {
        {TextCode::Utf8, utf8, 7, 7}, {TextCode::Utf8, utf8, 6, 4}, {TextCode::Utf8, utf8, 4, 4},
        {TextCode::Utf8, utf8, 3, 1}, {TextCode::Utf8, utf8, 0, 0}, {TextCode::Gbk, gbk, 4, 3},
        {TextCode::Gbk, gbk, 3, 3},   {TextCode::Gbk, gbk, 2, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CutAtCharacter(c.code, c.text.data(), c.text.size(), c.limit), c.cut) << c.limit;
}

TEST(TranscodedLayout, AValueEndsAtItsZeroByteWithoutItsBlanks) {
    EXPECT_EQ(ValueOf("ab  ").text, "ab");
    EXPECT_EQ(ValueOf("ab  ").padding, ' ');
    // The explicit length 5 keeps the zero byte and the bytes after it; built from the literal
    // alone, the string would end at "ab".
    EXPECT_EQ(ValueOf(std::string("ab\0zz", 5)).text, "ab");
    EXPECT_EQ(ValueOf(std::string("ab\0zz", 5)).padding, '\0');
    EXPECT_EQ(ValueOf(" a ").text, " a");
}

TEST(TranscodedLayout, TheHeaderTakesTheNewWidthsOffsetsAndLength) {
    std::vector<TDbfField> fields(2);
    fields[0].name = "A", fields[0].type = 'C', fields[0].width = 10, fields[0].offset = 1;
    fields[1].name = "N", fields[1].type = 'N', fields[1].width = 5, fields[1].offset = 11;
    // 32 bytes of header, two field descriptors of 32 bytes each and the closing 0x0D: 97 bytes,
    // which fits the single length byte set at 8.
    std::string header(32 + 64 + 1, '\0');
    header[0] = 0x03, header[1] = 99, header[8] = static_cast<char>(header.size()), header[10] = 16;
    header[29] = 0x4D;
    header[32 + 16] = 10, header[64 + 16] = 5;
    header[64 + 12] = 11;  // FoxPro keeps the field's offset
    header[96] = 0x0D;
    // One byte for the deletion mark precedes the fields: 1 + 300 + 5 = 306. A width of 300 needs
    // a second byte, checked at 17 of the descriptor.
    const TableLayout layout = LayOut({300, 5});
    EXPECT_EQ(layout.recordLength, 306);
    const std::string out = NewHeader(header, fields, layout, 7, 0x00);
    EXPECT_EQ(out.size(), header.size());
    EXPECT_EQ(out[1], 99);  // the other bytes kept
    EXPECT_EQ(static_cast<unsigned char>(out[4]), 7);
    EXPECT_EQ(static_cast<unsigned char>(out[10]) | static_cast<unsigned char>(out[11]) << 8, 306);
    EXPECT_EQ(out[29], 0);
    EXPECT_EQ(static_cast<unsigned char>(out[32 + 16]) | static_cast<unsigned char>(out[32 + 17]) << 8, 300);
    EXPECT_EQ(static_cast<unsigned char>(out[64 + 12]) | static_cast<unsigned char>(out[64 + 13]) << 8, 301);
    EXPECT_EQ(out[32 + 12], 0);  // no offset kept there: left as it was
    // 1 + 65535 + 5 is more than the header's two-byte record length can hold.
    EXPECT_THROW(LayOut({65535, 5}), std::exception);
}

TEST(TranscodedLayout, MemoPointersKeepTheirForm) {
    TDbfField m;
    m.name = "M", m.type = 'M', m.width = 10;
    // The new number takes the old pointer's fill, blanks or zeros, and its width of 10.
    EXPECT_EQ(MemoPointer(m, "         3", 12), "        12");
    EXPECT_EQ(MemoPointer(m, "0000000003", 12), "0000000012");
    EXPECT_EQ(MemoPointer(m, "          ", 0), "          ");
    TDbfField v = m;
    v.visualFoxPro = true, v.width = 4;
    // A four-byte pointer is binary, lowest byte first.
    EXPECT_EQ(MemoPointer(v, std::string(4, '\0'), 0x01020304), std::string("\x04\x03\x02\x01", 4));
}
