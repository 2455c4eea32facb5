/*
 * Converts a field between its bytes in a table record and text. Both directions choose by the
 * field's type letter, and for some letters the visualFoxPro flag decides what the bytes mean.
 * Decoding is lenient: a value it cannot make sense of comes back empty or as its plain bytes.
 * Encoding is strict: a value that does not fit exactly is refused with an Exception naming the
 * field, never rounded or cut, and what is accepted is padded with blanks to the field's width.
 */
#include "DbfField.h"

#include "Exception.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Zero bytes count as blanks, so a field filled with zeros reads as empty wherever TrimBlanks is
// used.
bool IsBlank(char c) { return c == ' ' || c == '\0'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Copies sizeof(T) bytes whatever the length of `raw`, so callers test the size first. The copy
// also avoids reading through a misaligned pointer, as fields may start at any offset.
template <typename T>
T LoadLittle(std::string_view raw) {
    T value{};
    std::memcpy(&value, raw.data(), sizeof value);  // the engine runs on little-endian hosts
    return value;
}

// A Julian day number and milliseconds since midnight, as Visual FoxPro's T type and
// dBASE 7's @ type store them, in ASCII. Day 0 means an empty value.
AnsiString JulianDateTime(std::int64_t julian, std::int64_t millis) {
    if (julian <= 0) return "";
    // Convert with the algorithm of Fliegel and Van Flandern.
    std::int64_t l = julian + 68569;
    // There are 146097 days in 400 years, so n counts centuries, i the years within one and j the
    // months from March, which puts the leap day at the end of the year. Day 2451545 gives n = 68,
    // i = 99, j = 11 and day = 1.
    std::int64_t n = 4 * l / 146097;
    l -= (146097 * n + 3) / 4;
    std::int64_t i = 4000 * (l + 1) / 1461001;
    l = l - 1461 * i / 4 + 31;
    std::int64_t j = 80 * l / 2447;
    std::int64_t day = l - 2447 * j / 80;
    // From here l is 1 for January and February (j of 11 or 12), which belong to the next year,
    // and otherwise 0. In the example, month = 11 + 2 - 12 = 1 and year = 100 * 19 + 99 + 1 =
    // 2000. The day must be computed before l is reused.
    l = j / 11;
    std::int64_t month = j + 2 - 12 * l;
    std::int64_t year = 100 * (n - 49) + i + l;
    // A time outside the day becomes midnight and the date is kept. Otherwise 3723000 gives
    // 01:02:03; fractions of a second are dropped.
    if (millis < 0 || millis >= 86400000) millis = 0;
    char text[160];  // room for six of the widest 64-bit numbers
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld",
                  static_cast<long long>(year), static_cast<long long>(month), static_cast<long long>(day),
                  static_cast<long long>(millis / 3600000), static_cast<long long>(millis / 60000 % 60),
                  static_cast<long long>(millis / 1000 % 60));
    return text;
}

