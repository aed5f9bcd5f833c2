#include "download/download_thread.h"

#include "download/download_job.h"
#include "engine/messages.h"
#include "engine/overall_progress.h"
#include "engine/worker.h"

namespace pellamar {

int DownloadThread(DownloadEngine& engine) {
  JobReport report;
  {
    // The job, its work buffer and its scoped owners are gone before the engine is idle.
    DownloadJob job(engine);
    report = job.Run();
  }
  // Also before idle: the reset writes the engine's overall progress mark.
  PostOverallProgress(engine, 0, 0);
  FinishWorker(engine, UM_DOWNLOAD_DONE, static_cast<WParam>(report.searchAgain), report.outcome);
  return 0;
}

}  // namespace pellamar
