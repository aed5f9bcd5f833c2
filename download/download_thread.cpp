#include "download/download_thread.h"

#include "download/download_job.h"
#include "engine/messages.h"
#include "engine/overall_progress.h"
#include "engine/worker.h"

namespace pellamar {

int DownloadThread(DownloadEngine& engine) {
  JobOutcome outcome;
  {
    // The job, its work buffer and its scoped owners are gone before the engine is idle.
    DownloadJob job(engine);
    outcome = job.Run();
  }
  // Also before idle: the reset writes the engine's overall progress mark.
  PostOverallProgress(engine, 0, 0);
  const WParam searchAgain = outcome.searchAgain ? 1 : 0;
  engine.jobOutcome = std::move(outcome);
  FinishWorker(engine, UM_DOWNLOAD_DONE, searchAgain, 0);
  return 0;
}

}  // namespace pellamar
