/*
 * Holds what the fuzz targets share: reading typed values from the input, files and folders for
 * code that wants a path, and text helpers for checks and their messages. FuzzInput moves one
 * position forward through the bytes and never beyond their end, so a short input still yields a
 * full run of values. Setup errors that are detected end the process through Fail, just as a
 * failed check does.
 */
#include "fuzz_support.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/utf8.h"

namespace pellamar::fuzz {

void Fail(const char* file, int line, const char* condition, const std::string& detail) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n  %s\n", file, line, condition, detail.c_str());
  std::fflush(stderr);
  // Aborting lets the fuzzer catch the signal and keep the input that led here.
  std::abort();
}

uint8_t FuzzInput::Byte() { return pos_ < size_ ? data_[pos_++] : 0; }

uint16_t FuzzInput::U16() {
  // Read in a statement of its own because the order of two Byte calls in one expression is not
  // fixed. The first byte is the high one: 0x12 0x34 gives 0x1234.
  const uint16_t high = Byte();
  return static_cast<uint16_t>((high << 8) | Byte());
}

uint32_t FuzzInput::U32() {
  const uint32_t high = U16();
  return (high << 16) | U16();
}

// Count must be at least 1. It also sets how many bytes are drawn: 256 takes one, 300 takes two,
// where 0x0200 (512) gives 212.
size_t FuzzInput::Below(size_t count) {
  const size_t value = count <= 256 ? Byte() : count <= 65536 ? U16() : U32();
  return value % count;
}

std::string FuzzInput::Text(size_t maxBytes) {
  size_t length = maxBytes <= 255 ? Byte() : U16();
  // The length is cut, not wrapped: Text(8) with a length byte of 200 and 50 bytes left takes 8,
  // and the other 42 stay for later reads.
  length = std::min({length, maxBytes, Remaining()});
  std::string text(reinterpret_cast<const char*>(data_ + pos_), length);
  pos_ += length;
  return text;
}

std::string FuzzInput::UpTo(char separator) {
  if (Empty()) return {};
  const void* found = std::memchr(data_ + pos_, separator, size_ - pos_);
  const size_t end = found != nullptr
                         ? static_cast<size_t>(static_cast<const uint8_t*>(found) - data_)
                         : size_;
  std::string text(reinterpret_cast<const char*>(data_ + pos_), end - pos_);
  // Skips the separator without returning it; the minimum keeps the position inside when none was
  // found. From "ab;c" the calls give "ab", then "c".
  pos_ = std::min(end + 1, size_);
  return text;
}

std::string FuzzInput::Rest() {
  std::string text(reinterpret_cast<const char*>(data_ + pos_), Remaining());
  pos_ = size_;
  return text;
}

// The zero and 0xFF modes use up the mode byte only. From 0x40 on, input bytes come first and the
// rest is padded, with zeros below 0x80 and with spaces from there. Used-up input reads as mode 0,
// hence all zeros.
void FuzzInput::FillRecord(uint8_t* out, size_t size) {
  const uint8_t mode = Byte();
  if (mode < 0x20) {
    std::memset(out, 0, size);
  } else if (mode < 0x40) {
    std::memset(out, 0xFF, size);
  } else {
    const size_t take = std::min(size, Remaining());
    if (take > 0) std::memcpy(out, data_ + pos_, take);
    pos_ += take;
    std::memset(out + take, mode < 0x80 ? 0 : ' ', size - take);
  }
}

MemoryFile::MemoryFile(const char* name) {
  fd_ = memfd_create(name, 0);
  // The descriptor must stay open as long as the path is used, since the path names it.
  if (fd_ < 0) Fail(__FILE__, __LINE__, "memfd_create", name);
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::~MemoryFile() {
  if (fd_ >= 0) close(fd_);
}

void MemoryFile::Write(std::string_view content) {
  // Without this a shorter content would keep the tail of a longer one written before.
  if (ftruncate(fd_, 0) != 0) Fail(__FILE__, __LINE__, "ftruncate", path_);
  size_t done = 0;
  while (done < content.size()) {
    // May write less than asked, so the loop goes on at the offset reached. The explicit offset
    // leaves the descriptor's own file position alone.
    const ssize_t n = pwrite(fd_, content.data() + done, content.size() - done,
                             static_cast<off_t>(done));
    if (n <= 0) Fail(__FILE__, __LINE__, "pwrite", path_);
    done += static_cast<size_t>(n);
  }
}

namespace {

struct Scratch {
  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    std::string pattern = base + "/pellamar-fuzz-XXXXXX";
    // Replaces the X characters in place, so the pattern then holds the real folder name.
    if (mkdtemp(pattern.data()) == nullptr) Fail(__FILE__, __LINE__, "mkdtemp", pattern);
    path = pattern + "/";
  }
  ~Scratch() {
    std::error_code error;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path, error);
  }
  std::string path;
};

}  // namespace

const std::string& ScratchFolder() {
  // Made on the first call and removed at normal exit; an abort runs no destructors and leaves the
  // folder behind.
  static Scratch scratch;
  return scratch.path;
}

std::string ScratchPackage(const std::string& name, const std::string& description) {
  const std::string folder = ScratchFolder() + name + "/";
  std::filesystem::create_directories(folder);
  FILE* file = std::fopen((folder + "release.nfo").c_str(), "wb");
  std::fputs(description.c_str(), file);
  std::fclose(file);
  return folder;
}

bool IsUtf8(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    char32_t cp = 0;
    const size_t length = DecodeUtf8(text, pos, cp);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

std::string AsTyped(std::string_view text) {
  std::string out;
  for (size_t pos = 0; pos < text.size();) {
    char32_t cp = 0;
    const size_t length = DecodeUtf8(text, pos, cp);
    // Each byte that does not decode becomes one U+FFFD and decoding resumes at the next byte, so
    // the result can be up to three times as long as the input.
    if (length == 0) {
      AppendUtf8(out, 0xFFFD);
      ++pos;
    } else {
      out.append(text.substr(pos, length));
      pos += length;
    }
  }
  return out;
}

size_t CodePoints(std::string_view text) {
  size_t count = 0;
  for (size_t pos = 0; pos < text.size(); ++count) {
    char32_t cp = 0;
    const size_t length = DecodeUtf8(text, pos, cp);
    // A byte that does not decode counts as one, matching the single replacement character AsTyped
    // puts in its place.
    pos += length == 0 ? 1 : length;
  }
  return count;
}

std::string Quote(std::string_view bytes) {
  std::string out = "\"";
  // Unsigned, so that 0xFF prints as \xFF and is not sign-extended. Quotes and backslashes are
  // escaped too, which keeps the output unambiguous.
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out + "\"";
}

}  // namespace pellamar::fuzz
