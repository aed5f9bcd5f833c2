// One overall progress bar over the phases of a download.
#pragma once

#include <cstdint>

#include "engine/download_engine.h"

namespace pellamar {

// Phases: 0 reset, 1 transfer (0..15), 2 installation (15..90), 3 reboot wait (90..99, never
// going back until the next reset). Posts UM_PROGRESS_STEP (overall, 0) to notifyWindow; in phase
// 3 a value below the engine's overallProgressMark (the highest one posted since the last reset)
// is not posted. Called by the one running worker only.
void PostOverallProgress(DownloadEngine& engine, uint8_t phase, uint32_t percent,
                         uint32_t fileNumber = 0, uint32_t fileCount = 0);

}  // namespace pellamar
