/*
 * Makes a uniquely named folder with mkdtemp, hands out paths below it and deletes the whole tree
 * on destruction.
 */
#include "TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace testsupport {

TTempDir::TTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "test-XXXXXX").string();
    // mkdtemp writes the final name over the X characters in pattern, so path_ is set only
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TTempDir::~TTempDir() {
    std::error_code ignored;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

std::string TTempDir::Folder(const std::string& name) const {
    const std::string path = File(name);
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) throw std::runtime_error(path + ": cannot make the folder: " + error.message());
    return path;
}

}  // namespace testsupport
