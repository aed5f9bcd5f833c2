// The worker that opens (or reopens) the scanner access library.
#pragma once

#include <string>

#include "engine/download_engine.h"

namespace pellamar {

// Worker thread body (a WorkerFunction). Closes an open library first, then opens it, retrying up
// to five times while the library answers busy, one second apart on the engine's clock. Reserved
// and missing-driver answers raise their box through the engine's prompts; any other failure
// raises LibraryOpenFailureText unless in automatic mode. A cancel request while busy
// ends with the library closed and code 0.
// Ends by signalling idleEvent and posting UM_LIBRARY_OPENED (libraryOpen, code) with code 0,
// -151, -111, -117 or -118. Returns 0.
int OpenLibraryThread(DownloadEngine& engine);

// "Unable to open scanner library! (rc=-118)", and on a line of its own why the library could
// not be loaded, when the loader said why (ScanLibrary::LoadError).
std::string LibraryOpenFailureText(const ScanLibrary& library);

}  // namespace pellamar
