// Per-type rules for field values: stored bytes to text, and text to stored bytes or a
// clear error naming the field.
#include "DbfField.h"
#include "Exception.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks the conversion between stored bytes and text on its own, without a table or a file. Field
// describes a single column, always called VALUE so that error messages can be compared whole, and
// Binary copies a number's bytes as they lie in memory, which matches the stored form on a
// little-endian machine. Each test then runs a list of cases through DecodeFieldText, IsDateText
// or EncodeFieldText.
TDbfField Field(char type, int width, int decimals = 0, bool vfp = false) {
    TDbfField f;
    f.name = "VALUE";
    f.type = type;
    f.width = static_cast<std::uint16_t>(width);
    f.decimals = static_cast<std::uint8_t>(decimals);
    f.visualFoxPro = vfp;
    return f;
}

std::string Binary(const void* p, std::size_t n) { return std::string(static_cast<const char*>(p), n); }

TEST(DecodeFieldText, GivesEachTypeAsText) {
    const std::int32_t i = -123456;
    const std::int64_t money = -12345678;  // -1234.5678
    const double d = 2.5;
    // A T value is two 32-bit integers, the Julian day number and the milliseconds since midnight:
    // 13:05:09 is 47109 seconds, so 47109000.
    const std::int32_t stamp[2] = {2460341, (13 * 3600 + 5 * 60 + 9) * 1000};  // 2024-01-31 13:05:09
    // I, Y, B and T are built with the Visual FoxPro flag set, and their raw bytes are binary
    // numbers; the others are characters, apart from the autoincrement type. For C only trailing
    // blanks go, while N and F lose them on both sides, and a G pointer keeps its blanks.
    struct Case {
        TDbfField field;
        std::string raw, text;
    } cases[] = {
        {Field('C', 8), "ab  \xD6\xD0 ", "ab  \xD6\xD0"},
        {Field('C', 6), "ab\0cd ", "ab"},
        {Field('C', 4), "    ", ""},
        {Field('N', 8, 2), "   12.50", "12.50"},
        {Field('N', 5), "     ", ""},
        {Field('F', 10, 3), "  -1.5e+3 ", "-1.5e+3"},
        {Field('L', 1), "T", "T"},
        {Field('L', 1), "y", "T"},
        {Field('L', 1), "n", "F"},
        {Field('L', 1), "?", ""},
        {Field('L', 1), " ", ""},
        {Field('D', 8), "20240131", "20240131"},
        {Field('D', 8), "        ", ""},
        {Field('I', 4, 0, true), Binary(&i, 4), "-123456"},
        {Field('Y', 8, 4, true), Binary(&money, 8), "-1234.5678"},
        {Field('B', 8, 0, true), Binary(&d, 8), "2.5"},
        {Field('T', 8, 0, true), Binary(stamp, 8), "2024-01-31 13:05:09"},
        {Field('G', 10), "        12", "        12"},
        // dBASE 7's autoincrement: big-endian, the sign bit inverted.
        {Field('+', 4), std::string("\x80\x00\x00\x2A", 4), "42"},
        {Field('+', 4), std::string("\x7F\xFF\xFF\xFF", 4), "-1"},
        {Field('+', 4), std::string("\x80\x01\x00\x00", 4), "65536"},
        // Stored dates are given as they stand, dates or not; the components decide.
        {Field('D', 8), "20231345", "20231345"},
    };
    // The type and the raw bytes go into the failure message, because the loop reports the same
    // line for every case.
    for (const Case& c : cases)
        EXPECT_EQ(DecodeFieldText(c.field, c.raw), c.text)
            << "type " << c.field.type << " raw '" << c.raw << "'";
}

TEST(IsDateText, TakesOnlyRealCalendarDates) {
    // The leap-year rule is tried at its edges: 2000 is divisible by 400 and has a 29 February,
    // while 1900, among the refused dates below, has none.
    for (const char* date : {"20240131", "20240229", "20000229", "00010101"})
        EXPECT_TRUE(IsDateText(date)) << date;
    // Exactly eight digits are wanted, so seven digits or a form with dashes fails here, although
    // EncodeFieldText takes dashes in YYYY-MM-DD.
    for (const char* text :
         {"20231345", "00000000", "20240230", "19000229", "2024013", "2024-1-31", "        ", ""})
        EXPECT_FALSE(IsDateText(text)) << text;
}

