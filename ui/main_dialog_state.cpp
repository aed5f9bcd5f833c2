// The main dialog's state machine, message area, readiness checks and recent lists.
#include <QComboBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include "firmware/package_path.h"
#include "ui/main_dialog.h"
#include "ui/sorted_combo.h"
#include "ui/step_bar_rate.h"
#include "ui/window_menu.h"

namespace pellamar {
namespace {


// Texts come with CR LF line ends; a lone CR ends a line too.
QString DisplayText(const std::string& text) {
  // The pairs go first: replacing lone CRs first would turn each CR LF into two line ends.
  // "a\r\nb\rc" becomes three lines without an empty one between them.
  QString shown = QString::fromStdString(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

}  // namespace

// Undoes what the old state set up, then sets up the new one. The two switches must stay in this
// order, because both write the same buttons. Asking for the current state does nothing, and a
// state above kStateBusy cannot be left through here.
void MainDialog::SetState(int32_t state) {
  DownloadEngine& engine = *engine_;
  const int32_t old = engine.dialogState;
  if (state == old || old > kStateBusy) return;

  switch (old) {
    case kStateSearching:
    case kStateBusy:
      download_->setText(QStringLiteral("Download"));
      download_->setEnabled(false);
      exit_->setEnabled(true);
      exit_->setFocus();
      SetBars(0, 0);
      // The selection is dropped when a job ends; OnDownloadDone selects the scanner again from
      // engine.selectedScanner when the list is still good.
      if (old == kStateBusy) scannerSelector_->setCurrentIndex(-1);
      SetInputsEnabled(true);
      break;
    case kStateReady:
      download_->setDefault(false);
      download_->setEnabled(false);
      exit_->setEnabled(true);
      exit_->setDefault(true);
      // On the way back to Selecting the focus is not moved: UpdateReadiness comes here when an
      // edited path stops naming a file, and the user may still be in that field.
      if (state != kStateSelecting) exit_->setFocus();
      break;
    default:
      break;
  }

  switch (state) {
    case kStateIdle:
      scannerSelector_->setCurrentIndex(-1);
      break;
    case kStateSearching:
    case kStateBusy:
      exit_->setEnabled(false);
      download_->setText(QStringLiteral("Cancel"));
      download_->setEnabled(true);
      SetInputsEnabled(false);
      // For Searching, OnStartSearch has already switched the scanner commands off.
      if (state == kStateBusy) EnableScannerCommands(false);
      break;
    case kStateSelecting:
      ShowMessage(false, engine.packageBesideProgram
                             ? "Select scanner and press Download button to start."
                             : "Select scanner and firmware package.\r\n"
                               "Then press Download button to start.");
      break;
    case kStateReady:
      exit_->setDefault(false);
      download_->setEnabled(true);
      download_->setDefault(true);
      break;
    default:
      break;
  }

  // Stored last, so whatever is called above still reads the old state.
  engine.dialogState = state;
  repaint();
}

void MainDialog::SetInputsEnabled(bool on) {
  scannerSelector_->setEnabled(on);
  search_->setEnabled(on);
  // With a package beside the program these two can be switched off here but not on again.
  if (!on || !engine_->packageBesideProgram) {
    packageCombo_->setEnabled(on);
    browse_->setEnabled(on);
  }
}

// The flag applies to the next call: keep says whether the next text is appended to this one.
// Starting without a kept text, (true, "A"), (false, "B"), (false, "C") show A, then A and B, then
// C alone.
void MainDialog::ShowMessage(bool keep, const std::string& text) {
  messageLog_ = keepMessage_ ? messageLog_ + "\r\n" + text : text;
  messageArea_->setPlainText(DisplayText(messageLog_));
  // The newest line stays in sight when sticky messages have filled the area.
  messageArea_->verticalScrollBar()->setValue(messageArea_->verticalScrollBar()->maximum());
  // Painted at once, so the text shows even if the caller keeps this thread busy afterwards.
  messageArea_->repaint();
  repaint();
  keepMessage_ = keep;
}

bool MainDialog::UpdateReadiness() {
  // The package is checked first, so the "not supported" message comes only once the package file
  // is found. CheckScannerSelection also moves the dialog to Ready, which leaves only the way back
  // to be handled here.
  const bool ready = PackageFileExists() && CheckScannerSelection();
  if (!ready && engine_->dialogState == kStateReady) SetState(kStateSelecting);
  return ready;
}

bool MainDialog::PackageFileExists() { return pellamar::PackageFileExists(*engine_); }

bool MainDialog::CheckScannerSelection() {
  // Row 0 is the "Select scanner..." entry and -1 is no selection; neither brings a message.
  if (scannerSelector_->currentIndex() <= 0) return false;
  if (IsSupportedScannerSelected()) {
    SetState(kStateReady);
    return true;
  }
  ShowMessage(true, "Selected scanner is not supported!");
  SetState(kStateSelecting);
  return false;
}

bool MainDialog::IsSupportedScannerSelected() {
  const int index = scannerSelector_->currentIndex();
  // Row 1 is scanners[0], so row kMaxScanners is the last one that still has a table entry.
  if (index <= 0 || index > kMaxScanners) return false;
  return IsSupportedConnection(engine_->scanners[static_cast<size_t>(index - 1)].connectionKind);
}

void MainDialog::UpdatePackageFromCombo() {
  DownloadEngine& engine = *engine_;
  // The path must be stored before the split, which gets nothing but the engine.
  engine.packagePath = packageCombo_->currentText().toStdString();
  SplitPackagePath(engine);
  UpdateReadiness();
}

void MainDialog::RefreshRecentPackages() {
  if (!recentPackages) return;
  windowMenu_->RefreshRecentPackages(*recentPackages);
  // Clearing and refilling would otherwise emit index and text changes as if the user had made a
  // choice.
  const QSignalBlocker blocker(packageCombo_);
  packageCombo_->clear();
  for (const std::string& path : recentPackages->Entries()) {
    if (!path.empty()) AddItemSorted(packageCombo_, QString::fromStdString(path));
  }
  // Qt selects the first item added to an empty combo. That is undone, and the engine's path is
  // put back into the edit field.
  packageCombo_->setCurrentIndex(-1);
  packageCombo_->setEditText(QString::fromStdString(engine_->packagePath));
}

void MainDialog::RefreshRecentParts() {
  if (recentParts) windowMenu_->RefreshRecentParts(*recentParts);
}

void MainDialog::EnableScannerCommands(bool on) { windowMenu_->EnableScannerCommands(on); }

// A negative value leaves that bar where it is, while the rate text is refreshed on every call.
// SetBars(-1, 40) moves only the overall bar to 40.
void MainDialog::SetBars(int step, int overall) {
  if (step >= 0) stepBar_->setValue(step);
  if (overall >= 0) overallBar_->setValue(overall);
  // The running transfer's rate and time left; empty outside a transfer.
  const std::string rate = engine_->transferMeter.Text();
  ShowStepBarRate(*stepBar_, rate);
}

}  // namespace pellamar
