/*
 * Takes, probes and drops an exclusive flock. The descriptor is the whole state: it is stored only
 * once the lock is granted, so a failed attempt closes its own and leaves the object unheld.
 */
#include "sim/file_lock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qelsim {

FileLock::~FileLock() { Unlock(); }

int FileLock::Open() const { return ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644); }

bool FileLock::TryLock() {
  if (held()) return true;
  const int fd = Open();
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool FileLock::Lock() {
  if (held()) return true;
  const int fd = Open();
  if (fd < 0) return false;
  int rc;
  // A signal may interrupt the waiting flock; EINTR starts the wait again.
  do {
    rc = ::flock(fd, LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void FileLock::Unlock() {
  if (!held()) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

bool FileLock::HeldElsewhere() const {
  // The probe below opens a second descriptor, which flock would set against our own lock, so that
  // case must leave first.
  if (held()) return false;
  const int fd = Open();
  if (fd < 0) return false;
  const bool busy = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // closing drops the probe's shared lock
  return busy;
}

}  // namespace qelsim
