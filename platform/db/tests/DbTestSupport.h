// Helpers for the data component tests: a temporary folder holding the fixture tables
// (made by fixtures.py with python3-dbf), the engine's alias file pointed at it, and
// read-back of a table through python3-dbfread; beside the test support every test folder
// shares.
#pragma once

#include "AnsiString.h"
#include "Exception.h"
#include "MessageOf.h"
#include "TempDir.h"

#include <filesystem>
#include <string>
#include <vector>

using testsupport::messageOf;

// The GB2312 bytes of 简转繁, the text of the fixture tables' first LWTM.
inline const std::string kJianZhuanFan = "\xBC\xF2\xD7\xAA\xB7\xB1";

// A fresh folder under the system's temporary folder, holding the fixture tables, removed
// with everything in it when the object goes. Points DBENGINE_CONFIG at an alias file in
// it that makes "dBASE Files" name the folder.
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
};

// The live records of the table at `path` as python3-dbfread reads them: one vector of
// values a record, text as GB2312 bytes, numbers as Python writes them, logicals as
// True/False, dates as YYYY-MM-DD, a null as "<null>". `deleted` gets the number of
// deleted records.
std::vector<std::vector<std::string>> ReadBackWithDbfread(const AnsiString& path, int* deleted = nullptr);

// Runs /usr/bin/python3 with the fixture script and `arguments`; returns its standard
// output. Throws when the script fails.
std::string RunFixtureScript(const std::vector<std::string>& arguments);

// A second process that holds a lock on the table at `path`: on its header (`what` is
// "header") or on record `what` (from 0), from construction until destruction.
class LockHolder {
public:
    LockHolder(const AnsiString& path, const std::string& what);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

private:
    int toChild_ = -1;
    int pid_ = -1;
};
