/*
 * Reads a regular file through a descriptor that is either open or -1; a failed Open leaves the
 * object closed.
 */
#include "platform/raw_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pellamar {

RawFile::~RawFile() { Close(); }

bool RawFile::Open(const std::string& path) {
  Close();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  // Checked on the open descriptor, so type and size belong to the very file that will be read.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  size_ = static_cast<uint64_t>(info.st_size);
  return true;
}

void RawFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

size_t RawFile::Read(uint8_t* buffer, size_t length) {
  size_t done = 0;
  while (fd_ >= 0 && done < length) {
    // One read may deliver less than asked, so the loop goes on until length is reached; EINTR
    // also repeats it.
    const ssize_t n = ::read(fd_, buffer + done, length - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  return done;
}

bool RawFile::Seek(uint64_t offset) {
  return fd_ >= 0 && ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

}  // namespace pellamar
