// TLockHolder: another process holding a write lock on bytes of a file, as another program
// editing a table holds one, from construction (which returns once the lock is held) until
// the object goes. The lock is a classic POSIX record lock (fcntl F_SETLK), which the engine's
// open file description locks exclude and are excluded by.
#pragma once

#include "Process.h"

#include <cstdint>
#include <string>

namespace testsupport {

class TLockHolder {
public:
    // Throws std::runtime_error when the lock cannot be taken (another holder has some of it).
    TLockHolder(const std::string& path, std::uint64_t offset, std::uint64_t length);
    // Lets go: the holder ends, and the lock with it.
    ~TLockHolder();
    TLockHolder(const TLockHolder&) = delete;
    TLockHolder& operator=(const TLockHolder&) = delete;

private:
    TPipe held_, release_;
    TChildProcess holder_;
};

}  // namespace testsupport
