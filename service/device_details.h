// The device details report: what a scanner tells about itself in its detailed device
// information record (buffer 0x90, 1730 bytes), with what the search found out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/scan_library.h"
#include "engine/scanner_entry.h"

namespace pellamar {

constexpr size_t kDeviceDetailsSize = 1730;

// The report of entry with the record (kDeviceDetailsSize bytes), in the order the technician
// reads it; record texts are read within their fields. The scanner's texts show their line ends
// and other control characters as '?': every line of the report is the report's own. Any thread.
std::string BuildDeviceDetailsReport(const ScannerEntry& entry, const uint8_t* record);

// Opens the entry's scanner for the one read and closes it again. True with the report in text;
// false with the error text in text ("Can't open selected scanner!" or "Unable to read scanner
// information!"). Only while no worker runs (the user-interface thread calls it).
bool ReadDeviceDetails(ScanLibrary& lib, const ScannerEntry& entry, std::string& text);

}  // namespace pellamar
