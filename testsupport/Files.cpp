/*
 * Reads and writes whole files in binary mode, so no byte is translated.
 */
#include "Files.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Closing flushes the buffer, so an error that shows only then is still caught by the check
    // below.
    out.close();
    if (!out) throw std::runtime_error(path + ": cannot write the file");
}

}  // namespace testsupport
