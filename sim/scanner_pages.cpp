// Inquiry data, the identity and network pages, the readiness byte.
#include <algorithm>
#include <cstring>

#include "sim/cp1252.h"
#include "sim/sim_codes.h"
#include "sim/virtual_scanner.h"

namespace qelsim {

namespace {

// Answers inquiries from config_ and state_: each page is built at full size in a zeroed local
// array, and Copy then cuts or fills it to the caller's length. Pages the scanner is not
// configured for are refused. The readiness byte can be read through Read and is changed here only
// by TestUnitReady.
constexpr int32_t kPageSize = 255;

// Text is converted first, so the width counts single-byte characters. Longer text is cut, shorter
// text is filled with spaces and gets no terminating zero.
void PutPadded(uint8_t* field, size_t size, const std::string& utf8) {
  std::memset(field, ' ', size);
  const std::string bytes = Utf8ToCp1252(utf8);
  std::memcpy(field, bytes.data(), std::min(size, bytes.size()));
}

}  // namespace

// A buffer longer than the record is zero-filled and answered with kShortRecord, though the whole
// record has been delivered: 200 bytes asked of a 128-byte record give 128 bytes and 72 zeros. The
// inquiry functions drop this result and return kOk.
int32_t VirtualScanner::Copy(uint8_t* buffer, int32_t length, const uint8_t* record, int32_t size) {
  std::memcpy(buffer, record, static_cast<size_t>(std::min(length, size)));
  if (length > size) {
    std::memset(buffer + size, 0, static_cast<size_t>(length - size));
    return kShortRecord;
  }
  return kOk;
}

int32_t VirtualScanner::TestUnitReady() {
  // Refused before the unit attention is touched, so it is still there once the scanner is warm.
  if (WarmingUp()) return Refuse(kAscBecomingReady);
  if (session_.readiness == 10) session_.readiness = 0;  // the unit attention is cleared by this command
  return kOk;
}

int32_t VirtualScanner::Inquiry(uint8_t* buffer, int32_t length) {
  uint8_t data[36] = {};
  data[0] = 0x06;  // scanner device
  data[2] = 0x02;
  data[3] = 0x02;
  // The number of bytes after this one: 36 - 5.
  data[4] = 31;
  PutPadded(data + 8, 8, config_.inquiryVendor);
  PutPadded(data + 16, 16, config_.inquiryProduct);
  // Only four digits fit: build 120345 is shown as "0345".
  const std::string revision = std::to_string(state_.build % 10000);
  PutPadded(data + 32, 4, std::string(4 - std::min<size_t>(4, revision.size()), '0') + revision);
  Copy(buffer, length, data, 36);
  return kOk;
}

int32_t VirtualScanner::InquiryPage(uint8_t* buffer, int32_t length, int32_t page) {
  uint8_t data[kPageSize] = {};
  data[0] = 0x06;
  // Both page numbers share one layout, but a scanner answers only the one it is configured for.
  if (page == 0xC0 || page == 0xFF) {
    const bool answers = (page == 0xC0 && config_.identityPage == "C0") ||
                         (page == 0xFF && config_.identityPage == "FF");
    if (!answers) return Refuse(kAscInvalidField);
    data[1] = static_cast<uint8_t>(page);
    data[3] = static_cast<uint8_t>(config_.identityLength);
    data[63] = static_cast<uint8_t>(config_.supportLevel);
    data[66] = static_cast<uint8_t>(state_.variant);
    // The serial number is the one field whose place differs between the two pages.
    PutField(data + (page == 0xC0 ? 129 : 132), 12, state_.serialNumber, false);
    data[146] = static_cast<uint8_t>(config_.support146);
    data[179] = static_cast<uint8_t>(state_.boardLetter);
    // A shorter page ends after its length byte's count.
    const int32_t end = 4 + config_.identityLength;
    // Clears what was written past the end: with a length of 96 the page ends at byte 100, so
    // serial number, byte 146 and board letter vanish. The length must lie between 0 and 251, or
    // the size computed here goes wrong.
    std::memset(data + end, 0, static_cast<size_t>(kPageSize - end));
  } else if (page == 0xC7) {
    const NetworkConfig& n = config_.network;
    if (!n.present) return Refuse(kAscInvalidField);
    data[1] = 0xC7;
    data[3] = kPageSize - 4;
    // A text as long as its room fills it with no terminating zero; the next field follows.
    PutField(data + 4, 10, n.build.value_or(std::to_string(state_.build)), false);
    PutField(data + 14, 30, n.ip, false);
    PutField(data + 44, 16, n.productId.value_or(state_.productId), false);
    PutField(data + 60, 40, n.suffix.value_or(state_.suffix), false);
    // An address of zeros is shown as "- none -", unless the configuration gives a text of its
    // own. Most fields here follow that pattern: a configured value wins over the scanner's state.
    const std::string mac = MacIsZero(state_.mac) ? "- none -" : MacText(state_.mac, n.macSeparator);
    PutField(data + 100, 18, n.macText.value_or(mac), false);
    PutField(data + 118, 32, n.vendor.value_or(state_.vendor), false);
    PutField(data + 150, 32, n.product.value_or(config_.inquiryProduct), false);
    PutField(data + 182, 65, n.hostName, false);
    // Without configured flags, 4 marks a scanner that enters download mode without a restart. The
    // high byte goes first.
    const uint16_t flags = n.flags.value_or(config_.reinitialises ? 0 : 4);
    data[247] = static_cast<uint8_t>(flags >> 8);
    data[248] = static_cast<uint8_t>(flags & 0xFF);
  } else {
    return Refuse(kAscInvalidField);
  }
  Copy(buffer, length, data, kPageSize);
  return kOk;
}

int32_t VirtualScanner::Read(uint8_t* buffer, int32_t length, int32_t dataType, int32_t qualifier,
                             int32_t* transferred) {
  if (transferred != nullptr) *transferred = 0;
  if (dataType != 0x80 || qualifier != 0) return Refuse(kAscInvalidField);
  if (length < 1) return Refuse(kAscInvalidParameter);
  std::memset(buffer, 0, static_cast<size_t>(length));
  // Reading does not clear the unit attention, unlike TestUnitReady. 3 hides the real value while
  // the scanner warms up.
  buffer[0] = WarmingUp() ? 3 : session_.readiness;
  // Only one byte carries data, however long the buffer is.
  if (transferred != nullptr) *transferred = 1;
  return kOk;
}

std::string VirtualScanner::HostIp() const { return config_.network.present ? config_.network.ip : ""; }

std::string VirtualScanner::HostName() const {
  return config_.network.present ? config_.network.hostName : "";
}

}  // namespace qelsim
