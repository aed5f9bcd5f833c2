// Naming one scanner of the table by a key: its serial number, MAC address, IP address or host
// name.
#pragma once

#include <string>
#include <string_view>

#include "engine/scanner_entry.h"

namespace pellamar {

// The texts of an entry as a user would quote them; each is empty when the scanner reports none
// (the search's "- none -", "0.0.0.0" and all-zero MAC address placeholders).
std::string SerialNumberOf(const ScannerEntry& entry);
// The network page's MAC text, else the MAC address read from the scanner as "00-1B-2C-00-00-11".
std::string MacAddressOf(const ScannerEntry& entry);
std::string IpAddressOf(const ScannerEntry& entry);
std::string HostNameOf(const ScannerEntry& entry);

// True when the serial number, MAC address, IP address or host name equals key, letter case
// ignored; a MAC address matches with any of the separators '-', ':' and '.'. An empty key and
// the placeholders never match.
bool MatchesScannerKey(const ScannerEntry& entry, std::string_view key);

}  // namespace pellamar
