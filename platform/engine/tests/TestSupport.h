// Helpers for the engine's tests: temporary folders, files as byte strings, tables built
// from bytes, and running Debian's Python with its dBASE modules.
#pragma once

#include "DbfTestData.h"
#include "MemoFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace enginetest {

// A fresh folder under the system's temporary folder, removed with everything in it when
// the object goes.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

using TFieldLayout = dbftestdata::TFieldSpec;

// The bytes of a table: a header for `fields` (version byte `version`, language driver
// `languageDriver`), then `records`, each a whole record with its deletion flag (padded
// with blanks or cut to the record length), then the end-of-file mark.
std::string TableBytes(const std::vector<TFieldLayout>& fields, const std::vector<std::string>& records,
                       std::uint8_t version = 0x03, std::uint8_t languageDriver = 0x4D);

// Record bytes from field values: the flag (' ' or '*') and each value padded with blanks
// to its field's width.
std::string RecordBytes(const std::vector<TFieldLayout>& fields, const std::vector<std::string>& values,
                        bool deleted = false);

// The 512-byte header of an empty memo file of `kind` with blocks of `blockSize` bytes.
std::string MemoHeader(TMemoFile::TKind kind, std::uint32_t blockSize);

// Runs Debian's Python (/usr/bin/python3) on `script` with `args`; returns its standard
// output. Fails the running test (and returns "") when it exits non-zero.
std::string RunPython(const std::string& script, const std::vector<std::string>& args = {});
// True when /usr/bin/python3 can import `module`.
bool PythonHas(const std::string& module);

// The output of a shell command, and its exit status.
struct TCommandResult {
    int status;
    std::string output;
};
TCommandResult RunCommand(const std::string& command);

}  // namespace enginetest
