// Waiting for a restarting scanner and finding it again among all scanners.
#pragma once

#include <cstdint>
#include <string>

#include "engine/download_engine.h"

namespace pellamar {

// Results of WaitForReboot.
constexpr int kRebootBack = 0;
constexpr int kRebootTimeout = 1;
constexpr int kRebootCancelled = 2;

// Download thread. The scanner must be open; it is closed first and scannerOpen cleared. Shows
// text first unless empty, then sleeps in one-second steps on the engine's clock with a progress
// bar cycling every bootSeconds + 10 seconds, looks for the scanner once more than bootSeconds + 8
// seconds have passed, and polls cancelEvent once a second. Gives up after 300 seconds, after one
// last look. kRebootBack: open again under scannerId (possibly a new identifier), scannerOpen set;
// kRebootTimeout: "Reboot time-out!" in messageText; kRebootCancelled. Otherwise the scanner stays
// closed.
int WaitForReboot(DownloadEngine& engine, int32_t& scannerId, const std::string& text,
                  uint32_t bootSeconds);

// Rescans and walks the enumeration for a scanner of the selected entry's connection kind that
// passes both identity checks and is no other scanner of the last search (another entry's
// identifier). 0 = found: left open, its identifier in scannerId, scannerOpen set;
// -1 = not found (scannerId untouched).
int FindScannerAgain(DownloadEngine& engine, int32_t& scannerId);

// The scanner's MAC address text (network page) equals the selected entry's, ignoring letter
// case; a scanner without the page, or with an empty text there, reads "00-00-00-00-00-00" as
// the search stores it. In a flash image job a scanner without an address ("- none -" or all
// zeros), as an installed image leaves it, matches too. 0 = match, -1 = no match.
int MacAddressMatches(DownloadEngine& engine, int32_t scannerId);

// The scanner's serial number (identity page; empty reads "- none -") equals the selected entry's
// exactly; in a flash image job "- none -" matches too. 0 = match, -1 = no match or no page.
int SerialNumberMatches(DownloadEngine& engine, int32_t scannerId);

}  // namespace pellamar
