/*
 * Turns counts and raw bytes into message text; the single-byte form is built on the one for
 * several.
 */
#include "report/Words.h"

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

}  // namespace

std::string Counted(std::uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

std::string Hex(const std::uint8_t* bytes, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) out += ' ';
        // High half first: 0xA1 gives A, then 1.
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0x0F];
    }
    return out;
}

std::string HexValue(std::uint8_t byte) { return "0x" + Hex(&byte, 1); }
