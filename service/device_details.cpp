#include "service/device_details.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/control_characters.h"
#include "platform/text_codec.h"
#include "scanner/scoped_owners.h"

namespace pellamar {

namespace {

constexpr int32_t kDetailsBufferId = 0x90;
constexpr int32_t kReadMode = 1;

// The fields of the detailed device information record: offset and size.
constexpr size_t kProductIdAt = 0;
constexpr size_t kProductIdSize = 16;
constexpr size_t kMacTextAt = 16;
constexpr size_t kMacTextSize = 18;
constexpr size_t kBuildIdAt = 34;
constexpr size_t kBuildIdSize = 48;
constexpr size_t kPartSlotsAt = 82;
constexpr size_t kPartSlotSize = 80;
constexpr size_t kPartSlotCount = 20;
constexpr size_t kPreviousBuildIdAt = 1682;
constexpr size_t kPreviousBuildIdSize = 48;
static_assert(kPartSlotsAt + kPartSlotSize * kPartSlotCount == kPreviousBuildIdAt);
static_assert(kPreviousBuildIdAt + kPreviousBuildIdSize == kDeviceDetailsSize);

constexpr const char* kCrLf = "\r\n";

// A scanner's text as the report shows it: its line ends and other control characters as '?', so
// that it stays within its own line and never forges one of the report's.
std::string Shown(const std::string& text) { return ShowControlCharacters(text); }
std::string ShownField(const uint8_t* field, size_t size) { return Shown(FieldText(field, size)); }

// One firmware part slot: the name, its zero byte, and the part's text right after it. A name
// that fills the whole slot leaves no room for a text.
void AppendPart(std::string& report, const uint8_t* slot) {
  const auto* nameEnd = static_cast<const uint8_t*>(std::memchr(slot, 0, kPartSlotSize));
  const size_t nameLength =
      nameEnd != nullptr ? static_cast<size_t>(nameEnd - slot) : kPartSlotSize;
  const size_t textAt = std::min(nameLength + 1, kPartSlotSize);
  report += ShownField(slot, nameLength);
  report += ":\r\n   ";
  report += ShownField(slot + textAt, kPartSlotSize - textAt);
  report += kCrLf;
}

}  // namespace

std::string BuildDeviceDetailsReport(const ScannerEntry& entry, const uint8_t* record) {
  const std::string productId = ShownField(record + kProductIdAt, kProductIdSize);
  const std::string macText = FieldText(record + kMacTextAt, kMacTextSize);
  const std::string buildId = ShownField(record + kBuildIdAt, kBuildIdSize);
  const std::string previousBuildId = ShownField(record + kPreviousBuildIdAt, kPreviousBuildIdSize);

  std::string report = "\t- Scanner Details -\r\n\r\nProduct Type:\t";
  report += Shown(entry.productName) + kCrLf;
  report += "Product ID:\t" + Shown(entry.vendorName) + "-" + productId + kCrLf;
  report += "Serial Number:\t" + Shown(entry.serialNumber) + kCrLf;
  if (macText != kNoneText) report += "MAC Address:\t" + Shown(macText) + kCrLf;
  if (entry.ipAddress != kNoneText) report += "IP Address:\t" + Shown(entry.ipAddress) + kCrLf;
  if (entry.hostName != kNoneText) report += "IP Hostname:\t" + Shown(entry.hostName) + kCrLf;
  report += "Previous Build ID:\t";
  report += previousBuildId.empty() ? std::string(kNoneText) : previousBuildId;
  report += "\r\nBuild ID:\t\t";
  report += buildId.empty() ? std::string("00000") : buildId;
  report += "\r\n\r\nFirmware Parts:\r\n\r\n";
  for (size_t i = 0; i < kPartSlotCount; ++i) {
    const uint8_t* slot = record + kPartSlotsAt + i * kPartSlotSize;
    if (slot[0] != 0) AppendPart(report, slot);
  }
  return report;
}

bool ReadDeviceDetails(ScanLibrary& lib, const ScannerEntry& entry, std::string& text) {
  const int32_t id = entry.scannerId;
  if (lib.scanOpenScanner(id) != 0) {
    text = "Can't open selected scanner!";
    return false;
  }
  ScopedScanner open(lib, id);

  std::array<uint8_t, kDeviceDetailsSize> record{};
  if (lib.scanReadBuffer(id, record.data(), kReadMode, kDetailsBufferId, 0,
                         static_cast<int32_t>(record.size())) != 0) {
    text = "Unable to read scanner information!";
    open.Close();
    return false;
  }
  open.Close();
  text = BuildDeviceDetailsReport(entry, record.data());
  return true;
}

}  // namespace pellamar
