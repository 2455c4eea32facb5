// The layout of a table written anew in another code set (s2t/t2s --table): the same fields
// in the same order, each character field as wide as its converted values need, the offsets
// and record length following; and the rules for a character field's value in it. The header
// is the input's byte for byte but for the record count, the record length, the language
// driver and each field's width and, where the header keeps it, its offset. Pure functions;
// use them from any thread.
#pragma once

#include "DbfField.h"
#include "Transcoder.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The most bytes a dBASE character field holds; a wider one (FoxPro and Clipper keep the high
// byte of its width in the decimals byte) holds as much as it is wide.
inline constexpr std::size_t kCharacterFieldBytes = 254;

// The most bytes a converted value of character field `f` may take: 254, or the field's own
// width when it is wider.
std::size_t ValueLimit(const TDbfField& f);

struct TableLayout {
    std::vector<std::uint16_t> widths;   // a field's width in the record
    std::vector<std::uint32_t> offsets;  // from the record's first byte (the deletion flag)
    std::uint32_t recordLength = 0;
};

// The layout of a table's fields, in their order, with the widths `widths`. Raises Exception
// when the record grows past 65,535 bytes, which a header cannot count.
TableLayout LayOut(const std::vector<std::uint16_t>& widths);

// The layout in which the converting pass writes each value once, before the widths are
// known: each field in `chosen` (indexes of character fields) as wide as any of its values may
// become, `bound` of its width bytes, within ValueLimit and never narrower than it was; every
// other field as it was. A scratch layout, never in a header: its record may be longer than a
// header can count.
TableLayout WidestLayout(const std::vector<TDbfField>& fields, const std::vector<std::size_t>& chosen,
                         const std::function<std::size_t(std::size_t)>& bound);

// The header of the new table: `header`, the input's (its length, fields and all), with the
// record count `records`, the layout's record length and widths, a field's offset where
// bytes 12..15 of its descriptor held its old offset (as FoxPro keeps it), and the language
// driver `languageDriver`.
std::string NewHeader(std::string_view header, const std::vector<TDbfField>& fields,
                      const TableLayout& layout, std::uint32_t records, std::uint8_t languageDriver);

// A character field's value in its stored bytes `raw`: the bytes up to the first zero byte
// with the trailing blanks dropped, as dBASE readers take it, and the byte that pads it: a
// zero byte when the text ended at one, else a blank.
struct FieldValue {
    std::string_view text;
    char padding = ' ';
};
FieldValue ValueOf(std::string_view raw);

// The length of the longest start of text[0..n) in code set `code` that ends at a character's
// boundary and is at most `limit` bytes: in UTF-8 a cut never falls before a continuation
// byte; in a legacy code set never between the two bytes of a pair.
std::size_t CutAtCharacter(cvconvert::TextCode code, const char* text, std::size_t n, std::size_t limit);

// The stored bytes of memo field `f` that point at `block`, in the form of `old`, the bytes it
// held: Visual FoxPro's four bytes little-endian, else the number right-aligned in the width,
// padded as `old` was (zeros when it began with a zero, else blanks); block 0 keeps `old`.
std::string MemoPointer(const TDbfField& f, std::string_view old, std::uint32_t block);
