// A file read as raw bytes, closed on every way out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pellamar {

// One reader per file; not shared between threads. Unbuffered: every Read goes to the system
// straight into the caller's buffer, so reading costs no memory of its own.
class RawFile {
 public:
  RawFile() = default;
  ~RawFile();
  RawFile(const RawFile&) = delete;
  RawFile& operator=(const RawFile&) = delete;

  // False when path cannot be opened for reading or is not a regular file (a folder opens on
  // Linux but holds no data to send).
  bool Open(const std::string& path);
  void Close();
  // Length in bytes when opened.
  uint64_t Size() const { return size_; }
  // Fills buffer with up to length bytes; fewer only at the end of the data or on a read error.
  size_t Read(uint8_t* buffer, size_t length);
  // Moves to a byte offset from the start; false on failure.
  bool Seek(uint64_t offset);

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

}  // namespace pellamar
