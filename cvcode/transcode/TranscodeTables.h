// The generated data of s2t and t2s (tools/gen_transcode_tables.py, TranscodeTables.cpp),
// constant from load time: the character of every pair of code pages 936 and 950, the
// GB2312 pairs, the pair a character of two takes, and the form in Unicode of every CJK
// ideograph whose form changes. Read it through CodeTables.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cvconvert::transcode {

// A pair's index: lead 0x81..0xFE, trail 0x40..0xFE.
inline constexpr std::size_t kPairCells = 126 * 191;
constexpr std::size_t PairIndex(std::uint8_t lead, std::uint8_t trail) {
    return static_cast<std::size_t>(lead - 0x81) * 191 + (trail - 0x40);
}
// The pair (lead byte high) of an index.
constexpr std::uint16_t PairOfIndex(std::size_t i) {
    return static_cast<std::uint16_t>((0x81 + i / 191) << 8 | (0x40 + i % 191));
}

// The code point of each pair, 0 for a pair of no character.
extern const std::uint16_t kCp936Chars[kPairCells];
extern const std::uint16_t kCp950Chars[kPairCells];
// Bit (i & 63) of word (i >> 6): the code page 936 pair of index i is a GB2312 character.
extern const std::uint64_t kGB2312Pairs[(kPairCells + 63) / 64];

// A character of two pairs whose code page writes it with the higher one (the lower by
// default), lead byte high.
struct CellChoice {
    std::uint32_t codePoint;
    std::uint32_t pair;
};
extern const CellChoice kCp936Choices[];
extern const std::size_t kCp936ChoicesCount;
extern const CellChoice kCp950Choices[];
extern const std::size_t kCp950ChoicesCount;

// An ideograph and its form, ordered by the ideograph; the ideographs not listed keep
// their form.
struct FormPair {
    std::uint32_t from;
    std::uint32_t to;
};
extern const FormPair kTraditionalForms[];  // s2t
extern const std::size_t kTraditionalFormsCount;
extern const FormPair kSimplifiedForms[];  // t2s
extern const std::size_t kSimplifiedFormsCount;

}  // namespace cvconvert::transcode
