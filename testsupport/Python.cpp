/*
 * Runs Python scripts for tests and exchanges table data with them as text. The runners put the
 * test support directory on the module path and fail the test on a nonzero status. The two table
 * functions call testsupport.py with a command word, passing field values as hexadecimal so that
 * arbitrary bytes survive the command line and the output.
 */
#include "Python.h"

#include "Files.h"
#include "Hex.h"
#include "Process.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace testsupport {

namespace {

constexpr const char* kPython = "/usr/bin/python3";

// The module path with the test support's Python module first.
std::string ModulePath() {
    const char* others = std::getenv("PYTHONPATH");
    // An unset or empty PYTHONPATH adds no colon, so no empty entry ends up on the path.
    return std::string("PYTHONPATH=") + TESTSUPPORT_PYTHON_DIR +
           (others != nullptr && *others ? std::string(":") + others : "");
}

std::string TestSupportModule() { return std::string(TESTSUPPORT_PYTHON_DIR) + "/testsupport.py"; }

}  // namespace

std::string RunPythonScript(const std::string& script, const std::vector<std::string>& arguments) {
    std::vector<std::string> all{script};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const TProcessResult r = RunProcess(kPython, all, "", {ModulePath()});
    EXPECT_EQ(r.status, 0) << kPython << " " << script << " failed:\n" << r.errors;
    return r.status == 0 ? r.output : std::string();
}

std::string RunPython(const std::string& code, const std::vector<std::string>& arguments) {
    TTempDir dir;
    WriteFile(dir.File("script.py"), code);
    return RunPythonScript(dir.File("script.py"), arguments);
}

bool PythonHas(const std::string& module) {
    // A failed import only gives false here; unlike the runners, this does not fail the test.
    return RunProcess(kPython, {"-c", "import " + module}).status == 0;
}

void WriteWithPythonDbf(const std::string& path, const std::string& fields, const std::string& type,
                        const std::string& codepage, const std::vector<std::vector<std::string>>& records) {
    std::vector<std::string> arguments{"table", path, fields, type, codepage};
    for (const std::vector<std::string>& record : records) {
        std::string values;
        // Hex contains no commas, so the separators stay unambiguous: the values "A," and "B"
        // become "41 2C,42".
        for (std::size_t i = 0; i < record.size(); ++i) values += (i == 0 ? "" : ",") + Hex(record[i]);
        arguments.push_back(values);
    }
    RunPythonScript(TestSupportModule(), arguments);
}

TPythonRead ReadWithPython(const std::string& path, TPythonReader reader) {
    TPythonRead read;
    // If the script fails, its output is "" and the result has no records and deleted 0.
    std::istringstream lines(RunPythonScript(
        TestSupportModule(), {"records", path, reader == TPythonReader::Dbf ? "dbf" : "dbfread"}));
    std::string line;
    while (std::getline(lines, line)) {
        // Matches only at the start of the line; the count follows the 8 characters of the prefix,
        // so "deleted 3" gives 3.
        if (line.rfind("deleted ", 0) == 0) {
            read.deleted = std::stoi(line.substr(8));
            continue;
        }
        std::vector<std::string> values;
        for (std::size_t from = 0;;) {
            const std::size_t tab = line.find('\t', from);
            // For the last value tab is npos, and the huge length just takes the rest of the line.
            // Two tabs in a row give an empty value.
            values.push_back(FromHex(line.substr(from, tab - from)));
            if (tab == std::string::npos) break;
            from = tab + 1;
        }
        read.records.push_back(std::move(values));
    }
    return read;
}

}  // namespace testsupport
