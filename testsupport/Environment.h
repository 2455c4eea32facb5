// The process's environment changed for a test and put back when the test is done, and the
// engine's alias file made for a test. The environment is the whole process's: change it
// before starting threads or children that read it; not thread-safe.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Environment variables set or unset while the object lives; each goes back to what it was
// before the object first changed it.
class TScopedEnvironment {
public:
    TScopedEnvironment() = default;
    ~TScopedEnvironment();
    TScopedEnvironment(const TScopedEnvironment&) = delete;
    TScopedEnvironment& operator=(const TScopedEnvironment&) = delete;

    void Set(const std::string& name, const std::string& value);
    void Unset(const std::string& name);

private:
    void Keep(const std::string& name);

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The engine's alias file for a test: DBENGINE_CONFIG names it while the object lives.
class TAliasFile {
public:
    using TAliases = std::vector<std::pair<std::string, std::string>>;  // alias name, folder

    // Writes `path` with a section for each alias and its PATH=, as a user writes the file.
    // Throws std::runtime_error when it cannot be written.
    TAliasFile(std::string path, const TAliases& aliases);
    // Names `path` as it stands: a file the test writes itself, or none at all.
    explicit TAliasFile(std::string path);

    const std::string& Path() const { return path_; }

private:
    std::string path_;
    TScopedEnvironment environment_;
};

}  // namespace testsupport
