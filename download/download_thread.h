// The worker that runs one job on one scanner, from opening it to its reboot.
#pragma once

#include <cstdint>

#include "engine/download_engine.h"

namespace pellamar {

// Worker thread body (a WorkerFunction). Works on scanners[selectedScanner] with the job the user
// interface chose before the start (engine.job and its files). Opens, reserves and checks the
// scanner, runs the job, reboots the scanner when the job changed it, and ends the same way on
// every way out: the unit released and the scanner closed when open, the work buffer freed, the
// library lock released, the outcome stored in engine.jobOutcome, idleEvent signalled, then
// UM_DOWNLOAD_DONE (the outcome's searchAgain, 0) posted once. Returns 0.
int DownloadThread(DownloadEngine& engine);

}  // namespace pellamar
