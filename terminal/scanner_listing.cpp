/*
 * Runs the library opening and the scanner search on the calling thread and turns what they leave
 * in the engine into a listing. ListScanners lends the engine an EndMessages target, which catches
 * the two result codes that would go to a window, then has JudgePackage ask each listed scanner
 * about the package when one is given. The engine's scanner table is the shared state: the search
 * fills it and the later steps read it by index.
 */
#include "terminal/scanner_listing.h"

#include <mutex>

#include "engine/messages.h"
#include "firmware/package_info.h"
#include "firmware/package_path.h"
#include "scanner/open_library_thread.h"
#include "scanner/package_support.h"
#include "scanner/scoped_owners.h"
#include "scanner/search_thread.h"

namespace pellamar {

namespace {

// Stands in for a window: keeps the workers' end messages; progress and texts are dropped.
class EndMessages final : public MessageTarget {
 public:
  intptr_t Send(uint32_t, WParam, LParam) override { return 0; }
  // Keeps a search result only when wparam is not zero; otherwise found_ stays as it was. The lock
  // lets one thread post while another reads.
  void Post(uint32_t message, WParam wparam, LParam lparam) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (message == UM_LIBRARY_OPENED) openResult_ = static_cast<int32_t>(lparam);
    if (message == UM_SEARCH_DONE && wparam != 0) found_ = static_cast<int32_t>(lparam);
  }
  int32_t openResult() {
    std::lock_guard<std::mutex> lock(mutex_);
    return openResult_;
  }
  int32_t found() {
    std::lock_guard<std::mutex> lock(mutex_);
    return found_;
  }

 private:
  std::mutex mutex_;
  int32_t openResult_ = 0;  // guarded by mutex_
  int32_t found_ = 0;       // guarded by mutex_
};

// The fit is decided first; the firmware status counts only for kFits, so kFailed gives kUnknown
// even with kFirmwareSame.
PackageVerdict VerdictOf(PackageFit fit, uint8_t firmwareStatus) {
  switch (fit) {
    case PackageFit::kModelNotSet:
      return PackageVerdict::kUpdate;  // the search offers such a scanner the update
    case PackageFit::kNotSupported:
      return PackageVerdict::kUnsupported;
    case PackageFit::kFailed:
      return PackageVerdict::kUnknown;
    case PackageFit::kFits:
      break;
  }
  switch (firmwareStatus) {
    case kFirmwareSame:
      return PackageVerdict::kCurrent;
    case kFirmwareNewer:
      return PackageVerdict::kNewer;
    case kFirmwareOlder:
    case kFirmwareIncomplete:
    case kFirmwareInvalid:
      return PackageVerdict::kUpdate;
    default:
      return PackageVerdict::kUnknown;
  }
}

// Opens the scanner, has it judge the package description and closes it again.
PackageVerdict JudgePackage(DownloadEngine& engine, size_t index) {
  ScanLibrary& lib = engine.scanLib();
  const int32_t id = engine.scanners[index].scannerId;
  if (lib.scanOpenScanner(id) != 0) return PackageVerdict::kUnknown;
  // Created only after a successful open, so that a scanner that did not open is not closed.
  ScopedScanner open(lib, id);
  const PackageFit fit = CheckPackageFit(engine, static_cast<int32_t>(index), id, 1);
  return VerdictOf(fit, engine.scanners[index].firmwareStatus);
}

}  // namespace

ScannerListing ListScanners(DownloadEngine& engine, const std::string& packagePath,
                            const std::function<std::string()>& libraryPath) {
  ScannerListing listing;
  EndMessages ends;
  MessageTarget* window = engine.notifyWindow;
  // ends lives on this stack frame, so the old target must be back before the function returns.
  engine.notifyWindow = &ends;
  // Every supported scanner, and none of them judged during the search: the verdicts come after.
  engine.automaticMode = 0;
  engine.commandLineParts = 0;
  engine.packageBesideProgram = 0;
  engine.scannerKey.clear();

  OpenLibraryThread(engine);
  listing.openResult = ends.openResult();
  listing.libraryOpened = engine.libraryOpen != 0;
  if (libraryPath) listing.libraryPath = libraryPath();
  if (listing.libraryOpened) {
    SearchThread(engine);
    listing.found = ends.found();

    if (!packagePath.empty()) {
      // The split works on the engine's own path, so that is stored first.
      engine.packagePath = packagePath;
      SplitPackagePath(engine);
      listing.packagePath = packagePath;
      listing.packageBuild = ReadPackageBuild(packagePath);
    }
    for (int32_t i = 0; i < engine.scannerCount && i < kMaxScanners; ++i) {
      const auto index = static_cast<size_t>(i);
      ListedScanner scanner;
      scanner.index = i + 1;
      // Judged before the entry is copied, so that the listing's copy includes what the check left
      // in it.
      if (!packagePath.empty()) scanner.verdict = JudgePackage(engine, index);
      scanner.entry = engine.scanners[index];
      listing.scanners.push_back(std::move(scanner));
    }

    engine.scanLib().scanApplyDataProcessing(1);
    engine.scanLib().scanCloseLib();
    engine.libraryOpen = 0;
  }
  engine.notifyWindow = window;
  return listing;
}

int ListingExitCode(const ScannerListing& listing) {
  // Only kUnsupported counts against a scanner: one unsupported and one unknown give 0, an empty
  // list gives 1.
  for (const ListedScanner& scanner : listing.scanners) {
    if (scanner.verdict != PackageVerdict::kUnsupported) return 0;
  }
  return 1;
}

}  // namespace pellamar
