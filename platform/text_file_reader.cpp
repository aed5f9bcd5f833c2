/*
 * Turns raw file bytes into text in layers: GetRaw refills the buffer and honours one pushed-back
 * byte, Get converts line ends and detects the end, and Read and ReadLine deliver the result. Both
 * of these copy whole runs measured by PlainRun and fall back to Get for a byte that needs a
 * decision or a refill. Once ended_ is set, nothing more comes until the next successful Open.
 */
#include "platform/text_file_reader.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace pellamar {

namespace {
constexpr int kEndOfData = 0x1A;
constexpr size_t kBufferSize = 65536;
}  // namespace

TextFileReader::~TextFileReader() { Close(); }

bool TextFileReader::Open(const std::string& path) {
  Close();
  // A folder cannot be read as a file.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) return false;
  buffer_.resize(kBufferSize);
  ended_ = false;
  pushedBack_ = -1;
  pos_ = end_ = 0;
  return true;
}

void TextFileReader::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  ended_ = true;
  pushedBack_ = -1;
  pos_ = end_ = 0;
}

int TextFileReader::GetRaw() {
  if (pushedBack_ >= 0) {
    int byte = pushedBack_;
    pushedBack_ = -1;
    return byte;
  }
  if (pos_ == end_) {
    if (file_ == nullptr) return -1;
    end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    pos_ = 0;
    if (end_ == 0) return -1;
  }
  return buffer_[pos_++];
}

void TextFileReader::UngetRaw(int byte) { pushedBack_ = byte; }

int TextFileReader::Get() {
  if (ended_) return -1;
  int byte = GetRaw();
  if (byte == '\r') {
    // GetRaw refills when needed, so a CR LF pair split between two buffer loads is still joined.
    // A CR before another byte is returned itself, and that byte waits in pushedBack_.
    int next = GetRaw();
    if (next == '\n') return '\n';
    if (next >= 0) UngetRaw(next);
  }
  if (byte < 0 || byte == kEndOfData) {
    ended_ = true;
    return -1;
  }
  return byte;
}

size_t TextFileReader::PlainRun(size_t max, bool stopAtLf) const {
  // A pushed-back byte precedes everything from pos_ on, so copying from the buffer now would put
  // it out of order.
  if (ended_ || pushedBack_ >= 0) return 0;
  const size_t limit = std::min(max, end_ - pos_);
  size_t n = 0;
  while (n < limit) {
    const uint8_t byte = buffer_[pos_ + n];
    if (byte == '\r' || byte == kEndOfData || (stopAtLf && byte == '\n')) break;
    ++n;
  }
  return n;
}

size_t TextFileReader::Read(uint8_t* buffer, size_t size) {
  size_t count = 0;
  while (count < size) {
    if (size_t run = PlainRun(size - count, false)) {
      std::memcpy(buffer + count, buffer_.data() + pos_, run);
      pos_ += run;
      count += run;
      continue;
    }
    int byte = Get();
    if (byte < 0) break;
    buffer[count++] = static_cast<uint8_t>(byte);
  }
  return count;
}

bool TextFileReader::ReadLine(std::string& line, size_t maxChars) {
  line.clear();
  // With 0 the loop would not run, and the empty line would look like the end of the data.
  if (maxChars == 0) maxChars = 1;
  // With maxChars 4, "abcdef" and its LF come as "abcd", then "ef" with the LF.
  while (line.size() < maxChars) {
    if (size_t run = PlainRun(maxChars - line.size(), true)) {
      line.append(reinterpret_cast<const char*>(buffer_.data() + pos_), run);
      pos_ += run;
      continue;
    }
    int byte = Get();
    if (byte < 0) break;
    line.push_back(static_cast<char>(byte));
    if (byte == '\n') break;
  }
  return !line.empty();
}

}  // namespace pellamar
