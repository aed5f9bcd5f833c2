// A scanner whose identity an interrupted flash image erased gets it back from the update history.
#pragma once

#include "engine/download_engine.h"

namespace pellamar {

// Flash image jobs only. For the MAC address and the serial number the selected scanner does not
// show: when the newest record of the scanner that names the value is a flash image that never
// completed (interrupted, failed or cancelled), the value goes into the scanner's entry, so that
// the restore after this image writes it back. True when the entry got a value.
bool RecoverIdentityFromHistory(DownloadEngine& engine);

}  // namespace pellamar
