// Installing the parts a scanner has received, followed through its status record.
#pragma once

#include <cstdint>

#include "engine/download_engine.h"

namespace pellamar {

// Download thread. Starts the installation (command 0x82) and polls the status every half second
// through the engine's clock until the scanner leaves the installing state. Fails after 30 seconds
// without a change of the reported part percent, or, when the scanner reports no progress, after
// 900 seconds per part. Cancelling is switched off and not polled. 1 = installed; 0 = failed with
// messageText set. changes->firmware is set once the scanner accepted the installation command,
// also when the installation then fails (changes may be null).
int InstallParts(DownloadEngine& engine, int32_t scannerId, uint8_t partCount,
                 JobChanges* changes = nullptr);

}  // namespace pellamar
