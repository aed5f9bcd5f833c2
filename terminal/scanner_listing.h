// --list: the scanners a search finds, each with its verdict on a package.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/download_engine.h"

namespace pellamar {

// What a scanner would do with the package, as the scanner itself judged the description.
enum class PackageVerdict {
  kNoPackage,    // no package to judge
  kUpdate,       // older, incomplete or invalid firmware, or a model not set yet: would be updated
  kCurrent,      // already at this firmware
  kNewer,        // newer firmware (updated only with -o)
  kUnsupported,  // the package does not support this scanner
  kUnknown,      // the check failed, or the scanner answered a verdict outside 0 to 4
};

struct ListedScanner {
  int index = 0;  // from 1, in the order of the search
  ScannerEntry entry;
  PackageVerdict verdict = PackageVerdict::kNoPackage;
};

struct ScannerListing {
  bool libraryOpened = false;
  int32_t openResult = 0;     // OpenLibraryThread's code (0, -151, -111, -117 or -118)
  std::string libraryPath;    // the loaded library's file, when known
  std::string packagePath;    // the package description judged; empty: none
  std::string packageBuild;   // its build text ("12500-main-3.22")
  int32_t found = 0;          // scanners the library enumerated, supported or not
  std::vector<ListedScanner> scanners;
};

// On the calling thread, while no worker runs and the library is closed. Opens the library as
// OpenLibraryThread does, searches as SearchThread does (every supported scanner, as an
// interactive search), sends each listed scanner the package description at packagePath (none
// when empty) and reads its verdict, then closes the library. libraryPath, when set, is asked
// for the library's file while it is open. Failures to open the library raise their boxes
// through the engine's prompts. The engine's notifyWindow is put back as it was.
ScannerListing ListScanners(DownloadEngine& engine, const std::string& packagePath,
                            const std::function<std::string()>& libraryPath = {});

// 0 when at least one scanner was listed that the package (if any) does not refuse, else 1.
int ListingExitCode(const ScannerListing& listing);

}  // namespace pellamar
