// Streaming firmware part files into a scanner in download mode.
#pragma once

#include <cstdint>
#include <string>

#include "engine/download_engine.h"

namespace pellamar {

// Largest chunk of one buffer write: one byte less than the work buffer.
constexpr int32_t kChunkSize = 65534;
constexpr int32_t kWorkBufferSize = 65535;

// All three run on the download thread. workBuffer holds kWorkBufferSize bytes and is the only
// buffer a file passes through; it also receives status records. They return 1 when done, or when
// the user cancelled (then *cancelled = 1; cancelled may be null); 0 on failure with messageText
// set. Progress is posted to notifyWindow, texts and the cancel switch are sent.

// Sends one file in chunks to buffer 0x85, then reads the device status; 1 when it shows no error.
int SendFile(DownloadEngine& engine, int32_t scannerId, uint8_t* workBuffer,
             const std::string& path, int32_t* cancelled);

// Answers the scanner's requests (buffer 0x81) with files of packageFolder until it names
// "_NO_MORE_FILES_". A requested name counts only by its last path component, so nothing outside
// packageFolder is opened. partCount only scales the overall progress.
int SendPackageParts(DownloadEngine& engine, int32_t scannerId, uint8_t partCount,
                     uint8_t* workBuffer, int32_t* cancelled);

// Sends fwPartFiles in order; in a flash image job (FlashImageJob) each part is installed before
// the next is sent, and changes->firmware is set once an installation has begun (changes may be
// null).
int SendFwPartFiles(DownloadEngine& engine, int32_t scannerId, uint8_t* workBuffer,
                    int32_t* cancelled, JobChanges* changes = nullptr);

}  // namespace pellamar
