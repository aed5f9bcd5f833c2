// Checks a firmware part file while it streams in, chunk by chunk, without keeping its content.
//
// Part file format: a first line "#QELPART;name=<name>;build=<n>;size=<n>;crc32=<8 hex>" with an
// optional ";text=<text>" last, ended by LF (CR LF accepted), then exactly `size` content bytes
// whose CRC-32 is `crc32`. A flash image holds "HWSETTINGS=SU" and two letters in its content.
// The line is 8-bit text; PartHeader holds its texts as UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qelsim {

struct PartHeader {
  std::string name;
  uint32_t build = 0;
  uint64_t size = 0;
  uint32_t crc32 = 0;
  std::string text;

  bool operator==(const PartHeader&) const = default;
};

// Parses a header line (without its line end). False when it is not one.
bool ParsePartHeader(const std::string& line, PartHeader& header);
std::string FormatPartHeader(const PartHeader& header);

class PartReceiver {
 public:
  struct Result {
    bool ok = false;
    std::string reason;  // why not ok
    PartHeader header;
    uint64_t received = 0;  // content bytes after the header line
    bool flashImage = false;
    char hardware[2] = {0, 0};  // the two letters after the marker
  };

  void Reset();
  bool Active() const { return total_ > 0; }
  uint64_t total() const { return total_; }
  void Feed(const uint8_t* data, size_t size);
  // True once the header line was read and the size it declares has arrived (or been passed):
  // the part is over and can be judged. A part whose header line is unreadable never is.
  bool Complete() const { return headerValid_ && content_ >= parsed_.size; }
  // Judges what was fed since the last Reset, then resets.
  Result Finish();

 private:
  void ScanMarker(const uint8_t* data, size_t size);

  static constexpr size_t kMaxHeader = 512;
  std::string header_;
  bool headerDone_ = false;
  bool headerTooLong_ = false;
  bool headerValid_ = false;  // header line done and parsed into parsed_
  PartHeader parsed_;
  uint64_t total_ = 0;
  uint64_t content_ = 0;
  uint32_t crc_ = 0;
  size_t matched_ = 0;      // bytes of the marker matched so far
  int lettersWanted_ = 0;   // letters still to take after a full marker
  bool flash_ = false;
  char letters_[2] = {0, 0};
};

}  // namespace qelsim
