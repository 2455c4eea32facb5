// The code sets that the conversions read, and the direction each converts in. GB2312 and
// Big5 are the window's and TCvCode's: the pairs of the two tables' grids. Code pages 936
// (GBK) and 950 are cvconv's: GB2312 and Big5 are their subsets and convert exactly as the
// tables have them; the other pairs of the code page are described in CodeSetRules.h.
#pragma once

namespace cvscan {

enum class Direction { GBtoBIG5, BIG5toGB };

// The code set that a scan reads; what it writes follows from it: Big5 pairs (code page 950)
// for GB2312 and code page 936, GB2312 pairs for Big5 and code page 950.
enum class CodeSet { GB2312, Big5, CP936, CP950 };

constexpr Direction DirectionOf(CodeSet set) {
    return set == CodeSet::GB2312 || set == CodeSet::CP936 ? Direction::GBtoBIG5 : Direction::BIG5toGB;
}

// The code set whose pairs a direction's table holds: GB2312 or Big5.
constexpr CodeSet TableSetOf(Direction direction) {
    return direction == Direction::GBtoBIG5 ? CodeSet::GB2312 : CodeSet::Big5;
}
constexpr CodeSet TableSetOf(CodeSet set) { return TableSetOf(DirectionOf(set)); }

// The code page that cvconv reads in a direction: 936 or 950.
constexpr CodeSet CodePageOf(Direction direction) {
    return direction == Direction::GBtoBIG5 ? CodeSet::CP936 : CodeSet::CP950;
}

constexpr const char* CodeSetName(CodeSet set) {
    switch (set) {
        case CodeSet::GB2312:
            return "GB2312";
        case CodeSet::Big5:
            return "Big5";
        case CodeSet::CP936:
            return "CP936";
        case CodeSet::CP950:
            return "CP950";
    }
    return "?";
}

}  // namespace cvscan
