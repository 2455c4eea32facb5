#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace enginetest {

TTempDir::TTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "enginetest-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TTempDir::~TTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string RecordBytes(const std::vector<TFieldLayout>& fields, const std::vector<std::string>& values,
                        bool deleted) {
    dbftestdata::TRecord record(fields);
    record.SetDeleted(deleted);
    for (std::size_t i = 0; i < fields.size() && i < values.size(); ++i) record.Set(i, values[i]);
    return record.Bytes();
}

std::string TableBytes(const std::vector<TFieldLayout>& fields, const std::vector<std::string>& records,
                       std::uint8_t version, std::uint8_t languageDriver) {
    const int recordLength = dbftestdata::RecordLength(fields);
    std::string out =
        dbftestdata::HeaderBytes(fields, static_cast<std::uint32_t>(records.size()),
                                 {.version = version, .year = 2024, .languageDriver = languageDriver});
    for (std::string r : records) {
        r.resize(static_cast<std::size_t>(recordLength), ' ');
        out += r;
    }
    out += '\x1A';
    return out;
}

TCommandResult RunCommand(const std::string& command) {
    TCommandResult result{-1, ""};
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

namespace {
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}
}  // namespace

std::string RunPython(const std::string& script, const std::vector<std::string>& args) {
    TTempDir dir;
    WriteFile(dir.File("script.py"), script);
    std::string command = "/usr/bin/python3 " + Quote(dir.File("script.py"));
    for (const auto& a : args) command += " " + Quote(a);
    TCommandResult r = RunCommand(command);
    EXPECT_EQ(r.status, 0) << "python failed:\n" << r.output;
    return r.status == 0 ? r.output : std::string();
}

bool PythonHas(const std::string& module) {
    return RunCommand("/usr/bin/python3 -c 'import " + module + "'").status == 0;
}

std::string MemoHeader(TMemoFile::TKind kind, std::uint32_t blockSize) {
    std::string h(512, '\0');
    if (kind == TMemoFile::TKind::FoxPro) {
        h[3] = static_cast<char>(512 / blockSize);
        h[6] = static_cast<char>(blockSize >> 8);
        h[7] = static_cast<char>(blockSize & 0xFF);
    } else {
        h[0] = 1;
        if (kind == TMemoFile::TKind::DBase4) {
            h[20] = static_cast<char>(blockSize & 0xFF);
            h[21] = static_cast<char>(blockSize >> 8);
        }
    }
    return h;
}

}  // namespace enginetest
