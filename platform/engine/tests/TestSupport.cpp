#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace enginetest {

TTempDir::TTempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "enginetest-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TTempDir::~TTempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string RecordBytes(const std::vector<TFieldLayout>& fields, const std::vector<std::string>& values, bool deleted)
{
    std::string record(1, deleted ? '*' : ' ');
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::string v = i < values.size() ? values[i] : std::string();
        v.resize(static_cast<std::size_t>(fields[i].width), ' ');
        record += v;
    }
    return record;
}

std::string TableBytes(const std::vector<TFieldLayout>& fields, const std::vector<std::string>& records,
                       std::uint8_t version, std::uint8_t languageDriver)
{
    int recordLength = 1;
    for (const auto& f : fields)
        recordLength += f.width;
    const int headerLength = 32 + 32 * static_cast<int>(fields.size()) + 1;
    std::string out(32, '\0');
    out[0] = static_cast<char>(version);
    out[1] = 124;
    out[2] = 1;
    out[3] = 1;
    const auto count = static_cast<std::uint32_t>(records.size());
    for (int k = 0; k < 4; ++k)
        out[4 + k] = static_cast<char>(count >> (8 * k));
    out[8] = static_cast<char>(headerLength & 0xFF);
    out[9] = static_cast<char>(headerLength >> 8);
    out[10] = static_cast<char>(recordLength & 0xFF);
    out[11] = static_cast<char>(recordLength >> 8);
    out[29] = static_cast<char>(languageDriver);
    for (const auto& f : fields) {
        std::string d(32, '\0');
        d.replace(0, std::min<std::size_t>(f.name.size(), 10), f.name.substr(0, 10));
        d[11] = f.type;
        d[16] = static_cast<char>(f.width & 0xFF);
        d[17] = static_cast<char>(f.decimals);
        out += d;
    }
    out += '\x0D';
    for (std::string r : records) {
        r.resize(static_cast<std::size_t>(recordLength), ' ');
        out += r;
    }
    out += '\x1A';
    return out;
}

TCommandResult RunCommand(const std::string& command)
{
    TCommandResult result{-1, ""};
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, n);
    int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

namespace {
std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}
} // namespace

std::string RunPython(const std::string& script, const std::vector<std::string>& args)
{
    TTempDir dir;
    WriteFile(dir.File("script.py"), script);
    std::string command = "/usr/bin/python3 " + Quote(dir.File("script.py"));
    for (const auto& a : args)
        command += " " + Quote(a);
    TCommandResult r = RunCommand(command);
    EXPECT_EQ(r.status, 0) << "python failed:\n" << r.output;
    return r.status == 0 ? r.output : std::string();
}

bool PythonHas(const std::string& module)
{
    return RunCommand("/usr/bin/python3 -c 'import " + module + "'").status == 0;
}

} // namespace enginetest
