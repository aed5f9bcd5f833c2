// Reads of buffers: the device status record, part name requests and the service records.
#include <algorithm>
#include <cstring>

#include "sim/cp1252.h"
#include "sim/sim_codes.h"
#include "sim/virtual_scanner.h"

namespace qelsim {

namespace {

// Builds the records that answer buffer reads, each at full size before Copy fits it to the
// caller's length. Two of the reads also drive the transfer: a status read closes open transfers
// and reports their outcome, and a name request closes them and picks the next part to send. The
// remaining records only show state_ and config_.
constexpr int32_t kStatusSize = 128;
constexpr int32_t kModelSize = 34;
// 16 for the product id, 18 for the address, 48 for the build id, 20 part slots of 80 and 48 for
// the previous build id.
constexpr int32_t kDetailsSize = 1730;
constexpr int32_t kNameSize = 128;
constexpr char kNoMoreFiles[] = "_NO_MORE_FILES_";

// Highest byte first: 0x00012345 is stored as 00 01 23 45.
void PutBe32(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value >> 24);
  at[1] = static_cast<uint8_t>(value >> 16);
  at[2] = static_cast<uint8_t>(value >> 8);
  at[3] = static_cast<uint8_t>(value);
}

}  // namespace

void VirtualScanner::StatusRecord(uint8_t* r) {
  std::memset(r, 0, kStatusSize);
  // A pending error hides the session's error for one read only; the next record shows
  // session_.error again.
  r[0] = session_.pendingError != 0 ? session_.pendingError : session_.error;
  session_.pendingError = 0;
  PutBe32(r + 1, state_.build);
  r[5] = state_.test ? 1 : 0;
  // Without a described package these bytes stay zero, so a verdict of 0 means "same" only when a
  // package is there.
  if (session_.package) {
    PutBe32(r + 6, session_.package->build);
    r[10] = session_.package->test ? 1 : 0;
    r[11] = session_.verdict;
    r[13] = session_.package->factoryReset ? 1 : 0;
    PutField(r + 88, 40, session_.package->suffix);
  }
  r[12] = session_.downloadState;
  r[19] = session_.wantsDate ? 1 : 0;
  r[21] = session_.partIndex;
  // While installing, the parts being written; otherwise all parts requested for the package,
  // including those already received.
  const size_t parts = session_.installing ? session_.installingParts.size() : session_.toRequest.size();
  r[22] = static_cast<uint8_t>(std::min<size_t>(255, parts));
  if (config_.reportsInstallProgress) {
    r[24] = 1;
    r[25] = session_.partPercent;
    // 255 says that the scanner gives no overall figure, which no real percentage can reach.
    r[26] = config_.reportsOverallPercent ? session_.overallPercent : 255;
    r[27] = static_cast<uint8_t>(config_.bootSeconds);
  }
  PutField(r + 48, 40, state_.suffix);
}

void VirtualScanner::ModelRecord(uint8_t* r) const {
  std::memset(r, 0, kModelSize);
  PutField(r, 16, state_.productId, false);  // 16 characters fill the field unterminated
  std::string mac = "- none -";
  // A scanner whose address cannot be written shows "- none -" even if it has one. A writable but
  // empty address is shown as zeros.
  if (config_.macWritable) {
    mac = MacIsZero(state_.mac) ? "00.00.00.00.00.00" : MacText(state_.mac, config_.network.macSeparator);
  }
  PutField(r + 16, 18, mac);
}

void VirtualScanner::DetailsRecord(uint8_t* r) const {
  std::memset(r, 0, kDetailsSize);
  PutField(r, 16, state_.productId, false);
  PutField(r + 16, 18, MacIsZero(state_.mac) ? "- none -" : MacText(state_.mac, config_.network.macSeparator));
  PutField(r + 34, 48, state_.buildId);
  for (size_t i = 0; i < state_.parts.size() && i < 20; ++i) {
    uint8_t* slot = r + 82 + i * 80;
    const std::string name = Utf8ToCp1252(state_.parts[i].name);
    const std::string text = Utf8ToCp1252(state_.parts[i].text);
    // Name and text share 78 of the 80 bytes, which leaves a zero between them and one at the end.
    // After a name of 10 characters, 68 remain for the text; a name of 78 leaves none.
    const size_t nameLength = std::min<size_t>(name.size(), 78);
    std::memcpy(slot, name.data(), nameLength);
    const size_t textLength = std::min(text.size(), 78 - nameLength);
    std::memcpy(slot + nameLength + 1, text.data(), textLength);
  }
  PutField(r + 1682, 48, state_.previousBuildId);
}

