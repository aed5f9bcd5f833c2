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
  SetEnding(JobEnding::kFailed, engine_.messageText);
  transferStarted_ = false;  // an error never reboots; a changed setting still does
  EndPhase();
}

void DownloadJob::CancelExit() {
  ShowMessage(engine_, "Download cancelled!", 1);
  // A scanner whose firmware the job changed before the cancel (a flash image part installed)
  // is searched again; the way there decided the ending already when the job was refused or
  // declined.
  searchAgain_ = outcome_.changes.firmware ? 1 : 0;
  if (!ending_) {
    SetEnding(outcome_.changed() ? JobEnding::kCancelledAfterChange : JobEnding::kCancelled);
  }
  if (outcome_.text.empty()) outcome_.text = "Download cancelled!";
  EndPhase();  // a transfer that had started still ends with a reboot
}

void DownloadJob::EndPhase() {
  if (!engine_.scannerOpen) return;
  unit_.Release();
  if (transferStarted_ || rebootRequired_) RebootInEndPhase();
  // The reboot wait may have left the scanner closed; only what is open is closed.
  if (engine_.scannerOpen && !IsServiceJob(engine_.job)) Command(kCommandSession);
  scanner_.Close();
}

void DownloadJob::RebootInEndPhase() {
  enum class Restart { kBack, kCancelled, kFailed };
  Restart restart = Restart::kFailed;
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
          restart = Restart::kBack;
        }
        break;
      case kRebootCancelled:
        engine_.messageText = kRebootCancelledText;
        restart = Restart::kCancelled;
        break;
      default:
        break;  // "Reboot time-out!" stays
    }
  }
  SendToWindow(engine_, UM_SHOW_MESSAGE, 1);

  // A job that meant to leave the scanner running depends on this restart; a failed or
  // cancelled job stays what it was.
  const bool meantToRun =
      ending_ == JobEnding::kCompleted || ending_ == JobEnding::kNothingToDo;
  if (!meantToRun || restart == Restart::kBack) return;
  step_ = JobStep::kRestart;
  if (restart == Restart::kCancelled) {
    SetEnding(outcome_.changed() ? JobEnding::kCancelledAfterChange : JobEnding::kCancelled,
              engine_.messageText);
  } else {
    SetEnding(JobEnding::kFailed, engine_.messageText);
  }
}

}  // namespace pellamar
