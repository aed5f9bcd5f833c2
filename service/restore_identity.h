// Putting a scanner's MAC address and serial number back after a flash image.
#pragma once

#include <cstdint>

#include "engine/download_engine.h"

namespace pellamar {

// Download thread, with the selected scanner open under scannerId. Unless in wizard mode, asks
// whether to restore (the answer sets both restoreMacAddress and restoreSerialNumber); writes the
// MAC address recorded by the search (when valid) and the serial number (when present), then
// reboots the scanner and waits for it (bootSeconds as for WaitForReboot; scannerId may change).
// The access code comes from ReadMacSettings when a MAC address is to be restored; malformed MAC
// settings end the job before anything is written. 0 = restored and back, or nothing to restore;
// -1 = failed with messageText set; -2 = the reboot wait was cancelled. *restored (when given)
// tells what was written back.
struct RestoredIdentity {
  bool macAddress = false;    // written
  bool serialNumber = false;  // written and read back
  bool accepted = false;      // the scanner accepted a write (also one that did not read back)
};
int RestoreIdentity(DownloadEngine& engine, int32_t& scannerId, uint32_t bootSeconds,
                    RestoredIdentity* restored = nullptr);

}  // namespace pellamar
