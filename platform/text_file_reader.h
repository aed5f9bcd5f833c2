// Reading an 8-bit text file in text mode: every CR LF pair becomes a single LF, and a byte 0x1A
// ends the data as if the file ended there. A lone CR is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pellamar {

// Owns one open file; closes it on destruction or Close(). Not thread-safe: one user at a time.
// Memory use is bounded by the internal buffer and the piece sizes asked for, whatever the file
// holds (binary data, endless lines, any size).
class TextFileReader {
 public:
  // Longest line piece ReadLine() returns, its line end included.
  static constexpr size_t kMaxLineChars = 1023;

  TextFileReader() = default;
  ~TextFileReader();
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;

  // False when the path cannot be opened for reading or is not a regular file.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }

  // Fills buffer with up to size bytes of converted text; stops early only at the end of the
  // data. Returns the number of bytes stored, 0 at the end of the data, on a read error or when
  // closed. Puts no terminating zero behind them.
  size_t Read(uint8_t* buffer, size_t size);

  // The next piece of a line: characters up to and including the next LF, but at most maxChars
  // (at least 1) of them, so a longer line comes in several pieces. False at the end of the data.
  bool ReadLine(std::string& line, size_t maxChars = kMaxLineChars);

 private:
  // Next converted byte, or -1 at the end of the data.
  int Get();
  // Next raw byte of the file, or -1 at its end or on a read error.
  int GetRaw();
  // Pushes back a raw byte fetched by GetRaw(); at most one at a time.
  void UngetRaw(int byte);
  // Length of the run of buffered bytes from pos_ that need no conversion (no CR, no 0x1A, and
  // no LF when stopAtLf), at most max.
  size_t PlainRun(size_t max, bool stopAtLf) const;

  std::FILE* file_ = nullptr;
  bool ended_ = true;  // a 0x1A, the end of the file or a read error was met, or closed
  int pushedBack_ = -1;
  size_t pos_ = 0;
  size_t end_ = 0;
  std::vector<uint8_t> buffer_;  // allocated by Open()
};

}  // namespace pellamar
