// All state of a run, shared by the windows and the one worker thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "engine/job_kind.h"
#include "engine/job_outcome.h"
#include "engine/scan_library.h"
#include "engine/scanner_entry.h"
#include "engine/transfer_meter.h"
#include "platform/auto_reset_event.h"
#include "platform/clock.h"
#include "platform/message_target.h"
#include "platform/profile.h"
#include "platform/prompts.h"
#include "platform/update_history.h"

namespace pellamar {

constexpr int kMaxScanners = 100;
constexpr int kMaxFiles = 20;

// The platform services the engine and its workers use. Not owned; they outlive the engine.
struct EngineEnvironment {
  Profile* profile = nullptr;
  Clock* clock = nullptr;
  Prompts* prompts = nullptr;
  // The scanner access library; must be set before a worker or a window uses it.
  ScanLibrary* scanLibrary = nullptr;
  // True when the maker's factory tool is installed; null means no probe (false).
  std::function<bool()> probeFactoryTool;
  // Where every job that touches a scanner records its start and its end; null: nowhere.
  UpdateHistory* history = nullptr;
};

// Main dialog states, kept in dialogState.
enum DialogState : int32_t {
  kStateIdle = 0,
  kStateSearching = 1,
  kStateSelecting = 2,
  kStateReady = 3,
  kStateBusy = 4,
};

// Sharing rule: at most one worker runs at a time (idleEvent); between workers only the
// user-interface thread writes the job fields, during a worker only the worker writes the fields
// it owns, and the user interface reads them inside a sent message or after the end message.
// Flags are 32-bit integers holding 0 or 1.
class DownloadEngine {
 public:
  // Reads "RD-VERSION"/"Download FW Parts" and "FACTORY-VERSION"/"Change Product ID" from the
  // profile and sets fwPartsEnabled and productIdEnabled.
  explicit DownloadEngine(EngineEnvironment environment);
  // Waits for a running worker to end before the engine goes away.
  ~DownloadEngine();
  DownloadEngine(const DownloadEngine&) = delete;
  DownloadEngine& operator=(const DownloadEngine&) = delete;

  EngineEnvironment env;

  AutoResetEvent idleEvent{true};
  AutoResetEvent cancelEvent{false};
  MessageTarget* notifyWindow = nullptr;
  std::array<ScannerEntry, kMaxScanners> scanners{};
  std::string messageText;
  std::string packagePath;
  std::string lastFwPartPath;
  std::string lastDataFilePath;
  std::string packageFolder;
  std::string packageFileName;
  std::array<std::string, kMaxFiles> fwPartFiles{};
  std::array<std::string, kMaxFiles> dataFiles{};
  std::string flashImageBuild;
  std::string windowTitle;
  int32_t transferFileNumber = 0;
  int32_t transferFileCount = 0;
  int32_t fwPartCount = 0;
  int32_t dataFileCount = 0;
  int32_t scannerCount = 0;
  int32_t selectedScanner = -1;
  int32_t dialogState = kStateIdle;
  int32_t selectedScannerCount = 0;
  int32_t scannerOrdinal = 0;
  int32_t libraryOpen = 0;
  int32_t scannerOpen = 0;
  int32_t packageBesideProgram = 0;
  int32_t fwPartsEnabled = 0;
  int32_t productIdEnabled = 0;
  int32_t automaticMode = 0;
  int32_t commandLineParts = 0;
  int32_t overwriteNewer = 0;
  int32_t showWhileDownloading = 0;
  int32_t flashImageMode = 0;
  int32_t wizardMode = 0;
  int32_t repeatPassDone = 0;
  int32_t anyScannerFailed = 0;
  int32_t restoreMacAddress = 0;
  int32_t restoreSerialNumber = 0;

  // The automatic mode's --scanner key: the scanner whose serial number, MAC address, IP address
  // or host name equals it (letter case ignored) is taken instead of the first supported one.
  // Empty: the first supported one. Set before the first search.
  std::string scannerKey;

  // The rate and time left of the file being sent, for the step bar's text (thread-safe).
  TransferMeter transferMeter;

  // Highest overall percent posted in the reboot phase since the last phase-0 post (see
  // engine/overall_progress.h); used by the running worker only.
  uint32_t overallProgressMark = 0;

  // The thread of the last worker started (see engine/worker.h).
  std::thread workerThread;

  // The kind of the next download job. Written by the user interface before it starts the
  // download worker and set back to kPackage after the job's end message.
  JobKind job = JobKind::kPackage;

  // What the last download job did. Written by the download worker before it signals idle, read
  // by the window that started it in the job's end message (UM_DOWNLOAD_DONE).
  JobOutcome jobOutcome;

  // The job being started sends a flash image. Only such a job checks the image, installs its
  // parts one by one, restores the scanner's identity, and finds the rebooted scanner by its
  // identity or by the erased one an installed image leaves; flashImageMode alone changes no
  // other job.
  bool FlashImageJob() const { return job == JobKind::kFlashImage; }

  // The selected scanner's entry; selectedScanner must index a valid slot.
  ScannerEntry& SelectedEntry() { return scanners.at(static_cast<size_t>(selectedScanner)); }
  Clock& clock() { return *env.clock; }
  Prompts& prompts() { return *env.prompts; }
  Profile& profile() { return *env.profile; }
  ScanLibrary& scanLib() { return *env.scanLibrary; }
};

// Profile sections and keys read by the engine and the application.
inline constexpr const char* kSectionSettings = "Settings";
inline constexpr const char* kKeyLastFwPart = "Last FW Part";
inline constexpr const char* kKeyLastDataFile = "Last Data File";
inline constexpr const char* kSectionRdVersion = "RD-VERSION";
inline constexpr const char* kKeyDownloadFwParts = "Download FW Parts";
inline constexpr const char* kSectionFactoryVersion = "FACTORY-VERSION";
inline constexpr const char* kKeyChangeProductId = "Change Product ID";
inline constexpr const char* kSectionRecentPackages = "Recent Firmware Packages";
inline constexpr const char* kSectionRecentParts = "Recent Firmware Parts";

}  // namespace pellamar