AnsiString DoubleText(double value) {
    if (!std::isfinite(value)) return "";
    char text[64];
    // Fifteen digits show 0.1 as "0.1", where 17 would give 0.10000000000000001. Values from 1e15
    // up come out in exponent form.
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// Being [[noreturn]], it lets callers go on as if the tested condition held, and lets
// EncodeFieldText end in a refusal without a return value.
[[noreturn]] void Refuse(const TDbfField& field, const AnsiString& what) {
    throw Exception("Field '" + field.name + "': " + what);
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool IsCalendarDate(int y, int m, int d) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested before it serves as an index into `days`. Year 0 is refused.
    if (y < 1 || m < 1 || m > 12 || d < 1) return false;
    return d <= days[m - 1] + (m == 2 && IsLeapYear(y) ? 1 : 0);
}

// Checks a decimal number and right-aligns it in the field. With width 8 and 2 decimals, "-.5"
// becomes "-0.50" after three blanks. The caller passes trimmed text that is not empty.
std::string EncodeNumber(const TDbfField& field, std::string_view text) {
    std::string_view body = text;
    bool negative = false;
    if (!body.empty() && (body.front() == '-' || body.front() == '+')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    std::size_t dot = body.find('.');
    std::string_view whole = body.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? std::string_view() : body.substr(dot + 1);
    auto allDigits = [](std::string_view s) {
        for (char c : s)
            if (!IsDigit(c)) return false;
        return true;
    };
    // One side of the point may be missing, as in "5." or ".5", but not both. An exponent or a
    // second point fails the digit test.
    if ((whole.empty() && fraction.empty()) || !allDigits(whole) || !allDigits(fraction))
        Refuse(field, "'" + AnsiString(text) + "' is not a number.");
    // Surplus decimals are refused even when they are zeros: "1.50" does not go into a field with
    // one decimal. This also keeps the count of zeros appended below from wrapping around.
    if (fraction.size() > field.decimals)
        Refuse(field,
               "'" + AnsiString(text) + "' has more than " + std::to_string(field.decimals) + " decimals.");
    while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
    std::string number = negative ? "-" : "";
    number += whole.empty() ? "0" : std::string(whole);
    if (field.decimals > 0) {
        number += '.';
        number += fraction;
        number.append(field.decimals - fraction.size(), '0');
    }
    // The width includes the sign and the point. Past this test the padding count cannot go below
    // zero.
    if (number.size() > field.width)
        Refuse(field,
               "'" + AnsiString(text) + "' does not fit in " + std::to_string(field.width) + " characters.");
    return std::string(field.width - number.size(), ' ') + number;
}

std::string EncodeDate(const TDbfField& field, std::string_view text) {
    if (field.width < 8)
        Refuse(field, "a date field of " + std::to_string(field.width) + " bytes cannot hold a date.");
    std::string digits;
    // Only dashes at exactly these places are dropped, so "2024-02-29" becomes "20240229"; other
    // text goes to IsDateText as it is, and "2024-2-29" fails there on its length.
    if (text.size() == 10 && text[4] == '-' && text[7] == '-')
        digits =
            std::string(text.substr(0, 4)) + std::string(text.substr(5, 2)) + std::string(text.substr(8, 2));
    else
        digits = std::string(text);
    if (!IsDateText(digits))
        Refuse(field, "'" + AnsiString(text) + "' is not a date (YYYYMMDD or YYYY-MM-DD).");
    return digits + std::string(field.width > 8 ? field.width - 8 : 0, ' ');
}

}  // namespace

// Wants eight digits that name a real day: "20240229" passes, "20230229" does not.
bool IsDateText(std::string_view text) {
    if (text.size() != 8) return false;
    for (char c : text)
        if (!IsDigit(c)) return false;
    const auto number = [&](std::size_t at, std::size_t n) {
        int v = 0;
        for (std::size_t k = at; k < at + n; ++k) v = v * 10 + (text[k] - '0');
        return v;
    };
    return IsCalendarDate(number(0, 4), number(4, 2), number(6, 2));
}

// 'M' counts as writable although EncodeFieldText refuses it, because memo text is not stored in
// the record; whoever writes a field has to ask IsMemo() as well.
bool TDbfField::Writable() const {
    switch (type) {
        case 'C':
        case 'N':
        case 'F':
        case 'L':
        case 'D':
        case 'M':
            return true;
        default:
            return false;
    }
}

// The letter 'B' has two meanings: a memo in general, but in a Visual FoxPro table an 8-byte
// double, which DecodeFieldText reads from the record itself.
bool TDbfField::IsMemo() const {
    return type == 'M' || type == 'G' || type == 'P' || (type == 'B' && !visualFoxPro) ||
           (type == 'W' && visualFoxPro);
}

bool TDbfField::Binary() const {
    // Either bit is enough, and both are looked at only in Visual FoxPro tables; elsewhere the
    // answer is false whatever the flags hold.
    constexpr std::uint8_t kSystem = 0x01, kBinary = 0x04;
    return visualFoxPro && ((flags & (kSystem | kBinary)) != 0 || type == 'Q' || type == 'W' || type == 'G' ||
                            type == 'P' || type == '0');
}

// A binary type whose raw size is not the expected one breaks out of the switch and is returned as
// text by the lines at the end, as are types without a case.
AnsiString DecodeFieldText(const TDbfField& field, std::string_view raw) {
    switch (field.type) {
        case 'C': {
            // The first zero byte ends the value, so "AB", a zero and leftover bytes read as "AB".
            // Leading blanks are part of the value and stay.
            std::size_t zero = raw.find('\0');
            std::string_view s = raw.substr(0, zero);
            while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
            return AnsiString(s);
        }
        case 'L': {
            std::string_view s = TrimBlanks(raw);
            // Unknown values such as "?" and blanks read as empty text, which is distinct from
            // "F".
            if (s.size() != 1) return "";
            switch (s[0]) {
                case 'T':
                case 't':
                case 'Y':
                case 'y':
                    return "T";
                case 'F':
                case 'f':
                case 'N':
                case 'n':
                    return "F";
                default:
                    return "";
            }
        }
        case 'I':
            if (raw.size() == 4) return std::to_string(LoadLittle<std::int32_t>(raw));
            break;
        case '+':
            // dBASE 7's autoincrement: a 32-bit integer stored big-endian with its sign bit
            // inverted, so that the bytes sort as the numbers do.
            if (raw.size() == 4) {
                // Going through unsigned char stops bytes of 0x80 and up from being sign-extended
                // over the others. Bytes 80 00 00 05 give 5, and 7F FF FF FF gives -1.
                const std::uint32_t stored = std::uint32_t(static_cast<unsigned char>(raw[0])) << 24 |
                                             std::uint32_t(static_cast<unsigned char>(raw[1])) << 16 |
                                             std::uint32_t(static_cast<unsigned char>(raw[2])) << 8 |
                                             std::uint32_t(static_cast<unsigned char>(raw[3]));
                return std::to_string(static_cast<std::int32_t>(stored ^ 0x80000000u));
            }
            break;
        case 'Y':
            if (raw.size() == 8) {
                std::int64_t v = LoadLittle<std::int64_t>(raw);
                // The stored integer counts ten-thousandths: -12345 reads "-1.2345". The sign is
                // printed apart, since -5 / 10000 is 0 and would lose it, and the unsigned
                // negation also holds for the smallest 64-bit value, whose magnitude a signed one
                // cannot hold.
                std::uint64_t magnitude =
                    v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
                char text[48];
                std::snprintf(text, sizeof text, "%s%llu.%04llu", v < 0 ? "-" : "",
                              static_cast<unsigned long long>(magnitude / 10000),
                              static_cast<unsigned long long>(magnitude % 10000));
                return text;
            }
            break;
        case 'B':
            if (field.visualFoxPro && raw.size() == 8) return DoubleText(LoadLittle<double>(raw));
            break;
        case 'O':
            if (raw.size() == 8) return DoubleText(LoadLittle<double>(raw));
            break;
        case 'T':
            // The day number is in the first four bytes, the milliseconds in the last four.
            if (raw.size() == 8)
                return JulianDateTime(LoadLittle<std::int32_t>(raw), LoadLittle<std::int32_t>(raw.substr(4)));
            break;
        case '@':
            if (raw.size() == 8) {  // big-endian double: days since 1 Jan 4713 BC times 86400000
                char be[8];
                // Reversed into the byte order of the little-endian host before the copy into a
                // double.
                for (int k = 0; k < 8; ++k) be[k] = raw[7 - k];
                double ms = 0;
                std::memcpy(&ms, be, 8);
                // Tested before the cast, because converting a NaN or a double beyond the 64-bit
                // range to an integer is undefined.
                if (!std::isfinite(ms) || ms <= 0 || ms > 1e17) return "";
                auto total = static_cast<std::int64_t>(ms);
                return JulianDateTime(total / 86400000, total % 86400000);
            }
            break;
        default:
            break;
    }
    // These are stored as text already and are not checked here, so a number field filled with
    // asterisks comes back as asterisks.
    if (field.type == 'N' || field.type == 'F' || field.type == 'D') return AnsiString(TrimBlanks(raw));
    std::string_view s = raw;
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return AnsiString(s);
}

std::string EncodeFieldText(const TDbfField& field, const AnsiString& text) {
    if (!field.Writable()) Refuse(field, std::string("type ") + field.type + " is read-only.");
    if (field.IsMemo()) Refuse(field, "a memo is not stored in the record.");
    switch (field.type) {
        case 'C':
            // DecodeFieldText stops at the first zero byte, so the rest of such a value would be
            // lost on reading.
            if (text.find('\0') != AnsiString::npos)
                Refuse(field, "the value holds a zero byte, which the field cannot keep.");
            // Sizes are bytes, not characters: "é" in UTF-8 takes two. Trailing blanks in the
            // value count here, yet merge with the padding and are gone when it is read back.
            if (text.size() > field.width)
                Refuse(field, "the value is " + std::to_string(text.size()) + " bytes, the field holds " +
                                  std::to_string(field.width) + ".");
            return text + std::string(field.width - text.size(), ' ');
        case 'N':
        case 'F': {
            std::string_view s = TrimBlanks(text);
            // No value is stored as blanks and reads back as empty text, not as 0.
            if (s.empty()) return std::string(field.width, ' ');
            return EncodeNumber(field, s);
        }
        case 'L': {
            // Trimming takes off zero bytes too, which matters because std::strchr would match a
            // zero with the end of its string and store 'T'.
            std::string_view s = TrimBlanks(text);
            char stored = 0;
            if (s.empty() || s == "?")
                stored = ' ';
            else if (s.size() == 1 && std::strchr("TtYy", s[0]))
                stored = 'T';
            else if (s.size() == 1 && std::strchr("FfNn", s[0]))
                stored = 'F';
            else
                Refuse(field, "'" + text + "' is not a logical value (T or F).");
            return std::string(1, stored) + std::string(field.width > 1 ? field.width - 1 : 0, ' ');
        }
        case 'D': {
            std::string_view s = TrimBlanks(text);
            if (s.empty()) return std::string(field.width, ' ');
            return EncodeDate(field, s);
        }
        default:
            Refuse(field, std::string("type ") + field.type + " is read-only.");
    }
}
