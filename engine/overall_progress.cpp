#include "engine/overall_progress.h"

#include <atomic>

#include "engine/messages.h"

namespace pellamar {

namespace {

// Highest percent posted in the reboot phase; written by the running worker only, atomic so that
// a reader on another thread (a test, a later worker) sees a whole value.
std::atomic<uint32_t> overallProgressMark{0};

}  // namespace

void PostOverallProgress(MessageTarget* window, uint8_t phase, uint32_t percent,
                         uint32_t fileNumber, uint32_t fileCount) {
  // Spreads several files evenly over 0 to 100.
  uint32_t scaled = percent;
  if (fileNumber != 0 && fileCount != 0) {
    scaled = (100u / fileCount) * percent / 100u + (100u * fileNumber - 100u) / fileCount;
  }

  uint32_t overall;
  switch (phase) {
    case 0:
      overall = percent;
      overallProgressMark.store(0);
      break;
    case 1:
      overall = scaled * 15u / 100u;
      break;
    case 2:
      overall = scaled * 75u / 100u + 15u;
      break;
    case 3:
      overall = percent * 9u / 100u + 90u;
      if (overall < overallProgressMark.load()) return;
      overallProgressMark.store(overall);
      break;
    default:
      return;  // no such phase: nothing to show
  }
  if (window != nullptr) window->Post(UM_PROGRESS_STEP, overall, 0);
}

uint32_t OverallProgressMark() { return overallProgressMark.load(); }

}  // namespace pellamar
