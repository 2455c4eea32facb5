/*
 * Changes environment variables for a test and puts them back, and points DBENGINE_CONFIG at an
 * alias file by the same means.
 */
#include "Environment.h"

#include "Files.h"

#include <cstdlib>

namespace testsupport {

TScopedEnvironment::~TScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->second)
            ::setenv(it->first.c_str(), it->second->c_str(), 1);
        else
            ::unsetenv(it->first.c_str());
    }
}

void TScopedEnvironment::Keep(const std::string& name) {
    // Only the first change records a value: after X goes from a to b to c, the destructor
    // restores a.
    for (const auto& [kept, value] : saved_)
        if (kept == name) return;
    const char* old = std::getenv(name.c_str());
    // nullopt marks a variable that did not exist, which the destructor unsets; an empty one is
    // set to empty again.
    saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
}

void TScopedEnvironment::Set(const std::string& name, const std::string& value) {
    Keep(name);
    ::setenv(name.c_str(), value.c_str(), 1);
}

void TScopedEnvironment::Unset(const std::string& name) {
    Keep(name);
    ::unsetenv(name.c_str());
}

TAliasFile::TAliasFile(std::string path, const TAliases& aliases) : TAliasFile(std::move(path)) {
    std::string text;
    for (const auto& [name, folder] : aliases) text += "[" + name + "]\nPATH=" + folder + "\n";
    // The delegated constructor has finished by now, so if this throws, the destructor still runs
    // and restores DBENGINE_CONFIG.
    WriteFile(path_, text);
}

TAliasFile::TAliasFile(std::string path) : path_(std::move(path)) {
    environment_.Set("DBENGINE_CONFIG", path_);
}

}  // namespace testsupport
