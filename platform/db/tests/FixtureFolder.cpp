/*
 * Builds the test folder in member order, as the path and alias file need the directory first,
 * then has the script fill it.
 */
#include "FixtureFolder.h"

#include "Files.h"
#include "Python.h"

FixtureFolder::FixtureFolder()
    : path_(dir_.Path()), aliases_(dir_.File("aliases.ini"), {{"dBASE Files", dir_.Path()}}) {
    testsupport::RunPythonScript(DB_FIXTURES_PY, {dir_.Path()});
}

AnsiString FixtureFolder::File(const std::string& name) const { return dir_.File(name); }

std::string FixtureFolder::Bytes(const std::string& name) const {
    return testsupport::ReadFile(dir_.File(name));
}
