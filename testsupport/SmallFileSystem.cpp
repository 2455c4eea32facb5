/*
 * Mounts a size-limited tmpfs in the constructor and detaches it in the destructor; an empty
 * unavailable_ is what tells the destructor that there is a mount to undo.
 */
#include "SmallFileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

TSmallFileSystem::TSmallFileSystem(const TTempDir& dir, const std::string& size) : path_(dir.File("small")) {
    if (::geteuid() != 0) {
        unavailable_ = "mounting a small tmpfs needs root";
    } else if (::mkdir(path_.c_str(), 0755) != 0 ||
               ::mount("tmpfs", path_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) {
        unavailable_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    }
}

TSmallFileSystem::~TSmallFileSystem() {
    // MNT_DETACH unmounts even while a file inside is still open. The TTempDir must outlive this
    // object, since its folder holds the mount point.
    if (unavailable_.empty()) ::umount2(path_.c_str(), MNT_DETACH);
}

void TSmallFileSystem::Fill() const {
    const std::string block(4096, 'x');
    FILE* filler = std::fopen((path_ + "/filler").c_str(), "ab");
    // Flushing after each block brings a full disk to light here, not later in the buffer.
    while (filler != nullptr && std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
           std::fflush(filler) == 0) {
    }
    if (filler != nullptr) std::fclose(filler);
}

}  // namespace testsupport
