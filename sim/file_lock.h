// An advisory lock on a file (flock), the means by which two processes using the simulator see
// each other's reservations.
#pragma once

#include <string>

namespace qelsim {

// One lock object per lock file and process. Not thread-safe; the simulator calls it under its
// lock. The lock is released by Unlock, by destruction, or by the end of the process.
class FileLock {
 public:
  explicit FileLock(std::string path) : path_(std::move(path)) {}
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Takes the lock without waiting; true when held afterwards (also when held already).
  bool TryLock();
  // Waits for the lock; false only when the file cannot be opened.
  bool Lock();
  void Unlock();
  bool held() const { return fd_ >= 0; }
  // True when someone else holds the lock at this moment.
  bool HeldElsewhere() const;
  const std::string& path() const { return path_; }

 private:
  int Open() const;

  std::string path_;
  int fd_ = -1;  // open and locked while held
};

}  // namespace qelsim
