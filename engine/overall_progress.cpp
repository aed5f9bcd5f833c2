/*
 * Maps each phase's own percentage to its share of one overall bar and posts the result. Only
 * phase 3 keeps a high mark, which phase 0 clears.
 */
#include "engine/overall_progress.h"

#include "engine/messages.h"
#include "engine/notify.h"

namespace pellamar {

void PostOverallProgress(DownloadEngine& engine, uint8_t phase, uint32_t percent,
                         uint32_t fileNumber, uint32_t fileCount) {
  // Spreads several files evenly over 0 to 100.
  uint32_t scaled = percent;
  if (fileNumber != 0 && fileCount != 0) {
    // Files count from 1. File 2 of 3 at 50 percent gives 33 * 50 / 100 + 100 / 3 = 16 + 33 = 49.
    scaled = (100u / fileCount) * percent / 100u + (100u * fileNumber - 100u) / fileCount;
  }

  uint32_t overall;
  switch (phase) {
    case 0:
      overall = percent;
      engine.overallProgressMark = 0;
      break;
    case 1:
      overall = scaled * 15u / 100u;
      break;
    case 2:
      overall = scaled * 75u / 100u + 15u;
      break;
    case 3:
      overall = percent * 9u / 100u + 90u;
      // After 50 percent (94), a later 40 percent (93) is dropped; an equal value is posted again.
      if (overall < engine.overallProgressMark) return;
      engine.overallProgressMark = overall;
      break;
    default:
      return;  // no such phase: nothing to show
  }
  PostToWindow(engine, UM_PROGRESS_STEP, overall, 0);
}

}  // namespace pellamar