std::vector<uint8_t> VirtualScanner::VendorList() const {
  const size_t size = static_cast<size_t>(config_.vendorEntrySize);
  std::vector<uint8_t> list(2 + size * config_.vendors.size(), 0);
  // Two bytes lead the list, entry size and entry count: three vendors of 16 bytes make a record
  // of 50.
  list[0] = static_cast<uint8_t>(size);
  list[1] = static_cast<uint8_t>(config_.vendors.size());
  for (size_t i = 0; i < config_.vendors.size(); ++i) PutField(list.data() + 2 + i * size, size, config_.vendors[i]);
  return list;
}

int32_t VirtualScanner::NextRequestedName(uint8_t* buffer, int32_t length) {
  if (session_.downloadState != 1) return Refuse(kAscSequenceError, kErrNotInDownloadMode);
  // Must precede the clearing of currentRequest, because FinishPart compares the arrived part with
  // that name.
  FinishTransfers();
  session_.currentRequest.clear();
  for (const std::string& name : session_.toRequest) {
    // Missing names are passed over as well, so one absent file does not hold up the rest.
    if (session_.received.count(name) == 0 && session_.missing.count(name) == 0) {
      session_.currentRequest = name;
      break;
    }
  }
  // From here on, a status read without any chunk in between marks this name as missing.
  session_.awaitingPart = !session_.currentRequest.empty();
  uint8_t record[kNameSize];
  const std::string& name = session_.currentRequest;
  // The prefix goes only into the record; currentRequest stays bare, since it is compared with the
  // name in the part's header. When nothing is left, the end marker takes the name's place.
  PutField(record, kNameSize, name.empty() ? kNoMoreFiles : config_.namePrefix + name);
  return Copy(buffer, length, record, kNameSize);
}

int32_t VirtualScanner::ReadBuffer(uint8_t* buffer, int32_t mode, int32_t bufferId, int32_t offset,
                                   int32_t length) {
  if (mode != 1 || offset != 0) return Refuse(kAscInvalidField);
  if (length < 1) return Refuse(kAscInvalidParameter);
  switch (bufferId) {
    case 0x80: {
      // Runs before the record is built, so an error found while closing a transfer shows up in
      // this same read.
      FinishTransfersAtStatusRead();
      uint8_t record[kStatusSize];
      StatusRecord(record);
      return Copy(buffer, length, record, kStatusSize);
    }
    case 0x81:
      return NextRequestedName(buffer, length);
    case 0x90: {
      // The length tells the model record from the detailed device information.
      if (length <= kModelSize) {
        uint8_t record[kModelSize];
        ModelRecord(record);
        return Copy(buffer, length, record, kModelSize);
      }
      std::vector<uint8_t> record(kDetailsSize);
      DetailsRecord(record.data());
      return Copy(buffer, length, record.data(), kDetailsSize);
    }
    case 0x91: {
      const std::vector<uint8_t> list = VendorList();
      return Copy(buffer, length, list.data(), static_cast<int32_t>(list.size()));
    }
    case 0x28: {
      uint8_t record[12];
      // Twelve characters fill the field with no terminating zero.
      PutField(record, 12, state_.serialNumber, false);
      return Copy(buffer, length, record, 12);
    }
    case 0xF4:
      // The raw six bytes, whether or not the address can be written.
      return Copy(buffer, length, state_.mac.data(), 6);
    default:
      return Refuse(kAscInvalidField, kErrInvalidBufferId);
  }
}

}  // namespace qelsim
