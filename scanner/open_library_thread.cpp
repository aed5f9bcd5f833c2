/*
 * Opens the scanner library on a worker thread, closing it first if it was open. The attempts loop
 * runs on only while the library answers busy; each other answer ends it, with a box for the user
 * where one is due. Whatever the outcome, control reaches FinishWorker, which reports the engine's
 * libraryOpen flag together with the result code.
 */
#include "scanner/open_library_thread.h"

#include <array>

#include "engine/messages.h"
#include "engine/notify.h"
#include "engine/worker.h"
#include "scanner/qel_scan_api.h"

namespace pellamar {

namespace {

constexpr int kAttempts = 5;
// One value per attempt. If kAttempts grows without new values here, the added entries are 0.
constexpr std::array<WParam, kAttempts> kAttemptProgress = {20, 40, 60, 80, 0};
constexpr uint32_t kBusyWaitMs = 1000;

}  // namespace

int OpenLibraryThread(DownloadEngine& engine) {
  ScanLibrary& lib = engine.scanLib();
  if (engine.libraryOpen) {
    // Sent while the library is still open; it is the counterpart of the 0 passed after a
    // successful open.
    lib.scanApplyDataProcessing(1);
    lib.scanCloseLib();
    engine.libraryOpen = 0;
  }

  // Starting as busy lets the loop condition admit the first attempt.
  int32_t code = QEL_SCAN_BUSY;
  for (int attempt = 0; attempt < kAttempts && code == QEL_SCAN_BUSY; ++attempt) {
    PostToWindow(engine, UM_PROGRESS, kAttemptProgress[attempt], 1);
    code = lib.scanOpenLib();
    if (code == QEL_SCAN_OK) {
      lib.scanApplyDataProcessing(0);
      engine.libraryOpen = 1;
    } else if (code == QEL_SCAN_RESERVED) {
      engine.prompts().MessageBox(
          "Scanner driver is reserved by another application.\r\n\r\n"
          "Please close all other scanner applications.",
          "", PromptIcon::Warning, PromptButtons::Ok);
    } else if (code == QEL_SCAN_NO_DRIVERS) {
      engine.prompts().MessageBox(
          "There is no scanner drivers installed.\r\n\r\n"
          "Please (re)install the Orvalis application.",
          "", PromptIcon::Error, PromptButtons::Ok);
    } else if (code == QEL_SCAN_BUSY) {
      if (CancelRequested(engine)) {
        // A cancel reports code 0 with libraryOpen still 0, so the receiver must check both values
        // to know that the library is open.
        code = QEL_SCAN_OK;
        break;
      }
      // No wait after the last attempt: the answer is final then.
      if (attempt + 1 < kAttempts) {
        engine.clock().SleepMilliseconds(kBusyWaitMs);
        // Checked again because the cancel may have come during the wait.
        if (CancelRequested(engine)) {
          code = QEL_SCAN_OK;
          break;
        }
      }
    } else {
      code = QEL_SCAN_OPEN_FAILED;
      if (!engine.automaticMode) {
        engine.messageText = LibraryOpenFailureText(lib);
        engine.prompts().MessageBox(engine.messageText, "", PromptIcon::Error, PromptButtons::Ok);
      }
    }
  }

  FinishWorker(engine, UM_LIBRARY_OPENED, static_cast<WParam>(engine.libraryOpen), code);
  return 0;
}

std::string LibraryOpenFailureText(const ScanLibrary& library) {
  std::string text =
      "Unable to open scanner library! (rc=" + std::to_string(QEL_SCAN_OPEN_FAILED) + ")";
  const std::string why = library.LoadError();
  if (!why.empty()) text += "\r\n" + why;
  return text;
}

}  // namespace pellamar
