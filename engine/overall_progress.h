// One overall progress bar over the phases of a download.
#pragma once

#include <cstdint>

#include "platform/message_target.h"

namespace pellamar {

// Phases: 0 reset, 1 transfer (0..15), 2 installation (15..90), 3 reboot wait (90..99, never
// going back until the next reset). Posts UM_PROGRESS_STEP (overall, 0) to window; in phase 3 a
// value below the highest one posted since the last reset is not posted.
// Called by the one running worker only.
void PostOverallProgress(MessageTarget* window, uint8_t phase, uint32_t percent,
                         uint32_t fileNumber = 0, uint32_t fileCount = 0);

// The highest overall percent posted in phase 3 since the last reset.
uint32_t OverallProgressMark();

}  // namespace pellamar
