/*
 * Holds a record lock from a forked child, because such locks belong to a process and never
 * conflict within one. The child reports over held_ whether it got the lock, then waits on
 * release_ until the destructor sends an event. Both pipes are declared before holder_, so they
 * exist when it forks.
 */
#include "LockHolder.h"

#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace testsupport {

TLockHolder::TLockHolder(const std::string& path, std::uint64_t offset, std::uint64_t length)
    : holder_([&] {
          held_.CloseReadEnd();
          // If the child kept this end, it would not see the pipe close when the test process
          // dies, and would wait forever.
          release_.CloseWriteEnd();
          const int fd = ::open(path.c_str(), O_RDWR);
          struct flock fl {};
          fl.l_type = F_WRLCK;
          fl.l_whence = SEEK_SET;
          fl.l_start = static_cast<off_t>(offset);
          fl.l_len = static_cast<off_t>(length);
          const bool locked = fd >= 0 && ::fcntl(fd, F_SETLK, &fl) == 0;
          if (!held_.SendValue(locked) || !locked) return false;
          return release_.Receive();
      }) {
    // With this copy closed, a child that dies before reporting makes ReceiveValue return false
    // instead of blocking.
    held_.CloseWriteEnd();
    release_.CloseReadEnd();
    bool locked = false;
    if (!held_.ReceiveValue(locked) || !locked)
        throw std::runtime_error(path + ": the lock holder could not lock bytes " + std::to_string(offset) +
                                 " to " + std::to_string(offset + length - 1));
}

TLockHolder::~TLockHolder() {
    if (release_.Send()) holder_.Wait();  // else the holder is gone already, or is killed
}

}  // namespace testsupport
