// TTempDir: a fresh folder under the system's temporary folder, removed with everything in
// it when the object goes. Paths are bytes as the file system has them.
#pragma once

#include <string>

namespace testsupport {

class TTempDir {
public:
    // Throws std::runtime_error when no folder can be made.
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::string& Path() const { return path_; }
    // The path of `name` inside the folder ("" gives the folder's path and a slash).
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // Makes the folder `name` inside, with the folders on its way ("a/b"), and returns its
    // path; a folder there already is kept. Throws std::runtime_error naming it when it cannot.
    std::string Folder(const std::string& name) const;

private:
    std::string path_;
};

}  // namespace testsupport
