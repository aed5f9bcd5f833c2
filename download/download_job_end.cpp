// The three ways a job ends (directly, through the error exit or the cancel exit), the end phase
// they share, and the end report.
#include "download/download_job.h"
#include "download/download_thread.h"

#include "engine/messages.h"
#include "engine/notify.h"
#include "scanner/device_status.h"
#include "scanner/reboot_wait.h"

namespace pellamar {

namespace {

constexpr int32_t kCommandSession = 0x80;
constexpr int32_t kCommandReboot = 0x83;

}  // namespace

void DownloadJob::Exit(Next next) {
  switch (next) {
    case Next::FwErrorExit:
      engine_.messageText = FwErrorText();
      ErrorExit();
      break;
    case Next::ErrorExit:
      ErrorExit();
      break;
    case Next::CancelExit:
      CancelExit();
      break;
    case Next::Go:
    case Next::EndPhase:
      EndPhase();
      break;
  }
}

void DownloadJob::ErrorExit() {
  if (!engine_.automaticMode && engine_.selectedScannerCount == 1) {
    engine_.prompts().MessageBox(engine_.messageText, "", PromptIcon::Error, PromptButtons::Ok);
  }
  SendToWindow(engine_, UM_SHOW_MESSAGE, 1);
  // The wizard tells a failure from a cancel; automatic mode has one exit code for both.
  if (engine_.wizardMode) outcome_ = kJobFailed;
  if (engine_.automaticMode) outcome_ = kJobCancelled;
  transferStarted_ = false;  // an error never reboots; a changed setting still does
  EndPhase();
}

void DownloadJob::CancelExit() {
  ShowMessage(engine_, "Download cancelled!", 1);
  searchAgain_ = 0;
  outcome_ = kJobCancelled;
  EndPhase();  // a transfer that had started still ends with a reboot
}

void DownloadJob::EndPhase() {
  if (!engine_.scannerOpen) return;
  unit_.Release();
  if (transferStarted_ || rebootRequired_) RebootInEndPhase();
  // The reboot wait may have left the scanner closed; only what is open is closed.
  if (engine_.scannerOpen && engine_.maintenanceJob == 0) Command(kCommandSession);
  scanner_.Close();
}

void DownloadJob::RebootInEndPhase() {
  SendToWindow(engine_, UM_ENABLE_CANCEL, 0);
  if (!Command(kCommandReboot)) {
    engine_.messageText = FwErrorText();
  } else {
    SendToWindow(engine_, UM_ENABLE_CANCEL, 1);
    switch (WaitForReboot(engine_, id_, "Rebooting ...", bootTime_)) {
      case kRebootBack:
        if (ReadDeviceStatus(work_.data(), engine_, id_, "")) {
          NoteBuildAfterReboot();
          engine_.messageText = "Reboot completed successfully.";
        }
        break;
      case kRebootCancelled:
        engine_.messageText = "Reboot cancelled (scanner will still reboot).";
        break;
      default:
        break;  // "Reboot time-out!" stays
    }
  }
  SendToWindow(engine_, UM_SHOW_MESSAGE, 1);
}


}  // namespace pellamar
