// One run of the download thread: its state and steps. Internal to the download thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "download/job_history.h"
#include "engine/download_engine.h"
#include "engine/job_outcome.h"
#include "scanner/scoped_owners.h"

namespace pellamar {

inline constexpr const char* kRebootCancelledText = "Reboot cancelled (scanner will still reboot).";

// Download thread only; one object per job. The end phase releases everything explicitly, in its
// own order; the scoped owners give back whatever an unusual way out left held when the object
// goes, which must be before the engine is marked idle.
class DownloadJob {
 public:
  explicit DownloadJob(DownloadEngine& engine);
  // The whole job up to and including its end phase and the release of the library lock; its
  // outcome, made from what the scanner reported.
  JobOutcome Run();

 private:
  // Where a step sends the job next. The exits decide what the window shows; the ending the
  // outcome reports is set where the job decides it (SetEnding), else by the exit taken.
  enum class Next { Go, EndPhase, ErrorExit, FwErrorExit, CancelExit };

  Next CheckFiles();
  Next Open();
  Next MaintenanceStep();
  Next ServiceJobResult(int result);
  Next Download();
  Next CheckImage();
  Next EnterDownloadMode();
  Next Transfer();
  Next RebootAndConfirm();
  Next RestoreFlashImageIdentity();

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

  // The ending a way to the end phase has decided, with the text it ended with.
  void SetEnding(JobEnding ending, std::string text = {});
  // The outcome as the job started: its kind, the scanner and its build.
  void StartOutcome();
  void FinishOutcome();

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
  bool downloadModeCommanded_ = false;
  std::optional<std::string> buildAfterReboot_;

  // The step under way: a failure fails there.
  JobStep step_ = JobStep::kOpen;
  std::optional<JobEnding> ending_;
  JobOutcome outcome_;

  // Destroyed in reverse order, as the end phase releases: the unit, then the scanner, then the
  // library lock.
  LibraryLock lock_;
  ScopedScanner scanner_;  // follows id_ and engine.scannerOpen
  UnitReservation unit_;   // follows id_
  JobHistory history_;
};

}  // namespace pellamar
