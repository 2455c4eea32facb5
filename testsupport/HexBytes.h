// Bytes written as hex (" E4 B8 AD"), for the messages of fuzz targets and tests. Header
// only and std only, so that a target that compiles its own sources (the fuzz targets) can
// take it without the library.
#pragma once

#include <cstdio>
#include <string>

namespace testsupport {

inline std::string HexBytes(const std::string& s) {
    std::string out;
    char byte[4];
    for (unsigned char c : s) {
        std::snprintf(byte, sizeof byte, " %02X", c);
        out += byte;
    }
    return out;
}

}  // namespace testsupport
