// The worker that enumerates the scanners into the engine's scanner table.
#pragma once

#include "engine/download_engine.h"

namespace pellamar {

// Worker thread body (a WorkerFunction); the library must have been opened by OpenLibraryThread
// (libraryOpen). Refills scanners from entry 0 with the supported scanners (and, when
// packageBesideProgram is set, only those the package fits), at most kMaxScanners; sets
// restoreMacAddress and restoreSerialNumber from the last scanner examined. Polls cancelEvent
// after each added scanner. Ends by signalling idleEvent and posting UM_SEARCH_DONE: (1, number of
// scanners enumerated) with scannerCount set, or (0, 0) on cancel with scannerCount left 0.
// Returns 0.
int SearchThread(DownloadEngine& engine);

}  // namespace pellamar
