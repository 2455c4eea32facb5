// How cvconv writes numbers and bytes in its messages: one way for every mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// "1 record", "3 records": the number and the word for one or for several.
std::string Counted(std::uint64_t n, const char* one, const char* many);

// The bytes in hexadecimal, separated by spaces: "A1 A1".
std::string Hex(const std::uint8_t* bytes, std::size_t n);

// One byte as a value: "0x7A".
std::string HexValue(std::uint8_t byte);
