// The main dialog's ending: end requests, interrupts, closing, and the destruction that releases
// the scanner library.
#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>

#include "ui/file_chooser.h"
#include "ui/main_dialog.h"

namespace pellamar {

MainDialog::~MainDialog() {
  DownloadEngine& engine = *engine_;
  // A worker still runs only when the dialog ended before the worker's end message came (or was
  // never ended): the worker is asked to stop, and what it sends is handled (nothing new
  // starts), so that it can end before the engine and the library go.
  destroying_ = true;
  while (IsWorkerRunning(engine)) {
    RequestCancel(engine);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  if (engine.workerThread.joinable()) engine.workerThread.join();
  if (engine.libraryOpen) {
    engine.scanLib().scanApplyDataProcessing(1);
    engine.scanLib().scanCloseLib();
    engine.libraryOpen = 0;
  }
}

void MainDialog::RequestEnd(int exitCode) {
  exitCode_ = exitCode;
  if (endPending_) return;
  endPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        endPending_ = false;
        if (!destroying_) done(exitCode_);
      },
      Qt::QueuedConnection);
}

void MainDialog::Interrupt() {
  if (IsWorkerRunning(*engine_)) {
    RequestCancel(*engine_);
    return;
  }
  if (!wizardRunning_) {
    RequestEnd(1);
    return;
  }
  // The wizard runs modally inside this dialog's handling: closing it (and any box above it) as
  // cancelled ends that handling, which then ends the program with 1.
  for (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != this;) {
    if (auto* window = qobject_cast<QDialog*>(modal)) {
      window->done(QDialog::Rejected);
    } else {
      modal->close();
    }
    QWidget* next = QApplication::activeModalWidget();
    if (next == modal) break;  // it would not close
    modal = next;
  }
}

bool MainDialog::Ending() const {
  return endPending_ || ended_ || closeRequested_ || destroying_;
}

void MainDialog::OnExit() {
  if (endPending_ || ended_) return;
  if (IsWorkerRunning(*engine_)) {
    // The engine and the library must not go away under the worker: it is asked to stop, and the
    // dialog ends at its end message.
    closeRequested_ = true;
    RequestCancel(*engine_);
    return;
  }
  done(0);
}

bool MainDialog::EndMessageConsumed() {
  if (destroying_) return true;
  if (!closeRequested_) return false;
  closeRequested_ = false;
  engine_->cancelEvent.Reset();
  done(0);
  return true;
}

void MainDialog::reject() {
  // A watched automatic run is the run's to end.
  if (stopWatchedRun_) {
    stopWatchedRun_();
    return;
  }
  OnExit();
}

void MainDialog::done(int result) {
  ended_ = true;
  QDialog::done(result);
}

}  // namespace pellamar
