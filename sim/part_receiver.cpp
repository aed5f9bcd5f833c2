/*
 * Parses and formats the header line of a part file and checks a part while it arrives in chunks.
 * Feed gathers the first line, then counts, checksums and searches what follows. All progress
 * lives in members, so a chunk may end anywhere, even inside the header or the marker. Finish
 * compares the totals with the header and clears the state for the next part.
 */
#include "sim/part_receiver.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "sim/cp1252.h"
#include "sim/crc32.h"

namespace qelsim {

namespace {

constexpr char kMarker[] = "HWSETTINGS=SU";
// The terminating NUL is not part of the marker.
constexpr size_t kMarkerLength = sizeof kMarker - 1;

bool ParseUnsigned(const std::string& text, uint64_t max, int base, uint64_t& out) {
  if (text.empty() || text.size() > 20) return false;
  uint64_t value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return false;
    }
    // Tests before multiplying, so nothing wraps: with max 4294967295 and base 10, the value
    // 429496729 accepts a digit 5 but refuses a 6.
    if (value > (max - digit) / base) return false;
    value = value * base + digit;
  }
  out = value;
  return true;
}

}  // namespace

bool ParsePartHeader(const std::string& line, PartHeader& header) {
  static const std::string kTag = "#QELPART;";
  if (line.compare(0, kTag.size(), kTag) != 0) return false;
  // From here on the caller's header is overwritten, even if a later field makes the line fail.
  header = PartHeader{};
  bool name = false, build = false, size = false, crc = false;
  size_t pos = kTag.size();
  // The position may equal the length, after a closing ';' for instance. The field is then empty,
  // has no '=' and the line is refused.
  while (pos <= line.size()) {
    size_t end = line.find(';', pos);
    std::string field = line.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    const size_t eq = field.find('=');
    if (eq == std::string::npos) return false;
    const std::string key = field.substr(0, eq);
    std::string value = field.substr(eq + 1);
    uint64_t number = 0;
    if (key == "text") {
      // Since text swallows the remainder, a field placed after it would be read as part of the
      // text.
      header.text = line.substr(pos + eq + 1);  // the rest of the line, ';' included
      break;
    } else if (key == "name" && !value.empty()) {
      header.name = value;
      name = true;
    } else if (key == "build" && ParseUnsigned(value, UINT32_MAX, 10, number)) {
      header.build = static_cast<uint32_t>(number);
      build = true;
    } else if (key == "size" && ParseUnsigned(value, UINT64_MAX, 10, number)) {
      header.size = number;
      size = true;
    } else if (key == "crc32" && value.size() == 8 && ParseUnsigned(value, UINT32_MAX, 16, number)) {
      header.crc32 = static_cast<uint32_t>(number);
      crc = true;
    } else {
      return false;
    }
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return name && build && size && crc;
}

// Nothing is escaped: the name must not hold a ';', where the parser would end it. The text may,
// because it comes last.
std::string FormatPartHeader(const PartHeader& h) {
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08X", h.crc32);
  std::string line = "#QELPART;name=" + h.name + ";build=" + std::to_string(h.build) +
                     ";size=" + std::to_string(h.size) + ";crc32=" + crc;
  if (!h.text.empty()) line += ";text=" + h.text;
  return line;
}

void PartReceiver::Reset() {
  header_.clear();
  headerDone_ = false;
  headerTooLong_ = false;
  headerValid_ = false;
  parsed_ = PartHeader{};
  total_ = 0;
  content_ = 0;
  crc_ = 0;
  matched_ = 0;
  lettersWanted_ = 0;
  flash_ = false;
  letters_[0] = letters_[1] = 0;
}

void PartReceiver::Feed(const uint8_t* data, size_t size) {
  total_ += size;
  if (!headerDone_) {
    const void* lf = std::memchr(data, '\n', size);
    const size_t take = lf ? static_cast<size_t>(static_cast<const uint8_t*>(lf) - data) : size;
    // The flag stays set until Reset. A later short chunk may still be appended, but the line is
    // refused whatever it then holds; meanwhile the search for its end goes on.
    if (header_.size() + take > kMaxHeader) {
      headerTooLong_ = true;
    } else {
      header_.append(reinterpret_cast<const char*>(data), take);
    }
    if (lf == nullptr) return;
    headerDone_ = true;
    if (!header_.empty() && header_.back() == '\r') header_.pop_back();
    // The line is 8-bit text like the rest of the file; the header's texts are UTF-8.
    headerValid_ = !headerTooLong_ && ParsePartHeader(Cp1252ToUtf8(header_), parsed_);
    // Skips the line feed as well, so that size and checksum cover the content alone.
    data += take + 1;
    size -= take + 1;
  }
  content_ += size;
  crc_ = Crc32Update(crc_, data, size);
  if (!flash_) ScanMarker(data, size);
}

void PartReceiver::ScanMarker(const uint8_t* data, size_t size) {
  size_t i = 0;
  while (i < size && !flash_) {
    if (lettersWanted_ > 0) {
      // With 2 letters wanted this fills index 0, with 1 wanted index 1. The count is a member
      // because the letters may come in different chunks.
      letters_[2 - lettersWanted_] = static_cast<char>(data[i++]);
      if (--lettersWanted_ == 0) flash_ = true;
      continue;
    }
    if (matched_ == 0) {
      // Jumps straight to the next possible start, which spares a byte-by-byte walk through
      // content that holds no marker.
      const void* h = std::memchr(data + i, kMarker[0], size - i);
      if (h == nullptr) return;
      i = static_cast<size_t>(static_cast<const uint8_t*>(h) - data) + 1;
      matched_ = 1;
      continue;
    }
    const char c = static_cast<char>(data[i]);
    if (c == kMarker[matched_]) {
      ++i;
      if (++matched_ == kMarkerLength) {
        matched_ = 0;
        lettersWanted_ = 2;
      }
    } else {
      // The marker's only repeated start is its first letter, so a mismatch restarts there
      // without consuming the byte.
      matched_ = 0;
    }
  }
}

PartReceiver::Result PartReceiver::Finish() {
  Result r;
  r.received = content_;
  // After a bad header line this may hold the fields parsed before the fault, so it is to be
  // relied on only when ok is true.
  r.header = parsed_;
  if (!headerDone_) {
    r.reason = "no header line";
  } else if (!headerValid_) {
    // Covers an overlong line as well as one that does not parse.
    r.reason = "bad header line";
  } else if (r.header.size != content_) {
    // Comes before the checksum so that a cut-off part is reported by its size.
    r.reason = "size " + std::to_string(content_) + " instead of " + std::to_string(r.header.size);
  } else if (r.header.crc32 != crc_) {
    r.reason = "checksum mismatch";
  } else {
    r.ok = true;
  }
  r.flashImage = flash_;
  r.hardware[0] = letters_[0];
  r.hardware[1] = letters_[1];
  // Must follow the copies above, as it clears the letters and the flash flag too.
  Reset();
  return r;
}

}  // namespace qelsim
