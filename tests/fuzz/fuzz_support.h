// Shared pieces of the fuzz targets: the check that ends a run, a reader of the fuzz input, an
// in-memory file with a path, and text helpers for the checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The entry point every target defines; libFuzzer calls it, and so does the corpus replay.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace pellamar::fuzz {

// Prints what failed and where, then aborts: libFuzzer keeps the input, the replay test fails.
[[noreturn]] void Fail(const char* file, int line, const char* condition, const std::string& detail);

#define FUZZ_CHECK(condition, detail)                                    \
  do {                                                                   \
    if (!(condition)) ::pellamar::fuzz::Fail(__FILE__, __LINE__, #condition, (detail)); \
  } while (0)

// Hands out the fuzz input piece by piece. Once it is used up every read answers zeros and empty
// texts, so a target never has to check the size itself.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool Empty() const { return pos_ >= size_; }
  size_t Remaining() const { return size_ - pos_; }

  uint8_t Byte();
  bool Bool() { return (Byte() & 1) != 0; }
  uint16_t U16();
  uint32_t U32();
  // A value in [0, count) (count > 0).
  size_t Below(size_t count);
  // Up to maxBytes bytes: a length byte (or two, above 255), then as many bytes as remain.
  std::string Text(size_t maxBytes);
  // The text up to the next byte `separator` (not included) or the end of the input.
  std::string UpTo(char separator);
  // Everything not read yet.
  std::string Rest();
  // Fills size bytes: the input's bytes while they last, then `fill`; the first byte picks how:
  // all zero, all 0xFF, or from the input.
  void FillRecord(uint8_t* out, size_t size);

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// A file that lives in memory (memfd) and is opened by path (/proc/self/fd/N), so that targets
// can feed code that opens files without touching the disk. One per process and purpose.
class MemoryFile {
 public:
  explicit MemoryFile(const char* name);
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // Replaces the content.
  void Write(std::string_view content);
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

// A folder in $TMPDIR (or /tmp) for targets that need a real folder; removed at exit.
const std::string& ScratchFolder();

// A package folder `name`/ in the scratch folder holding a release.nfo of `description`; its path
// ends with '/'.
std::string ScratchPackage(const std::string& name, const std::string& description);

bool IsUtf8(std::string_view text);
// The text with every byte that starts no well-formed UTF-8 sequence replaced by U+FFFD: what a
// user can type into a dialog.
std::string AsTyped(std::string_view text);
// Code points of a well-formed UTF-8 text.
size_t CodePoints(std::string_view text);
// Shows bytes readably in a failure message.
std::string Quote(std::string_view bytes);

}  // namespace pellamar::fuzz
