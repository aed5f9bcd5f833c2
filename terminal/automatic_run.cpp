/*
 * Carries one scanner's update through without the user picking a scanner or a job: open the
 * library, search, then run the download. Each step is a worker started here, and its completion
 * message, passed to Handle, leads to the next. An interrupt only requests a cancel while a worker
 * runs; the run ends when that worker reports. Success and failure alike finish in End, which acts
 * once and hands the exit code to the owner.
 */
#include "terminal/automatic_run.h"

#include <algorithm>
#include <utility>

#include "download/download_thread.h"
#include "download/interrupted_update.h"
#include "engine/messages.h"
#include "engine/worker.h"
#include "firmware/package_path.h"
#include "platform/path_utils.h"
#include "scanner/open_library_thread.h"
#include "scanner/qel_scan_api.h"
#include "scanner/search_thread.h"
#include "terminal/terminal_report.h"

namespace pellamar {

namespace {

constexpr int kLibraryOpenedPercent = 20;
constexpr const char* kTransferPrefix = "Downloading file: ";
constexpr const char* kNoPartFileText =
    "No firmware part file (*.qel) is named on the command line.";
constexpr const char* kNotSupportedText = "Selected scanner is not supported!";
constexpr const char* kNoScannersText = "No supported scanners found!";

// Limited before the cast, so a value too large for int also comes out as 100.
int Percent(WParam value) { return static_cast<int>(std::min<WParam>(value, 100)); }

}  // namespace

AutomaticRun::AutomaticRun(DownloadEngine& engine, TerminalReport& report,
                           std::function<void(int)> end, std::string programFolder)
    : engine_(engine),
      report_(report),
      end_(std::move(end)),
      programFolder_(std::move(programFolder)) {}

void AutomaticRun::Start() {
  DownloadEngine& e = engine_;
  FindPackageBesideProgram(e, programFolder_);
  SplitPackagePath(e);
  // Part arguments without a part file would make a parts job that sends nothing: the run ends
  // before any scanner is opened.
  if (e.commandLineParts && e.fwPartCount == 0) {
    Message(false, kNoPartFileText);
    End(1);
    return;
  }
  e.selectedScannerCount = 1;
  StartSearch();
}

void AutomaticRun::StartSearch() {
  Message(false, "Searching for scanners ...");
  // Cleared first because SearchDone judges by this count, also when the library fails to open and
  // no search runs.
  engine_.scannerCount = 0;
  StartWorker(engine_, OpenLibraryThread);
}

intptr_t AutomaticRun::Handle(uint32_t message, WParam wparam, LParam lparam) {
  // Messages that arrive after the run has ended are dropped.
  if (ended_) return 0;
  switch (message) {
    case UM_LIBRARY_OPENED: LibraryOpened(lparam); break;
    case UM_SEARCH_DONE: SearchDone(wparam != 0, lparam); break;
    case UM_DOWNLOAD_DONE: JobDone(); break;
    case UM_SHOW_MESSAGE: Message(wparam == 1, engine_.messageText); break;
    // With lparam 0, a wparam of 40 sets the step to 40 and leaves the overall value alone (-1
    // means unchanged); with any other lparam both become 40.
    case UM_PROGRESS: Progress(Percent(wparam), lparam != 0 ? Percent(wparam) : -1); break;
    // Moves the overall value and leaves the step as it is.
    case UM_PROGRESS_STEP: Progress(-1, Percent(wparam)); break;
    case UM_ENABLE_CANCEL:
      if (window_ != nullptr) window_->CancelEnabled(wparam != 0);
      break;
    case UM_SHOW_WINDOW:
      if (window_ != nullptr) window_->Show(scanner_);
      break;
    default: break;
  }
  return 0;
}

// The flag is set even while a worker runs: the handler of that worker's completion message reads
// it and ends the run with code 1. Ending at once would leave the worker running behind a finished
// run.
void AutomaticRun::Interrupt() {
  if (ended_) return;
  interrupted_ = true;
  if (IsWorkerRunning(engine_)) {
    RequestCancel(engine_);
    return;
  }
  End(1);
}

bool AutomaticRun::EndIfInterrupted() {
  if (!interrupted_) return false;
  End(1);
  return true;
}

void AutomaticRun::LibraryOpened(LParam result) {
  if (EndIfInterrupted()) return;
  if (engine_.libraryOpen) {
    Progress(kLibraryOpenedPercent, kLibraryOpenedPercent);
    StartWorker(engine_, SearchThread);
    return;
  }
  // The library could not be used: say why (reserved and missing drivers said so in their box).
  if (result != QEL_SCAN_OK && result != QEL_SCAN_RESERVED && result != QEL_SCAN_BUSY &&
      result != QEL_SCAN_NO_DRIVERS) {
    Message(true, LibraryOpenFailureText(engine_.scanLib()));
  }
  // No search ran, so this takes the path for no scanners and ends with code 1. The texts about a
  // completed search are held back there by the libraryOpen test.
  SearchDone(true, 0);
}

void AutomaticRun::SearchDone(bool completed, LParam enumerated) {
  DownloadEngine& e = engine_;
  if (EndIfInterrupted()) return;
  Progress(0, 0);
  // The next worker uses the same engine, so an earlier cancel request must not stay set when the
  // download starts.
  e.cancelEvent.Reset();
  if (e.scannerCount <= 0) {
    if (!e.scannerKey.empty() && e.libraryOpen && completed) {
      Message(false, "No supported scanner has the serial number, MAC address, IP address or "
                     "host name \"" + e.scannerKey + "\".");
    } else if (e.commandLineParts) {
      e.prompts().MessageBox(kNoScannersText, "", PromptIcon::Warning, PromptButtons::Ok);
    } else if (e.libraryOpen && completed) {
      std::string why = kNoScannersText;
      if (enumerated > 0) {
        why += " Found " + std::to_string(enumerated) + " unsupported scanner(s).";
      }
      report_.Warning(why);
    }
    End(1);
    return;
  }

  // The search stops at the first supported scanner: it is the run's scanner.
  e.selectedScanner = 0;
  const ScannerEntry& entry = e.SelectedEntry();
  // Only a package job needs the package; with part files on the command line its absence does not
  // matter.
  if (!e.commandLineParts && !PackageFileExists(e)) {
    report_.Warning("no firmware package (release.nfo) lies in the current folder or beside the "
                    "program, and no part file is named.");
    End(1);
    return;
  }
  if (!IsSupportedConnection(entry.connectionKind)) {
    Message(true, kNotSupportedText);
    End(1);
    return;
  }
  const std::string warning = InterruptedUpdateWarning(e.env.history, entry);
  // This does not stop the run: the job still starts.
  if (!warning.empty()) report_.Warning(warning);
  if (e.commandLineParts) {
    Message(true, e.fwPartCount == 1 ? "FW Part download selected (" + e.fwPartFiles[0] + ")."
                                     : std::string("FW Part download selected (multiple files)."));
    // Flash image mode counts only with part files on the command line; otherwise the job is a
    // package job.
    e.job = e.flashImageMode ? JobKind::kFlashImage : JobKind::kPartFiles;
  } else {
    e.job = JobKind::kPackage;
  }
  StartJob();
}

void AutomaticRun::StartJob() {
  // Stored before the worker starts, because UM_SHOW_WINDOW passes this name to the window.
  scanner_ = engine_.SelectedEntry().displayNameWithBuild;
  StartWorker(engine_, DownloadThread);
}

void AutomaticRun::JobDone() {
  engine_.cancelEvent.Reset();
  Progress(0, -1);
  outcome_ = engine_.jobOutcome;
  // An interrupted job exits with 1 whatever its outcome, which is still kept in outcome_.
  End(interrupted_ ? 1 : ExitCodeOf(*outcome_));
}

// `keep` concerns only the window. "Downloading file: fw/boot.qel" makes currentFile_ "boot.qel",
// which the progress report then names; a message without that prefix clears it.
void AutomaticRun::Message(bool keep, const std::string& text) {
  currentFile_ = text.starts_with(kTransferPrefix)
                     ? LastPathComponent(text.substr(std::string_view(kTransferPrefix).size()))
                     : std::string();
  report_.Message(text);
  if (window_ != nullptr) window_->Message(keep, text);
}

// A negative argument keeps the last value, so a caller can move one of the two alone.
void AutomaticRun::Progress(int step, int overall) {
  if (step >= 0) step_ = step;
  if (overall >= 0) overall_ = overall;
  // The running transfer's rate and time left; empty outside a transfer.
  report_.Progress(step_, overall_, currentFile_, engine_.transferMeter.Text());
  if (window_ != nullptr) window_->Progress(step_, overall_);
}

void AutomaticRun::End(int exitCode) {
  if (ended_) return;
  // Set before end_ is called, so that a message or an interrupt arriving from inside the callback
  // cannot end the run again.
  ended_ = true;
  exitCode_ = exitCode;
  report_.Finish();
  if (end_) end_(exitCode);
}

}  // namespace pellamar
