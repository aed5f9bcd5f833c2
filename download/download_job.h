// One run of the download thread: its state and steps. Internal to the download thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "download/job_history.h"
#include "engine/download_engine.h"
#include "scanner/scoped_owners.h"

namespace pellamar {

// What the end report carries: UM_DOWNLOAD_DONE's wparam and lparam.
struct JobReport {
  int32_t searchAgain = 0;
  uint8_t outcome = 0;
};

// Download thread only; one object per job. The end phase releases everything explicitly, in its
// own order; the scoped owners give back whatever an unusual way out left held when the object
// goes, which must be before the engine is marked idle.
class DownloadJob {
 public:
  explicit DownloadJob(DownloadEngine& engine);
  // The whole job up to and including its end phase and the release of the library lock.
  JobReport Run();

 private:
  // Where a step sends the job next.
  enum class Next { Go, EndPhase, ErrorExit, FwErrorExit, CancelExit };

  Next Open();
  Next MaintenanceStep();
  Next ServiceJobResult(int result);
  Next Download();
  Next EnterDownloadMode();
  Next Transfer();
  Next RebootAndConfirm();

  void Exit(Next next);
  void ErrorExit();
  void CancelExit();
  void EndPhase();
  void RebootInEndPhase();

  // A two-byte command; false when refused.
  bool Command(int32_t bufferId, uint8_t second = 0);
  std::string FwErrorText();
  void Inform(const std::string& text);
  // Notes the scanner's build from a status record read after a reboot.
  void NoteBuildAfterReboot();
  // The build the job left the scanner on, when known.
  std::optional<std::string> BuildAfter() const;

  DownloadEngine& engine_;
  ScanLibrary& lib_;
  std::vector<uint8_t> work_;
  int32_t id_ = 0;
  bool reinitialises_ = false;
  bool settingsChanged_ = false;
  bool transferStarted_ = false;
  int32_t rebootRequired_ = 0;
  int32_t versionResult_ = 0;
  int32_t cancelled_ = 0;
  uint8_t partCount_ = 0;
  uint32_t bootTime_ = 0;
  int32_t searchAgain_ = 0;
  uint8_t outcome_ = 0;
  bool downloadModeCommanded_ = false;
  std::optional<std::string> buildAfterReboot_;

  // Destroyed in reverse order, as the end phase releases: the unit, then the scanner, then the
  // library lock.
  LibraryLock lock_;
  ScopedScanner scanner_;  // follows id_ and engine.scannerOpen
  UnitReservation unit_;   // follows id_
  JobHistory history_;
};

}  // namespace pellamar
