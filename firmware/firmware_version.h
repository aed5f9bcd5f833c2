// Presenting the scanner's verdict on a package and asking whether to download it.
#pragma once

#include <cstdint>

#include "engine/download_engine.h"

namespace pellamar {

// Download thread; boxes go through engine.prompts() and block until answered. status is the
// device status record (kStatusRecordSize bytes) produced for the package description just sent.
// settingsChanged: the model settings were changed just before. Composes "Scanner has build" and
// "Build to download" in messageText and applies the verdict by run mode: the wizard always goes
// on, the automatic mode never asks, the interactive mode asks.
// *versionResult = 1 when the scanner list must be searched again, *rebootRequired = 1 when the
// changed settings need a reboot; either may be null and is written only when set.
enum class VersionDecision {
  kDownload,
  kNothingToDo,  // the scanner runs the package's build, or a newer one the run keeps
  kDeclined,     // the user answered No
  kFailed,       // unknown verdict, messageText holds the error
};
VersionDecision CheckFirmwareVersion(DownloadEngine& engine, int32_t scannerId,
                                     const uint8_t* status, int32_t settingsChanged,
                                     int32_t* versionResult, int32_t* rebootRequired);

}  // namespace pellamar
