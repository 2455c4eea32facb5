// TSmallFileSystem: a file system that fills up, for tests of what a full disk does: a tmpfs
// of a given size mounted on a new folder of a temporary folder while the object lives.
// Needs root (tools/test runs as root in CI); a test skips when it cannot be mounted.
#pragma once

#include "TempDir.h"

#include <string>

namespace testsupport {

class TSmallFileSystem {
public:
    // Mounts a tmpfs of `size` ("64k") on `dir`/small.
    TSmallFileSystem(const TTempDir& dir, const std::string& size);
    ~TSmallFileSystem();
    TSmallFileSystem(const TSmallFileSystem&) = delete;
    TSmallFileSystem& operator=(const TSmallFileSystem&) = delete;

    // Why it is not mounted, for skipping the test; "" when it is.
    const std::string& Unavailable() const { return unavailable_; }
    const std::string& Path() const { return path_; }
    // Fills what room is left with a file "filler".
    void Fill() const;

private:
    std::string path_;
    std::string unavailable_;
};

}  // namespace testsupport