TEST(EncodeFieldText, StoresValidValuesPadded) {
    // stored is always as long as the field is wide: text is padded on the right and numbers on
    // the left. Numbers are also rewritten to the field's decimals, so ".5" in a field of 5 with 2
    // decimals becomes " 0.50" and "+007" becomes "   7". An empty value is stored as blanks in
    // every type tried here.
    struct Case {
        TDbfField field;
        std::string text, stored;
    } cases[] = {
        {Field('C', 6), "\xD6\xD0\xCE\xC4", "\xD6\xD0\xCE\xC4  "},
        {Field('C', 4), "abcd", "abcd"},
        {Field('C', 3), "", "   "},
        {Field('N', 8, 2), "12.5", "   12.50"},
        {Field('N', 8, 2), " -3 ", "   -3.00"},
        {Field('N', 4, 0), "+007", "   7"},
        {Field('N', 5, 2), ".5", " 0.50"},
        {Field('N', 6, 0), "", "      "},
        {Field('F', 6, 1), "-12.3", " -12.3"},
        {Field('L', 1), "t", "T"},
        {Field('L', 1), "N", "F"},
        {Field('L', 1), "", " "},
        {Field('D', 8), "2024-02-29", "20240229"},
        {Field('D', 8), "19991231", "19991231"},
        {Field('D', 8), "", "        "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodeFieldText(c.field, c.text), c.stored)
            << "type " << c.field.type << " text '" << c.text << "'";
}

TEST(EncodeFieldText, RefusesWhatTheFieldCannotHoldNamingIt) {
    // Nothing is rounded or cut to make it fit: "1.234" is refused in a field with 2 decimals, and
    // "12345" in one of 4 characters. An exponent is refused as well, though DecodeFieldText
    // passes on one already stored. The M case fails because memo text belongs in the memo file
    // and the record holds just a pointer to it.
    struct Case {
        TDbfField field;
        std::string text, message;
    } cases[] = {
        {Field('C', 4), "abcde", "Field 'VALUE': the value is 5 bytes, the field holds 4."},
        {Field('C', 4), std::string("a\0b", 3),
         "Field 'VALUE': the value holds a zero byte, which the field cannot keep."},
        {Field('N', 8, 2), "12x", "Field 'VALUE': '12x' is not a number."},
        {Field('N', 8, 2), "1.234", "Field 'VALUE': '1.234' has more than 2 decimals."},
        {Field('N', 4, 0), "12345", "Field 'VALUE': '12345' does not fit in 4 characters."},
        {Field('N', 4, 0), "-", "Field 'VALUE': '-' is not a number."},
        {Field('N', 4, 0), "1e3", "Field 'VALUE': '1e3' is not a number."},
        {Field('L', 1), "yes", "Field 'VALUE': 'yes' is not a logical value (T or F)."},
        {Field('D', 8), "20230229", "Field 'VALUE': '20230229' is not a date (YYYYMMDD or YYYY-MM-DD)."},
        {Field('D', 8), "2024-13-01", "Field 'VALUE': '2024-13-01' is not a date (YYYYMMDD or YYYY-MM-DD)."},
        {Field('D', 8), "2024131", "Field 'VALUE': '2024131' is not a date (YYYYMMDD or YYYY-MM-DD)."},
        {Field('I', 4, 0, true), "5", "Field 'VALUE': type I is read-only."},
        {Field('M', 10), "memo", "Field 'VALUE': a memo is not stored in the record."},
    };
    for (const Case& c : cases) {
        try {
            EncodeFieldText(c.field, c.text);
            // ADD_FAILURE lets the loop go on, so one run shows every value that was wrongly
            // accepted.
            ADD_FAILURE() << "accepted '" << c.text << "' for type " << c.field.type;
        } catch (const Exception& e) {
            // The whole message is compared, so changing its wording in the codec means changing
            // it here too.
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

}  // namespace
