// The worker that runs one job on one scanner, from opening it to its reboot.
#pragma once

#include <cstdint>

#include "engine/download_engine.h"

namespace pellamar {

// UM_DOWNLOAD_DONE's lparam: how the job ended.
enum JobOutcome : uint8_t {
  kJobDone = 0,       // done; also a failure in the main dialog, whose error box has been shown
  kJobCancelled = 1,  // cancelled or refused; also every unsuccessful job in automatic mode
  kJobFailed = 2,     // failed in wizard mode
};

// Worker thread body (a WorkerFunction). Works on scanners[selectedScanner] with the job the user
// interface chose before the start: maintenanceJob 1 to 3 a service job; 0 a download, of data
// files (dataFilesJob), part files or flash image parts (fwPartsJob, flashImageMode), or else the
// package at packageFolder. Opens, reserves and checks the scanner, runs the job, reboots the
// scanner when the job changed it, and ends the same way on every way out: the unit released and
// the scanner closed when open, the work buffer freed, the library lock released, idleEvent
// signalled, then UM_DOWNLOAD_DONE (search again, JobOutcome) posted once. Returns 0.
int DownloadThread(DownloadEngine& engine);

}  // namespace pellamar
