// The worker that enumerates the scanners into the engine's scanner table.
#pragma once

#include "engine/download_engine.h"

namespace pellamar {

// Worker thread body (a WorkerFunction); the library must have been opened by OpenLibraryThread
// (libraryOpen). Refills scanners from entry 0 with the supported scanners (and, when
// packageBesideProgram is set, only those the package fits), at most kMaxScanners; sets
// restoreMacAddress and restoreSerialNumber from the last scanner examined. With a scannerKey only
// the scanners it names enter the table (see scanner/scanner_key.h), and an unsupported scanner
// does not end an automatic search. Polls cancelEvent after each added scanner. Ends by
// signalling idleEvent and posting UM_SEARCH_DONE: (1, number of scanners enumerated) with
// scannerCount set, or (0, 0) on cancel with scannerCount left 0. Returns 0.
int SearchThread(DownloadEngine& engine);

// The connection text of a connection kind: "USB" (1 and 5), "SCSI", "1394", "IP"; null for a
// kind the search does not take.
const char* ConnectionText(int32_t kind);

}  // namespace pellamar
