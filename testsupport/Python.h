// Debian's Python (/usr/bin/python3, which owns the dbf, dbfread and jieba modules) in the
// tests: scripts and code run with the test support's Python module (testsupport.py) on the
// module path; tables written by python3-dbf and read back by python3-dbfread or python3-dbf,
// libraries independent of the engine, through that module.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// Debian's Python on the script file `script` with `arguments`: its standard output. Fails
// the running test, naming the script and showing its standard error, and returns "" when it
// exits with another status than 0.
std::string RunPythonScript(const std::string& script, const std::vector<std::string>& arguments = {});
// The same for Python code given as text.
std::string RunPython(const std::string& code, const std::vector<std::string>& arguments = {});
// True when Debian's Python can import `module`.
bool PythonHas(const std::string& module);

// Writes the table `path` with python3-dbf: fields `fields` as python3-dbf takes them
// ("ID N(6,0); LWTM C(254)"), of `type` ("db3", "fp"), in `codepage` ("cp437" stores any
// bytes as given); each record its values' text in the order of the fields (the bytes of a
// C or M field, the digits of an N field). Fails the running test when python3-dbf fails.
void WriteWithPythonDbf(const std::string& path, const std::string& fields, const std::string& type,
                        const std::string& codepage, const std::vector<std::vector<std::string>>& records);

// The records of a table as a Python library reads them.
struct TPythonRead {
    // Each record that is not deleted: its values in the order of the fields, as text: a
    // text field's bytes as stored (trailing blanks dropped) and a memo's, a number as Python
    // writes it ("42.0"), a logical True or False, a date YYYY-MM-DD, a value that the
    // library takes for none "<null>".
    std::vector<std::vector<std::string>> records;
    int deleted = 0;  // how many records are marked deleted
};
enum class TPythonReader { Dbfread, Dbf };
// The table at `path` read by `reader`. Fails the running test when the library cannot read it.
TPythonRead ReadWithPython(const std::string& path, TPythonReader reader = TPythonReader::Dbfread);

}  // namespace testsupport
