// Helpers for the engine's tests: tables built from bytes, beside the test support that every
// test folder shares (temporary folders, files as bytes, processes, Debian's Python), which
// is brought into this namespace.
#pragma once

#include "DbfTestData.h"
#include "Files.h"
#include "MemoFile.h"
#include "Process.h"
#include "TempDir.h"

#include <cstdint>
#include <string>
#include <vector>

namespace enginetest {

using testsupport::PythonHas;
using testsupport::ReadFile;
using testsupport::RunProcess;
using testsupport::RunPython;
using testsupport::TProcessResult;
using testsupport::TTempDir;
using testsupport::WriteFile;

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

// A file system that fills up: a tmpfs of `size` ("64k") mounted on a new folder of `dir`
// while the object lives. Needs root; Unavailable() says why when it could not be mounted.
class TSmallFileSystem {
public:
    TSmallFileSystem(const TTempDir& dir, const std::string& size);
    ~TSmallFileSystem();
    TSmallFileSystem(const TSmallFileSystem&) = delete;
    TSmallFileSystem& operator=(const TSmallFileSystem&) = delete;

    // Why it is not mounted, for skipping the test; "" when it is.
    const std::string& Unavailable() const { return unavailable_; }
    const std::string& Path() const { return path_; }
    // Fills what room is left with a file "filler".
    void Fill() const;

private:
    std::string path_;
    std::string unavailable_;
};

}  // namespace enginetest
