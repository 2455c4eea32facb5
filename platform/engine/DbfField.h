// TDbfField: one field descriptor of a dBASE table, and the per-type rules that turn a
// field's stored bytes into text and text into stored bytes. Text is bytes as stored in
// the table (no code-page translation); numbers, dates and logicals are ASCII.
#pragma once

#include "AnsiString.h"

#include <cstdint>
#include <string_view>

struct TDbfField {
    AnsiString name;          // the stored name, up to its first zero byte (at most 10 bytes)
    char type = 'C';          // the type letter as stored: C N F L D M, or another type
    std::uint16_t width = 0;  // bytes in the record
    std::uint8_t decimals = 0;
    std::uint32_t offset = 0;   // from the record's first byte (byte 0 is the deletion flag)
    bool visualFoxPro = false;  // the table is a Visual FoxPro one (types B, I, ... are binary)
    std::uint8_t flags = 0;     // Visual FoxPro's field flags (byte 18 of the descriptor), else 0

    // True for C, N, F, L, D and M: the types the engine writes. Others are read-only.
    bool Writable() const;
    // True when the field holds a pointer into the memo file (M, and G, P and a 10-byte B; in
    // Visual FoxPro, W too).
    bool IsMemo() const;
    // True for a field of a Visual FoxPro table whose bytes no code page applies to: one
    // flagged binary (NOCPTRANS: a C, M or V field, flag 0x04), one of a binary type (Q
    // varbinary, W blob, G general, P picture) or a system field (flag 0x01: _NullFlags).
    bool Binary() const;
};

// True when `text` is eight digits YYYYMMDD that name a real calendar date (year 1 on).
bool IsDateText(std::string_view text);

// The value of a field as text, from its `raw` stored bytes (`raw.size()` == width):
//  C: the bytes up to the first zero byte, trailing blanks dropped;
//  N, F: the number as stored, blanks around it dropped ("" when blank);
//  L: "T", "F", or "" when blank or unknown ('?');
//  D: "YYYYMMDD" as stored, "" when blank;
//  I, Y, B/O (binary double), T/@ (date-time), + (dBASE 7's autoincrement: big-endian,
//  sign bit inverted): the value written in ASCII;
//  anything else (and memo pointers): the bytes as stored, trailing blanks dropped.
// Never fails; malformed bytes come back as they are stored.
AnsiString DecodeFieldText(const TDbfField& field, std::string_view raw);

// The stored bytes (exactly `field.width` of them) for the value `text` of a writable,
// non-memo field; "" stores a blank field. Accepted forms:
//  C: any bytes but the zero byte, at most `width` of them (padded with blanks);
//  N, F: [-+]digits[.digits], blanks around it allowed, at most `decimals` decimals,
//        written right-aligned with exactly `decimals` decimals;
//  L: one of T t Y y F f N n (stored as T or F), "" or "?" for unknown;
//  D: YYYYMMDD or YYYY-MM-DD, a real calendar date.
// Throws Exception naming the field and the value, e.g. "Field 'PRICE': '12x' is not a
// number." or "Field 'LWTM': the value is 300 bytes, the field holds 254."; nothing is
// ever cut or rounded silently. Memo and read-only fields throw as well.
std::string EncodeFieldText(const TDbfField& field, const AnsiString& text);
