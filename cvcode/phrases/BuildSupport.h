// What the build steps of this folder share (BuildPhraseData, BuildContextData): the error
// that names the line at fault, reading hex, writing constant arrays as C++ source.
#pragma once

#include <fstream>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace buildsupport {

class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The four hex digits (capitals) at text[at..at + 4), or Failure.
inline std::uint16_t ParseHex4(const std::string& text, std::size_t at) {
    if (at + 4 > text.size()) throw Failure("'" + text.substr(at) + "' is not four hex digits");
    std::uint16_t v = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const char c = text[i];
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) throw Failure("'" + text.substr(at, 4) + "' is not four hex digits");
        v = static_cast<std::uint16_t>(v * 16 + d);
    }
    return v;
}

// Calls `parse` on each line of the file at `path` that is neither empty nor a comment
// (#), with its number; a Failure it throws comes back naming the file and the line.
inline void ForEachLine(const char* path, const std::function<void(const std::string&)>& parse) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Failure(std::string(path) + ": cannot be read");
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        try {
            parse(line);
        } catch (const Failure& e) {
            throw Failure(std::string(path) + ":" + std::to_string(number) + ": " + e.what());
        }
    }
}

// Writes `items` as a constant array of C++ source, sixteen a line.
template <typename T, typename Field>
void WriteArray(std::ostream& out, const char* type, const char* name, const std::vector<T>& items,
                Field field) {
    out << "const " << type << " " << name << "[] = {";
    for (std::size_t i = 0; i < items.size(); ++i)
        out << (i % 16 == 0 ? "\n" : " ") << field(items[i]) << ",";
    out << "\n};\n\n";
}

// Writes `text` to the file at `path`, or Failure.
inline void WriteFile(const char* path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    if (!file.flush()) throw Failure(std::string(path) + ": cannot be written");
}

}  // namespace buildsupport
