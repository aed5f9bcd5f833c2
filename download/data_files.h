// Data files written to a scanner (not installed, no reboot).
#pragma once

#include <cstdint>

#include "engine/download_engine.h"

namespace pellamar {

// Download thread; workBuffer holds 65535 bytes and is the only buffer a file passes through.
// Sends each of the dataFileCount entries of dataFiles to buffer 0x88: its bare name (after the
// last '/' or '\', as 8-bit text without a terminating zero), its content in chunks, then reads the
// device status. 1 = all sent, or cancelled (then *cancelled = 1; cancelled may be null); 0 =
// failed with messageText set. Cancelling is polled before each chunk but never switched on here.
// changes->dataFiles is set once the scanner accepted a file's name: it keeps even a file cut
// short (changes may be null).
int SendDataFiles(DownloadEngine& engine, int32_t scannerId, uint8_t* workBuffer,
                  int32_t* cancelled, JobChanges* changes = nullptr);

}  // namespace pellamar
