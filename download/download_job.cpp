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
#include "service/erase_parameter_blocks.h"
#include "service/model_settings.h"
#include "service/product_identity.h"
#include "service/restore_identity.h"

namespace pellamar {

namespace {

constexpr uint16_t kKeepsConnectionFlag = 4;  // networkFlags: no restart for download mode
constexpr int32_t kStateReadType = 0x80;
constexpr uint8_t kWarmingUp = 3;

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
constexpr const char* kWarmingUpText =
    "The scanner is warming up!\r\n"
    "Please wait until the scanner is ready before downloading firmware.\r\n";

}  // namespace

DownloadJob::DownloadJob(DownloadEngine& engine)
    : engine_(engine),
      lib_(engine.scanLib()),
      lock_(lib_),
      scanner_(lib_, id_, engine.scannerOpen),
      unit_(lib_, id_),
      history_(engine) {}

JobReport DownloadJob::Run() {
  history_.Started();
  Next next = Open();
  if (next == Next::Go) next = MaintenanceStep();
  if (next == Next::Go) next = Download();
  Exit(next);
  switch (next) {
    case Next::ErrorExit:
    case Next::FwErrorExit: history_.Ended(JobEnding::kFailed, BuildAfter()); break;
    case Next::CancelExit: history_.Ended(JobEnding::kCancelled, BuildAfter()); break;
    case Next::Go:
    case Next::EndPhase: history_.Ended(JobEnding::kDone, BuildAfter()); break;
  }
  // Released here, not after the end report: once the engine is idle the next worker may start
  // at once and take the lock.
  lock_.Release();
  return {searchAgain_, outcome_};
}

DownloadJob::Next DownloadJob::Open() {
  const ScannerEntry& entry = engine_.SelectedEntry();
  id_ = entry.scannerId;
  reinitialises_ = (entry.networkFlags & kKeepsConnectionFlag) == 0;
  engine_.scannerOpen = 0;
  work_.assign(kWorkBufferSize, 0);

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
  if (unit_.Reserve() != 0) {
    engine_.messageText = kReservedUnitText;
    return Next::ErrorExit;
  }
  if (!lock_.Reserve()) {
    engine_.messageText = kLockFailedText;
    return Next::ErrorExit;
  }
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

DownloadJob::Next DownloadJob::MaintenanceStep() {
  int result;
  switch (engine_.maintenanceJob) {
    case 2: result = ChangeProductIdentity(engine_, id_); break;
    case 3: result = EraseParameterBlocks(engine_, id_); break;
    default: result = ChangeModelSettings(engine_, id_); break;
  }
  if (result == -2) {
    // A download whose model dialog was cancelled did not happen: it must not end as a success.
    if (engine_.maintenanceJob == 0) return Next::CancelExit;
    return Next::EndPhase;
  }
  if (result != 0 && result != 1) return Next::ErrorExit;
  if (engine_.maintenanceJob != 0) return ServiceJobResult(result);
  settingsChanged_ = result == 1;
  return Next::Go;
}

DownloadJob::Next DownloadJob::ServiceJobResult(int result) {
  if (result == 0) return Next::EndPhase;
  Inform(engine_.maintenanceJob == 3
             ? "Parameter blocks and profiles have been erased. Scanner must reboot."
             : "Product settings have been changed. Scanner must reboot.");
  rebootRequired_ = 1;
  searchAgain_ = 1;
  return Next::EndPhase;
}

DownloadJob::Next DownloadJob::Download() {
  if (engine_.FlashImageJob() && !engine_.automaticMode && RecoverIdentityFromHistory(engine_)) {
    ShowMessage(engine_, "The scanner's MAC address and serial number are taken from the update "
                         "history of its interrupted flash image.", 1);
  }
  if (engine_.FlashImageJob()) {
    switch (CheckFlashImage(engine_, work_.data())) {
      case kFlashImageRefused: return Next::CancelExit;
      // The scanner runs the image already: nothing to download, as for a package.
      case kFlashImageInstalled: return Next::EndPhase;
      default: break;
    }
  }
  if (engine_.showWhileDownloading) SendToWindow(engine_, UM_SHOW_WINDOW, 0);
  if (!Command(kCommandSession)) return Next::FwErrorExit;

  if (engine_.dataFilesJob) {
    if (SendDataFiles(engine_, id_, work_.data(), &cancelled_) == 0) return Next::ErrorExit;
    return cancelled_ ? Next::CancelExit : Next::EndPhase;
  }

  if (SendReleaseInfo(engine_, id_, work_.data()) == 0 ||
      SendAdditionalInfo(engine_, id_, work_.data()) == 0) {
    return Next::ErrorExit;
  }
  Next next = EnterDownloadMode();
  if (next == Next::Go) next = Transfer();
  if (next == Next::Go) next = RebootAndConfirm();
  if (next != Next::Go) return next;

  if (engine_.FlashImageJob() && !engine_.automaticMode) {
    const int restored = RestoreIdentity(engine_, id_, bootTime_);
    if (restored == -2) {
      if (engine_.wizardMode) return Next::CancelExit;
      // The image is in and the identity written back: only the wait for the reboot was
      // cancelled, as in the end phase.
      engine_.messageText = "Reboot cancelled (scanner will still reboot).";
      SendToWindow(engine_, UM_SHOW_MESSAGE, 1);
      return Next::EndPhase;
    }
    if (restored == -1) return Next::ErrorExit;
  }
  return Next::EndPhase;
}

DownloadJob::Next DownloadJob::EnterDownloadMode() {
  if (engine_.fwPartsJob) {
    if (reinitialises_) unit_.Release();
    downloadModeCommanded_ = true;
    if (!Command(kCommandPartsMode)) return Next::FwErrorExit;
    searchAgain_ = engine_.automaticMode ? 0 : 1;
  } else {
    const int verdict = CheckFirmwareVersion(engine_, id_, work_.data(), settingsChanged_ ? 1 : 0,
                                             &versionResult_, &rebootRequired_);
    searchAgain_ = versionResult_;
    if (verdict == 0 && DeviceStatus(work_.data()).downloadState() != kStateNormal) {
      // An update that was interrupted after its installation left the scanner in download
      // mode: the end phase's reboot brings it back to normal operation.
      ShowMessage(engine_, "The scanner is still in download mode from an interrupted update; it "
                           "is restarted.", 1);
      rebootRequired_ = 1;
      searchAgain_ = 1;
    }
    if (verdict == 0) return Next::EndPhase;
    if (verdict != 1) return Next::ErrorExit;
    if (reinitialises_) unit_.Release();
    downloadModeCommanded_ = true;
    if (!Command(kCommandPackageMode, 1)) return Next::FwErrorExit;
    searchAgain_ = engine_.automaticMode ? versionResult_ : 1;
  }

  if (reinitialises_) {
    switch (WaitForReboot(engine_, id_, "Initializing ...", 0)) {
      case kRebootBack: unit_.Reserve(); break;
      case kRebootCancelled: return Next::CancelExit;
      default: return Next::ErrorExit;
    }
  }
  if (!ReadDeviceStatus(work_.data(), engine_, id_, "")) return Next::ErrorExit;
  if (DeviceStatus(work_.data()).downloadState() != kStateDownloadMode) {
    engine_.messageText = "Scanner is not in download mode!";
    return Next::ErrorExit;
  }
  return Next::Go;
}

DownloadJob::Next DownloadJob::Transfer() {
  transferStarted_ = true;
  const DeviceStatus status(work_.data());
  partCount_ = engine_.fwPartsJob ? static_cast<uint8_t>(engine_.fwPartCount) : status.partCount();
  if (status.progressValid()) bootTime_ = status.bootSeconds();

  const int sent = engine_.fwPartsJob
                       ? SendFwPartFiles(engine_, id_, work_.data(), &cancelled_)
                       : SendPackageParts(engine_, id_, partCount_, work_.data(), &cancelled_);
  if (sent == 0) return Next::ErrorExit;
  if (cancelled_) return Next::CancelExit;
  // Flash image parts are installed one by one during their transfer.
  if (!engine_.FlashImageJob() && InstallParts(engine_, id_, partCount_) == 0) {
    return Next::ErrorExit;
  }
  return Next::Go;
}

DownloadJob::Next DownloadJob::RebootAndConfirm() {
  ShowMessage(engine_, "Rebooting...", 0);
  unit_.Release();
  if (!Command(kCommandReboot)) return Next::FwErrorExit;
  transferStarted_ = false;
  SendToWindow(engine_, UM_ENABLE_CANCEL, 1);

  switch (WaitForReboot(engine_, id_, "", bootTime_)) {
    case kRebootBack: break;
    case kRebootCancelled: return Next::CancelExit;
    default: return Next::ErrorExit;
  }
  if (!ReadDeviceStatus(work_.data(), engine_, id_, "")) return Next::ErrorExit;
  NoteBuildAfterReboot();
  if (DeviceStatus(work_.data()).downloadState() != kStateNormal) {
    engine_.messageText = "Firmware download was NOT successfull!";
    return Next::ErrorExit;
  }

  std::string text = "Download completed successfully.";
  if (engine_.packageBesideProgram &&
      !CheckPackageSupport(engine_, engine_.selectedScanner, id_, 1)) {
    engine_.SelectedEntry().firmwareStatus = kFirmwareInvalid;
    text = "Download not yet complete!";
  }
  ShowMessage(engine_, text, 1);
  if (!engine_.automaticMode && engine_.commandLineParts && !engine_.wizardMode) Inform(text);
  return Next::Go;
}

bool DownloadJob::Command(int32_t bufferId, uint8_t second) {
  const uint8_t data[2] = {0, second};
  return lib_.scanWriteBuffer(id_, data, 1, bufferId, 0, 2) == 0;
}

void DownloadJob::NoteBuildAfterReboot() {
  const DeviceStatus status(work_.data());
  if (status.downloadState() == kStateNormal) {
    buildAfterReboot_ = std::to_string(status.scannerBuild());
  } else {
    buildAfterReboot_.reset();
  }
}

std::optional<std::string> DownloadJob::BuildAfter() const {
  if (buildAfterReboot_) return buildAfterReboot_;
  // A job that never asked for download mode left the firmware as it was.
  if (!downloadModeCommanded_) return engine_.SelectedEntry().build;
  return std::nullopt;
}

std::string DownloadJob::FwErrorText() { return "FW Error (" + LastAscText(lib_, id_) + ")!"; }

void DownloadJob::Inform(const std::string& text) {
  engine_.prompts().MessageBox(text, "", PromptIcon::Information, PromptButtons::Ok);
}

}  // namespace pellamar
