// The data component tests' fixture folder: a temporary folder holding the fixture tables,
// written by fixtures.py with python3-dbf, and the engine alias "dBASE Files" on it (an alias
// file in it, named by DBENGINE_CONFIG) while the object lives.
#pragma once

#include "AnsiString.h"
#include "Environment.h"
#include "MessageOf.h"
#include "TempDir.h"

#include <filesystem>
#include <string>

using testsupport::messageOf;

// The GB2312 bytes of 简转繁, the text of the fixture tables' first LWTM.
inline const std::string kJianZhuanFan = "\xBC\xF2\xD7\xAA\xB7\xB1";

class FixtureFolder {
public:
    FixtureFolder();
    FixtureFolder(const FixtureFolder&) = delete;
    FixtureFolder& operator=(const FixtureFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The full path of `name` in the folder, as a byte string.
    AnsiString File(const std::string& name) const;
    // The file's bytes.
    std::string Bytes(const std::string& name) const;

private:
    testsupport::TTempDir dir_;
    std::filesystem::path path_;
    testsupport::TAliasFile aliases_;
};
