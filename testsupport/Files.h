// A file's whole contents as bytes, read and written.
#pragma once

#include <string>

namespace testsupport {

// The bytes of the file at `path` ("" when it cannot be read).
std::string ReadFile(const std::string& path);
// Replaces the file at `path` with `bytes`. Throws std::runtime_error naming the file when it
// cannot be written whole.
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace testsupport
