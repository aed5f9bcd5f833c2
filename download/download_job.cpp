/*
 * Runs one job on the selected scanner from the first check to the final report. Run passes
 * control through the stages as a Next value: Go leads on to the next stage, anything else skips
 * the rest and goes to Exit. The stages share work_, whose content is at times file data and at
 * times the last device status, so a status must be used before the next transfer. They also note
 * the current step_, the ending and what was changed, from which FinishOutcome builds the report.
 */
#include "download/download_job.h"

#include "download/data_files.h"
#include "download/file_transfer.h"
#include "download/identity_recovery.h"
#include "download/install_parts.h"
#include "download/release_info.h"
#include "engine/messages.h"
#include "engine/notify.h"
#include "engine/overall_progress.h"
#include "firmware/firmware_version.h"
#include "firmware/flash_image.h"
#include "scanner/device_status.h"
#include "scanner/package_support.h"
#include "scanner/qel_scan_api.h"
#include "scanner/reboot_wait.h"
#include "scanner/scanner_key.h"
#include "service/model_settings.h"
#include "service/restore_identity.h"
#include "service/service_jobs.h"

namespace pellamar {

namespace {

constexpr uint16_t kKeepsConnectionFlag = 4;  // networkFlags: no restart for download mode
constexpr int32_t kStateReadType = 0x80;
// First byte of the kStateReadType answer at which Open turns the job away.
constexpr uint8_t kWarmingUp = 3;

// Buffer ids that Command writes its two bytes to; the id selects the command.
constexpr int32_t kCommandSession = 0x80;
constexpr int32_t kCommandPackageMode = 0x81;
constexpr int32_t kCommandReboot = 0x83;
constexpr int32_t kCommandPartsMode = 0x86;

constexpr const char* kReservedDriverText =
    "Scanner driver is reserved by another application!\r\n"
    "Please close all other scanner applications.\r\n";
constexpr const char* kReservedUnitText =
    "The selected scanner has been reserved by another scanner application!\r\n"
    "Please close all other scanner applications before trying to download new fimrware to the "
    "scanner.\r\n"
    "NOTE: If the scanner is connected on Ethernet, the reservation may has been done on another "
    "computer.";
constexpr const char* kLockFailedText =
    "Unable to lock scanner device driver!  Please close all scanner applications including "
    "Orvalis.";
constexpr const char* kStillInDownloadModeText =
    "The scanner is still in download mode from an interrupted update; it is restarted.";
constexpr const char* kWarmingUpText =
    "The scanner is warming up!\r\n"
    "Please wait until the scanner is ready before downloading firmware.\r\n";

// The last line of a text whose lines end with CR LF.
std::string LastLine(const std::string& text) {
  // For "A\r\nB\r\n" end is 3, the B, and before is 2, the line feed ahead of it, so the result is
  // "B". Text made up of line ends alone gives an empty string.
  const size_t end = text.find_last_not_of("\r\n");
  if (end == std::string::npos) return {};
  const size_t before = text.find_last_of("\r\n", end);
  const size_t start = before == std::string::npos ? 0 : before + 1;
  return text.substr(start, end + 1 - start);
}

}  // namespace

// id_ gets the scanner's id in Open, after scanner_ and unit_ were set up with it, so neither may
// be put to use before that.
DownloadJob::DownloadJob(DownloadEngine& engine)
    : engine_(engine),
      lib_(engine.scanLib()),
      lock_(lib_),
      scanner_(lib_, id_, engine.scannerOpen),
      unit_(lib_, id_),
      history_(engine) {}

// The history learns of a start once CheckFiles has passed, but of the end in every case. Exit
// also runs on every route, including a refusal by CheckFiles and a full pass that ends in
// EndPhase.
JobOutcome DownloadJob::Run() {
  StartOutcome();
  Next next = CheckFiles();
  if (next == Next::Go) {
    history_.Started();
    next = Open();
  }
  if (next == Next::Go) next = MaintenanceStep();
  if (next == Next::Go) next = Download();
  Exit(next);
  FinishOutcome();
  history_.Ended(outcome_);
  // Released here, not after the end report: once the engine is idle the next worker may start
  // at once and take the lock.
  lock_.Release();
  return outcome_;
}

// Taken before the scanner is touched, so the report names the scanner and build as the search
// found them.
void DownloadJob::StartOutcome() {
  const ScannerEntry& entry = engine_.SelectedEntry();
  outcome_.kind = engine_.job;
  outcome_.scanner = {entry.productName,  entry.connectionKind, SerialNumberOf(entry),
                      MacAddressOf(entry), IpAddressOf(entry),   HostNameOf(entry)};
  outcome_.buildBefore = entry.build;
}

void DownloadJob::FinishOutcome() {
  // Every way to the end decides the ending; one that did not can claim no success.
  outcome_.ending = ending_.value_or(JobEnding::kFailed);
  // A step is reported just for endings that stopped the job short. Completed, incomplete and
  // nothing-to-do endings report kNone.
  const bool stopped = outcome_.ending == JobEnding::kFailed ||
                       outcome_.ending == JobEnding::kDeclined ||
                       outcome_.ending == JobEnding::kCancelled ||
                       outcome_.ending == JobEnding::kCancelledAfterChange;
  outcome_.step = stopped ? step_ : JobStep::kNone;
  outcome_.buildAfter = BuildAfter();
  outcome_.searchAgain = searchAgain_ != 0;
}

// A later call replaces an earlier one. RestoreFlashImageIdentity relies on this when it turns the
// completed ending set by RebootAndConfirm into a cancelled one.
void DownloadJob::SetEnding(JobEnding ending, std::string text) {
  ending_ = ending;
  outcome_.text = std::move(text);
}

DownloadJob::Next DownloadJob::CheckFiles() {
  // A job that would send nothing does not touch the scanner: it could only switch it to
  // download mode and restart it, and report that as an update.
  const bool parts = IsPartFilesJob(engine_.job);
  // Packages, flash images and service jobs are not judged by these two counts unless
  // IsPartFilesJob includes them.
  if ((parts && engine_.fwPartCount <= 0) ||
      (engine_.job == JobKind::kDataFiles && engine_.dataFileCount <= 0)) {
    step_ = JobStep::kFiles;
    engine_.messageText =
        parts ? "No firmware part file (*.qel) to download." : "No data file to download.";
    return Next::ErrorExit;
  }
  return Next::Go;
}

DownloadJob::Next DownloadJob::Open() {
  const ScannerEntry& entry = engine_.SelectedEntry();
  id_ = entry.scannerId;
  // True when the flag's bit is clear: networkFlags 3 gives true, 6 gives false. It decides
  // whether EnterDownloadMode gives up the reservation and waits for a restart.
  reinitialises_ = (entry.networkFlags & kKeepsConnectionFlag) == 0;
  // Stays 0 until the open succeeds, so a failed open is not taken for an open scanner.
  engine_.scannerOpen = 0;
  // One buffer serves all later steps as chunk and status buffer; it is cleared so that no byte of
  // it is undefined.
  work_.assign(kWorkBufferSize, 0);
  step_ = JobStep::kOpen;

  ShowMessage(engine_, "Open device ...", 1);
  SendToWindow(engine_, UM_ENABLE_CANCEL, 0);
  PostOverallProgress(engine_, 0, 0);

  const int32_t opened = lib_.scanOpenScanner(id_);
  if (opened != 0) {
    engine_.messageText =
        opened == QEL_SCAN_RESERVED ? kReservedDriverText : "Can't open selected scanner!";
    return Next::ErrorExit;
  }
  engine_.scannerOpen = 1;
  // The scanner itself is claimed first, then the device driver. Each refusal has its own text,
  // because the user has to look for the other application in different places.
  if (unit_.Reserve() != 0) {
    engine_.messageText = kReservedUnitText;
    return Next::ErrorExit;
  }
  if (!lock_.Reserve()) {
    engine_.messageText = kLockFailedText;
    return Next::ErrorExit;
  }
  // A read that changes nothing on the scanner, done before the first command, so a scanner that
  // is not ready is left as it was.
  int32_t transferred = 0;
  if (lib_.scanRead(id_, work_.data(), 1, kStateReadType, 0, &transferred) != 0) {
    engine_.messageText = "Can't read from selected scanner!";
    return Next::ErrorExit;
  }
  if (work_[0] == kWarmingUp) {
    engine_.messageText = kWarmingUpText;
    return Next::ErrorExit;
  }
  return Next::Go;
}

// A service job is finished here: ServiceJobResult never answers Go, so Download is reached by the
// other kinds alone. For those the model settings come first.
DownloadJob::Next DownloadJob::MaintenanceStep() {
  if (const ServiceJob* job = FindServiceJob(engine_.job)) {
    step_ = JobStep::kServiceJob;
    return ServiceJobResult(job->run(engine_, id_, &outcome_.changes));
  }
  step_ = JobStep::kModelSettings;
  const int result = ChangeModelSettings(engine_, id_, &outcome_.changes);
  // A download whose model dialog was cancelled did not happen: it must not end as a success.
  if (result == -2) return Next::CancelExit;
  // 0 means the settings stayed as they were, 1 that they were changed; anything else left here is
  // a failure. CheckFirmwareVersion is later told about a change.
  if (result != 0 && result != 1) return Next::ErrorExit;
  settingsChanged_ = result == 1;
  return Next::Go;
}

// Translates a service job's number: -2 declined, 0 nothing to do, 1 written, anything else an
// error.
DownloadJob::Next DownloadJob::ServiceJobResult(int result) {
  switch (result) {
    case -2: SetEnding(JobEnding::kDeclined); return Next::EndPhase;
    case 0: SetEnding(JobEnding::kNothingToDo); return Next::EndPhase;
    case 1: break;
    default: return Next::ErrorExit;
  }
  // Cannot be null, since MaintenanceStep found the job under the same kind just before.
  const ServiceJob& job = *FindServiceJob(engine_.job);
  Inform(job.writtenText);
  SetEnding(JobEnding::kCompleted, job.writtenText);
  // The restart is not made here, only requested through rebootRequired_ for the end of the job.
  if (job.restartsAfterWrite) {
    step_ = JobStep::kRestart;
    rebootRequired_ = 1;
    searchAgain_ = 1;
  }
  return Next::EndPhase;
}

// Data files leave after their transfer, without download mode or restart. Firmware goes on
// through download mode, transfer and reboot, and a flash image outside automatic mode also gets
// its identity back.
DownloadJob::Next DownloadJob::Download() {
  if (engine_.FlashImageJob()) {
    // Comes before CheckImage and before any command of this stage.
    if (!engine_.automaticMode && RecoverIdentityFromHistory(engine_)) {
      ShowMessage(engine_, "The scanner's MAC address and serial number are taken from the "
                           "update history of its interrupted flash image.", 1);
    }
    if (const Next next = CheckImage(); next != Next::Go) return next;
  }
  if (engine_.showWhileDownloading) SendToWindow(engine_, UM_SHOW_WINDOW, 0);
  step_ = JobStep::kDescription;
  if (!Command(kCommandSession)) return Next::FwErrorExit;

  if (engine_.job == JobKind::kDataFiles) {
    step_ = JobStep::kTransfer;
    if (SendDataFiles(engine_, id_, work_.data(), &cancelled_, &outcome_.changes) == 0) {
      return Next::ErrorExit;
    }
    // SendDataFiles also answers 1 when cancelled, so this test must come before the job is called
    // completed.
    if (cancelled_) return Next::CancelExit;
    SetEnding(JobEnding::kCompleted, engine_.messageText);
    return Next::EndPhase;
  }

  if (SendReleaseInfo(engine_, id_, work_.data()) == 0 ||
      SendAdditionalInfo(engine_, id_, work_.data()) == 0) {
    return Next::ErrorExit;
  }
  Next next = EnterDownloadMode();
  if (next == Next::Go) next = Transfer();
  if (next == Next::Go) next = RebootAndConfirm();
  // A cancelled wait for the reboot returns EndPhase, not Go, so the identity is not written to a
  // scanner that may still be restarting.
  if (next == Next::Go && engine_.FlashImageJob() && !engine_.automaticMode) {
    next = RestoreFlashImageIdentity();
  }
  return next == Next::Go ? Next::EndPhase : next;
}

DownloadJob::Next DownloadJob::CheckImage() {
  step_ = JobStep::kFlashImageCheck;
  // Runs before the first command of the download, so a refused or already installed image leaves
  // the scanner's mode unchanged.
  switch (CheckFlashImage(engine_, work_.data())) {
    case kFlashImageRefused:
      // The automatic mode refuses an image of another hardware type; elsewhere the user said No.
      if (engine_.automaticMode) {
        SetEnding(JobEnding::kFailed, engine_.messageText);
      } else {
        SetEnding(JobEnding::kDeclined);
      }
      return Next::CancelExit;
    case kFlashImageInstalled:
      // The scanner runs the image already: nothing to download, as for a package.
      SetEnding(JobEnding::kNothingToDo, engine_.messageText);
      return Next::EndPhase;
    default:
      return Next::Go;
  }
}

// Part files go straight to the mode command, while the other kinds first pass the version check,
// which may end the job. Both ways then meet at the wait and the status check, and Go is returned
// only when the scanner itself reports download mode.
DownloadJob::Next DownloadJob::EnterDownloadMode() {
  if (IsPartFilesJob(engine_.job)) {
    step_ = JobStep::kDownloadMode;
    // Given up before the command that restarts the scanner and taken again once it is back.
    if (reinitialises_) unit_.Release();
    // Set before the command is sent: even if the command fails, the scanner may have received it,
    // and BuildAfter must then no longer assume the old build.
    downloadModeCommanded_ = true;
    if (!Command(kCommandPartsMode)) return Next::FwErrorExit;
    searchAgain_ = engine_.automaticMode ? 0 : 1;
  } else {
    step_ = JobStep::kVersionCheck;
    const VersionDecision decision = CheckFirmwareVersion(
        engine_, id_, work_.data(), settingsChanged_ ? 1 : 0, &versionResult_, &rebootRequired_);
    searchAgain_ = versionResult_;
    switch (decision) {
      case VersionDecision::kFailed: return Next::ErrorExit;
      case VersionDecision::kDeclined: SetEnding(JobEnding::kDeclined); return Next::EndPhase;
      case VersionDecision::kNothingToDo:
        SetEnding(JobEnding::kNothingToDo, LastLine(engine_.messageText));
        // Looks at the status CheckFirmwareVersion left in work_, so nothing may reuse the buffer
        // in between.
        if (DeviceStatus(work_.data()).downloadState() != kStateNormal) {
          // An update that was interrupted after its installation left the scanner in download
          // mode: the end phase's reboot brings it back to normal operation.
          SetEnding(JobEnding::kNothingToDo, kStillInDownloadModeText);
          ShowMessage(engine_, kStillInDownloadModeText, 1);
          rebootRequired_ = 1;
          searchAgain_ = 1;
          step_ = JobStep::kRestart;
        }
        return Next::EndPhase;
      case VersionDecision::kDownload: break;
    }
    step_ = JobStep::kDownloadMode;
    if (reinitialises_) unit_.Release();
    downloadModeCommanded_ = true;
    if (!Command(kCommandPackageMode, 1)) return Next::FwErrorExit;
    // Automatic mode keeps the version check's answer; otherwise a new search is requested once
    // the command was accepted.
    searchAgain_ = engine_.automaticMode ? versionResult_ : 1;
  }

  // Without a restart the connection and the reservation are kept, and the status can be read at
  // once.
  if (reinitialises_) {
    switch (WaitForReboot(engine_, id_, "Initializing ...", 0)) {
      case kRebootBack: unit_.Reserve(); break;
      case kRebootCancelled: return Next::CancelExit;
      default: return Next::ErrorExit;
    }
  }
  // The status read here is used twice: for the check below and by Transfer, which takes the part
  // count and boot time from it.
  if (!ReadDeviceStatus(work_.data(), engine_, id_, "")) return Next::ErrorExit;
  if (DeviceStatus(work_.data()).downloadState() != kStateDownloadMode) {
    engine_.messageText = "Scanner is not in download mode!";
    return Next::ErrorExit;
  }
  return Next::Go;
}

DownloadJob::Next DownloadJob::Transfer() {
  step_ = JobStep::kTransfer;
  // Stays true until the reboot command is accepted, so a failure or cancellation in between is
  // known to have hit a scanner with a transfer under way.
  transferStarted_ = true;
  const bool parts = IsPartFilesJob(engine_.job);
  const DeviceStatus status(work_.data());
  // Both values are fetched before sending starts, because the file chunks overwrite the status in
  // work_. Part files are counted by the engine, the parts of other jobs by the scanner.
  partCount_ = parts ? static_cast<uint8_t>(engine_.fwPartCount) : status.partCount();
  // Otherwise bootTime_ keeps its earlier value. It is handed to the wait after the reboot and to
  // RestoreIdentity.
  if (status.progressValid()) bootTime_ = status.bootSeconds();

  const int sent =
      parts ? SendFwPartFiles(engine_, id_, work_.data(), &cancelled_, &outcome_.changes)
            : SendPackageParts(engine_, id_, partCount_, work_.data(), &cancelled_);
  if (sent == 0) return Next::ErrorExit;
  // Cancelling is not a failure result of the senders, so it is told apart by the flag before
  // anything is installed.
  if (cancelled_) return Next::CancelExit;
  // Flash image parts are installed one by one during their transfer.
  if (!engine_.FlashImageJob()) {
    step_ = JobStep::kInstallation;
    if (InstallParts(engine_, id_, partCount_, &outcome_.changes) == 0) return Next::ErrorExit;
  }
  return Next::Go;
}

DownloadJob::Next DownloadJob::RebootAndConfirm() {
  step_ = JobStep::kRestart;
  ShowMessage(engine_, "Rebooting...", 0);
  // Released before the command, while the scanner still answers.
  unit_.Release();
  if (!Command(kCommandReboot)) return Next::FwErrorExit;
  transferStarted_ = false;
  SendToWindow(engine_, UM_ENABLE_CANCEL, 1);

  switch (WaitForReboot(engine_, id_, "", bootTime_)) {
    case kRebootBack: break;
    case kRebootCancelled:
      // The firmware is in; only the wait for the restart was cancelled.
      ShowMessage(engine_, kRebootCancelledText, 1);
      SetEnding(JobEnding::kCancelledAfterChange, kRebootCancelledText);
      searchAgain_ = 1;
      return Next::EndPhase;
    default: return Next::ErrorExit;
  }
  if (!ReadDeviceStatus(work_.data(), engine_, id_, "")) return Next::ErrorExit;
  // Done before the state is judged, so a scanner that came back in the wrong state does not leave
  // an older build in the report.
  NoteBuildAfterReboot();
  if (DeviceStatus(work_.data()).downloadState() != kStateNormal) {
    engine_.messageText = "Firmware download was NOT successfull!";
    return Next::ErrorExit;
  }

  std::string text = "Download completed successfully.";
  JobEnding ending = JobEnding::kCompleted;
  // The package beside the program is judged once more: the update is complete when the scanner
  // now runs it whole (a scanner without a model gives no verdict).
  const PackageFit fit =
      engine_.packageBesideProgram
          ? CheckPackageFit(engine_, engine_.selectedScanner, id_, 1)
          : PackageFit::kModelNotSet;
  // Part files leave the scanner's build as it was: only a package must now be its build.
  const bool package = engine_.job == JobKind::kPackage;
  // A package that fits but is not the scanner's build counts as incomplete. For part files and
  // flash images the same finding passes, and only an unsupported or failed fit does not. With no
  // package beside the program fit is kModelNotSet, which passes as well.
  if (fit == PackageFit::kNotSupported || fit == PackageFit::kFailed ||
      (package && fit == PackageFit::kFits &&
       engine_.SelectedEntry().firmwareStatus != kFirmwareSame)) {
    // Marks the entry too, so that it does not keep a status that contradicts the message.
    engine_.SelectedEntry().firmwareStatus = kFirmwareInvalid;
    text = "Download not yet complete!";
    ending = JobEnding::kIncomplete;
  }
  ShowMessage(engine_, text, 1);
  SetEnding(ending, text);
  // The message box is for interactive part file jobs from the command line; the wizard and
  // automatic mode do without it.
  if (!engine_.automaticMode && engine_.commandLineParts && !engine_.wizardMode) Inform(text);
  return Next::Go;
}

DownloadJob::Next DownloadJob::RestoreFlashImageIdentity() {
  step_ = JobStep::kIdentityRestore;
  RestoredIdentity restored;
  const int result = RestoreIdentity(engine_, id_, bootTime_, &restored);
  // Recorded before the result is looked at, so a restore that is cancelled or fails later still
  // reports what the scanner accepted. The OR keeps a change noted earlier in the job.
  outcome_.changes.identity = outcome_.changes.identity || restored.accepted;
  outcome_.macAddressRestored = restored.macAddress;
  outcome_.serialNumberRestored = restored.serialNumber;
  // Replaces the completed ending set by RebootAndConfirm.
  if (result == -2) {
    // The image is in and the identity written back: only the wait for the reboot was
    // cancelled, as in the end phase.
    ShowMessage(engine_, kRebootCancelledText, 1);
    SetEnding(JobEnding::kCancelledAfterChange, kRebootCancelledText);
    return Next::EndPhase;
  }
  if (result == -1) return Next::ErrorExit;
  return Next::Go;
}

// The first byte is 0 throughout. Command(kCommandPackageMode, 1) writes the bytes 0 and 1 to
// buffer 0x81. False means the write failed, which callers answer with FwErrorExit.
bool DownloadJob::Command(int32_t bufferId, uint8_t second) {
  const uint8_t data[2] = {0, second};
  return lib_.scanWriteBuffer(id_, data, 1, bufferId, 0, 2) == 0;
}

void DownloadJob::NoteBuildAfterReboot() {
  const DeviceStatus status(work_.data());
  // The build is taken only from a scanner in normal state; in any other the stored value is
  // dropped, so BuildAfter cannot pass it on.
  if (status.downloadState() == kStateNormal) {
    buildAfterReboot_ = std::to_string(status.scannerBuild());
  } else {
    buildAfterReboot_.reset();
  }
}

// A build read after the reboot comes first. Failing that, the build found by the search holds if
// download mode was never commanded. In all other cases the build is unknown and no value is
// returned.
std::optional<std::string> DownloadJob::BuildAfter() const {
  if (buildAfterReboot_) return buildAfterReboot_;
  // A job that never asked for download mode left the firmware as it was, when the search knew
  // it ("00000": the scanner did not tell).
  const std::string& before = engine_.SelectedEntry().build;
  if (!downloadModeCommanded_ && !before.empty() && before != "00000") return before;
  return std::nullopt;
}

std::string DownloadJob::FwErrorText() { return "FW Error (" + LastAscText(lib_, id_) + ")!"; }

void DownloadJob::Inform(const std::string& text) {
  engine_.prompts().MessageBox(text, "", PromptIcon::Information, PromptButtons::Ok);
}

}  // namespace pellamar
