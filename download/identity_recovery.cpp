#include "download/identity_recovery.h"

#include <cstdio>
#include <string>
#include <vector>

#include "download/update_records.h"
#include "scanner/scanner_key.h"

namespace pellamar {

namespace {

// "00-1B-2C-00-00-11" (or with ':' or '.') into its six bytes; false when it is not one.
bool ParseMac(const std::string& text, std::array<uint8_t, 6>& bytes) {
  unsigned b[6];
  char s[5];
  if (std::sscanf(text.c_str(), "%2x%c%2x%c%2x%c%2x%c%2x%c%2x", &b[0], &s[0], &b[1], &s[1], &b[2],
                  &s[2], &b[3], &s[3], &b[4], &s[4], &b[5]) != 11 ||
      text.size() != 17) {
    return false;
  }
  bool any = false;
  for (int i = 0; i < 6; ++i) {
    bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(b[i]);
    any = any || b[i] != 0;
  }
  return any;
}

}  // namespace

bool RecoverIdentityFromHistory(DownloadEngine& engine) {
  UpdateHistory* history = engine.env.history;
  if (history == nullptr || !engine.FlashImageJob()) return false;
  ScannerEntry& entry = engine.SelectedEntry();
  const bool needSerial = SerialNumberOf(entry).empty();
  const bool needMac = MacAddressOf(entry).empty();
  if (!needSerial && !needMac) return false;

  const std::vector<UpdateRecord> records = ReadHistoryRecords(history);
  // The newest record of the scanner that names the value: taken when it is a flash image that
  // never completed, whose restore therefore never ran.
  const auto newestWith = [&](auto has) -> const UpdateRecord* {
    for (const UpdateRecord& record : records) {
      if (!RecordIsOf(record, entry) || !has(record)) continue;
      const bool completed = record.result == "done" || record.result == "completed";
      return record.job == "flash image" && !completed ? &record : nullptr;
    }
    return nullptr;
  };
  bool filled = false;
  std::array<uint8_t, 6> mac{};
  if (needMac) {
    const UpdateRecord* r = newestWith([](const UpdateRecord& x) { return !x.macAddress.empty(); });
    if (r != nullptr && ParseMac(r->macAddress, mac)) {
      entry.macAddress = mac;
      entry.macAddressValid = 1;
      // As the search would show it once restored, so that the scanner is known by it again.
      char text[18];
      std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2],
                    mac[3], mac[4], mac[5]);
      entry.macAddressText = text;
      filled = true;
    }
  }
  if (needSerial) {
    const UpdateRecord* r =
        newestWith([](const UpdateRecord& x) { return !x.serialNumber.empty(); });
    if (r != nullptr) {
      entry.serialNumber = r->serialNumber;
      entry.serialNumberPresent = 1;
      filled = true;
    }
  }
  return filled;
}

}  // namespace pellamar
