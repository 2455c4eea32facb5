// Running another program from a test: a process with its arguments (no shell), its
// standard output and error read apart; Debian's Python (/usr/bin/python3, which owns the
// dbf, dbfread and jieba modules) on a script file or on code.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct TProcessResult {
    int status = -1;     // the exit code, -1 when it did not exit normally (or never ran)
    std::string output;  // standard output
    std::string errors;  // standard error
};

// Runs `program` (a path, or a name looked up on PATH) with `arguments`, with `input` on its
// standard input, and waits for it. Variables in `environment` ("NAME=value") are added to
// this process's environment for it.
TProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& input = "", const std::vector<std::string>& environment = {});

// Debian's Python on the script file `script` with `arguments`: its standard output. Fails
// the running test, naming the script and showing its standard error, and returns "" when it
// exits with another status than 0.
std::string RunPythonScript(const std::string& script, const std::vector<std::string>& arguments = {});
// The same for Python code given as text.
std::string RunPython(const std::string& code, const std::vector<std::string>& arguments = {});
// True when Debian's Python can import `module`.
bool PythonHas(const std::string& module);

}  // namespace testsupport
