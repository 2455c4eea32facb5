/*
 * Writes bytes as spaced hexadecimal text and parses such text back, two digits to a byte.
 */
#include "Hex.h"

#include <stdexcept>

namespace testsupport {

namespace {

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string Hex(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // unsigned char keeps bytes from 0x80 up positive, so both indexes stay within digits: 0xBC
    // gives 11 and 12, "BC".
    for (const unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string FromHex(std::string_view hex) {
    std::string bytes;
    // -1 means that no first digit is waiting; for "F2" it becomes 15, and 15 * 16 + 2 = 242 is
    // appended.
    int high = -1;
    for (const char c : hex) {
        // A space inside a pair, as in "B C", is not skipped and throws below.
        if (c == ' ' && high < 0) continue;
        const int value = DigitValue(c);
        if (value < 0) throw std::invalid_argument("not hexadecimal bytes: '" + std::string(hex) + "'");
        if (high < 0) {
            high = value;
        } else {
            bytes += static_cast<char>(high * 16 + value);
            high = -1;
        }
    }
    if (high >= 0) throw std::invalid_argument("an odd digit in '" + std::string(hex) + "'");
    return bytes;
}

}  // namespace testsupport
