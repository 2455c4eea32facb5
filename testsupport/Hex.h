// Bytes as hexadecimal pairs, for failures that show bytes readably and for bytes that pass
// through text (a command line, a line of a child's output).
#pragma once

#include <string>
#include <string_view>

namespace testsupport {

// "BC F2 41": each byte as two capital digits, separated by spaces ("" for no bytes).
std::string Hex(std::string_view bytes);
// The bytes that `hex` spells: pairs of digits of either case, spaces between them ignored.
// Throws std::invalid_argument quoting `hex` when it holds anything else or an odd digit.
std::string FromHex(std::string_view hex);

}  // namespace testsupport
