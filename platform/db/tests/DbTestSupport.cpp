/*
 * Supports the data component tests by running one Python script in three ways: to make the
 * fixture tables, to dump a table as text lines, and to hold a lock from another process. The
 * first two run to completion and go through RunFixtureScript, while LockHolder forks its own
 * child and talks to it over two pipes.
 */
#include "DbTestSupport.h"

#include "Process.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <sys/wait.h>
#include <unistd.h>

namespace {

std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = line.find(separator, start);
        // On the last part end is npos, and substr cuts the oversized count to what is left. Empty
        // parts are kept: "a,,b" split at the comma gives "a", "" and "b".
        parts.push_back(line.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

}  // namespace

std::string RunFixtureScript(const std::vector<std::string>& arguments) {
    const testsupport::TProcessResult r = testsupport::RunProcess("/usr/bin/python3", [&] {
        std::vector<std::string> all{DB_FIXTURES_PY};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return all;
    }());
    if (r.status != 0) throw std::runtime_error("fixtures.py failed: " + r.errors);
    return r.output;
}

FixtureFolder::FixtureFolder() : path_(dir_.Path()) {
    RunFixtureScript({"make", path_.string()});
    const std::filesystem::path aliases = path_ / "aliases.ini";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the variable names it.
    std::ofstream(aliases) << "[dBASE Files]\nPATH=" << path_.string() << "\n";
    setenv("DBENGINE_CONFIG", aliases.c_str(), 1);
}

AnsiString FixtureFolder::File(const std::string& name) const { return (path_ / name).string(); }

std::string FixtureFolder::Bytes(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::vector<std::string>> ReadBackWithDbfread(const AnsiString& path, int* deleted) {
    std::vector<std::vector<std::string>> records;
    std::istringstream lines(RunFixtureScript({"dump", path}));
    std::string line;
    while (std::getline(lines, line)) {
        // "deleted 3" is the count line, with its number after the eight characters of the prefix;
        // other lines are records.
        if (line.rfind("deleted ", 0) == 0) {
            if (deleted != nullptr) *deleted = std::stoi(line.substr(8));
        } else {
            records.push_back(split(line, '\t'));
        }
    }
    return records;
}

LockHolder::LockHolder(const AnsiString& path, const std::string& what) {
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        // If the child kept this write end, its standard input would never reach end of file.
        close(in[1]);
        close(out[0]);
        execl("/usr/bin/python3", "python3", DB_FIXTURES_PY, "hold", path.c_str(), what.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    // With the parent's copy closed, a child that dies early ends the read loop below instead of
    // blocking it.
    close(out[1]);
    toChild_ = in[1];
    // The answer may come in pieces: read up to the line break.
    std::string answer;
    char c = 0;
    while (answer.size() < 16 && read(out[0], &c, 1) == 1 && c != '\n') answer += c;
    close(out[0]);
    if (answer != "locked") {
        throw std::runtime_error("the lock holder did not get its lock: '" + answer + "'");
    }
}

LockHolder::~LockHolder() {
    // Closing the pipe ends the child's input, its cue to finish, so this must come before the
    // wait.
    close(toChild_);
    waitpid(pid_, nullptr, 0);
}
