// The package description and the date and time record written to a scanner before a download.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>

#include "engine/download_engine.h"

namespace pellamar {

constexpr size_t kAdditionalInfoSize = 22;
using AdditionalInfoRecord = std::array<uint8_t, kAdditionalInfoSize>;

// The date and time record of a local time: "Mmm dd yyyy" (English month abbreviation, whatever
// the locale) at 0 in a 13-byte field, "hh:mm:ss" at 13 in a 9-byte field, zero-filled. A field
// whose text cannot be formed (a value out of range, a date longer than 12 characters) is all zero.
AdditionalInfoRecord BuildAdditionalInfoRecord(const std::tm& local);

// Download thread; workBuffer holds 65535 bytes. Sends "release.nfo" in text mode (CR LF as LF,
// 0x1A ends it) to buffer 0x84: from packageFolder, or in a part-files job from the folder of the
// first part file, where a missing file is no error. Then reads the device status into the start
// of workBuffer. 1 = sent and the status is good; 0 = failed with messageText set.
int SendReleaseInfo(DownloadEngine& engine, int32_t scannerId, uint8_t* workBuffer);

// Download thread; workBuffer holds the status record left by SendReleaseInfo. When its byte 19
// asks for it, writes the record of the current local time to buffer 0x8a and reads the status
// again into workBuffer. 1 = not wanted, or sent and the status is good; 0 = failed with
// messageText set.
int SendAdditionalInfo(DownloadEngine& engine, int32_t scannerId, uint8_t* workBuffer);

}  // namespace pellamar
