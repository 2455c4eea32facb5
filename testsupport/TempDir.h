// TTempDir: a fresh folder under the system's temporary folder, removed with everything in
// it when the object goes. Paths are bytes as the file system has them.
#pragma once

#include <string>

namespace testsupport {

class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::string& Path() const { return path_; }
    // The path of `name` inside the folder.
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace testsupport
