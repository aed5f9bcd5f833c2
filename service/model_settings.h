// The scanner's hardware model: keyboard switch, board type, variant, revision and MAC address.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/download_engine.h"
#include "engine/job_outcome.h"
#include "service/mac_settings.h"

namespace pellamar {

// Download thread, with the selected scanner open under scannerId. Reads the model record (buffer
// 0x90), shows the model settings dialog through the engine's prompts (in any job but the model
// settings job itself, only when the model is not set), checks the entries (the dialog again after
// each failed check) and writes the model record and, when the MAC address may be edited, the MAC
// address record. The MAC settings (ReadMacSettings) are read only when the MAC address may be
// edited, before the dialog. A written MAC address becomes the selected entry's macAddressText
// unless the entry holds the search's "no MAC text" (the scanner has no network page to show it).
// 1 = written (the scanner must reboot); 0 = nothing to do; -1 = failed with messageText set (a
// write refused, or malformed MAC settings in the profile, before anything is written); -2 = the
// user cancelled. changes->settings is set once the scanner accepted a write (changes may be null).
int ChangeModelSettings(DownloadEngine& engine, int32_t scannerId, JobChanges* changes = nullptr);

// A 12-digit text gets entry.macSeparator inserted after every pair; in a 17-character text the
// five separators (':', '.' or '-') are replaced by it. True when every pair is two upper-case
// hexadecimal digits and the first three pairs equal one of ranges. text keeps the rewritten form
// also when the range test fails.
bool NormalizeMacAddress(const ScannerEntry& entry, std::string& text,
                         const std::vector<MacRange>& ranges);

}  // namespace pellamar
