// The main dialog's run: the worker notifications, the search and download flow, the controls.
#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <string>

#include "download/download_thread.h"
#include "engine/messages.h"
#include "platform/raw_file.h"
#include "scanner/open_library_thread.h"
#include "scanner/qel_scan_api.h"
#include "scanner/search_thread.h"
#include "ui/file_chooser.h"
#include "ui/main_dialog.h"

namespace pellamar {
namespace {

constexpr int kPercentMax = 100;
constexpr int kLibraryOpenedPercent = 20;
constexpr LParam kNoText = -1;  // UM_SEARCH_DONE's lparam when no text is to be shown
constexpr const char* kPressSearchText = "Press Search button to search for scanners.";
constexpr const char* kNoPartFileText =
    "No firmware part file (*.qel) is named on the command line.";

int Percent(WParam value) {
  return static_cast<int>(value > kPercentMax ? kPercentMax : value);
}

}  // namespace

bool MainDialog::StartDialogWorker(WorkerFunction worker) {
  if (Ending()) return false;
  StartWorker(*engine_, std::move(worker));
  return true;
}

intptr_t MainDialog::OnAutostart(WParam, LParam) {
  DownloadEngine& engine = *engine_;
  if (Ending()) return 0;
  // Part arguments that name no part file would make a parts job that sends nothing: the run
  // says so and ends before any scanner is opened, as the automatic mode does.
  if (engine.commandLineParts && engine.fwPartCount == 0) {
    engine.prompts().MessageBox(kNoPartFileText, "", PromptIcon::Error, PromptButtons::Ok);
    RequestEnd(1);
    return 0;
  }
  if (engine.wizardMode) {
    HideMainWindow();
    wizardRunning_ = true;
    const int outcome = RunWizard();
    wizardRunning_ = false;
    switch (outcome) {
      case kWizardFinished:
        // A run in which a scanner failed ends with 1, also through Finish.
        RequestEnd(engine.anyScannerFailed ? 1 : 0);
        return 0;
      case kWizardCancelled:
        RequestEnd(1);
        return 0;
      default:
        OnShowWindow(0, 0);
        engine.selectedScannerCount = 1;
        // No job of the command line or of the wizard is carried into the main dialog.
        engine.commandLineParts = 0;
        engine.flashImageMode = 0;
        engine.job = JobKind::kPackage;
        OnStartSearch(0, 0);
        return 0;
    }
  }
  engine.selectedScannerCount = 1;
  OnStartSearch(0, 0);
  return 0;
}

intptr_t MainDialog::OnStartSearch(WParam keep, LParam) {
  if (Ending()) return 0;
  // A request that comes while a worker runs or a search has not ended yet (two quick clicks) is
  // dropped: starting another worker would make this thread wait for the running one, which may
  // itself wait for a box on this thread.
  if (IsWorkerRunning(*engine_) || engine_->dialogState == kStateSearching) return 0;
  ShowMessage(keep != 0, "Searching for scanners ...");
  EnableScannerCommands(false);
  scannerSelector_->clear();
  scannerSelector_->setCurrentIndex(-1);
  engine_->scannerCount = 0;
  SetState(kStateSearching);
  StartDialogWorker(OpenLibraryThread);
  return 0;
}

intptr_t MainDialog::OnLibraryOpened(WParam, LParam result) {
  if (EndMessageConsumed()) return 0;
  if (engine_->libraryOpen) {
    SetBars(kLibraryOpenedPercent, kLibraryOpenedPercent);
    StartDialogWorker(SearchThread);
    return 0;
  }
  // The worker has shown its box; a library that cannot be used ends the program.
  if (result != QEL_SCAN_OK && result != QEL_SCAN_RESERVED && result != QEL_SCAN_BUSY) {
    RequestEnd(1);
  }
  SearchDone(true, 0);
  return 0;
}

intptr_t MainDialog::OnSearchDone(WParam completed, LParam reported) {
  if (EndMessageConsumed()) return 0;
  SearchDone(completed != 0, reported);
  return 0;
}

void MainDialog::SearchDone(bool completed, LParam reported) {
  DownloadEngine& engine = *engine_;
  SetBars(0, 0);
  if (engine.scannerCount > 0) {
    {
      const QSignalBlocker blocker(scannerSelector_);
      scannerSelector_->addItem(QStringLiteral("Select scanner..."));
      for (int32_t i = 0; i < engine.scannerCount && i < kMaxScanners; ++i) {
        scannerSelector_->addItem(
            QString::fromStdString(engine.scanners[static_cast<size_t>(i)].displayNameWithBuild));
      }
    }
    SetState(kStateSelecting);
    scannerSelector_->setCurrentIndex(engine.scannerCount == 1 ? 1 : 0);
    OnScannerSelected();
  } else {
    // The list holds no entry that the table does not: after a failed job its scanners must be
    // searched for again.
    scannerSelector_->clear();
    if (engine.commandLineParts) {
      engine.prompts().MessageBox("No supported scanners found!", "", PromptIcon::Warning,
                                  PromptButtons::Ok);
      RequestEnd(1);
      return;
    }
    if (reported != kNoText) {
      std::string text = completed ? "No supported scanners found!\r\n" : "Scanner search cancelled!\r\n";
      if (completed && reported != 0) {
        text += "Found " + std::to_string(reported) + " unsupported scanner(s).\r\n";
      }
      ShowMessage(false, text + "Press Search button to search for scanners.");
    }
    // Through Ready: Exit ends as the default button with the focus, the selector unselected.
    SetState(kStateReady);
    SetState(kStateIdle);
  }
  engine.cancelEvent.Reset();

  if (engine.commandLineParts) {
    if (IsSupportedScannerSelected()) {
      StartFwPartDownload(0);
    } else {
      engine.commandLineParts = 0;
    }
  }
}

void MainDialog::OnDownload() {
  DownloadEngine& engine = *engine_;
  switch (engine.dialogState) {
    case kStateSearching:
    case kStateBusy:
      RequestCancel(engine);
      break;
    case kStateReady:
      if (Ending()) return;
      engine.selectedScanner = scannerSelector_->currentIndex() - 1;
      SetState(kStateBusy);
      StartDialogWorker(DownloadThread);
      break;
    default:
      break;
  }
}

intptr_t MainDialog::OnDownloadDone(WParam, LParam) {
  if (EndMessageConsumed()) return 0;
  DownloadEngine& engine = *engine_;
  const JobOutcome& outcome = engine.jobOutcome;
  SetBars(0, -1);
  engine.cancelEvent.Reset();

  // The job that just ran is cleared: each job's kind and flags are its own.
  const JobKind job = engine.job;
  engine.job = JobKind::kPackage;
  if (IsPartFilesJob(job) && engine.commandLineParts) {
    RequestEnd(0);  // a run with part files on the command line ends with the job
    return 0;
  }
  engine.flashImageMode = 0;
  if (IsPartFilesJob(job) || job == JobKind::kDataFiles) {
    UpdateReadiness();
  } else if (job == JobKind::kPackage && recentPackages) {
    recentPackages->Add(engine.packagePath);
    RefreshRecentPackages();
  }

  if (outcome.searchAgain) {
    // Sticky, so that the search results are appended below the job's last text.
    target_.Post(UM_START_SEARCH, 1, 0);
  } else if (const bool imageRefused = outcome.ending == JobEnding::kDeclined &&
                                       outcome.step == JobStep::kFlashImageCheck;
             outcome.ending == JobEnding::kCancelled || imageRefused) {
    // After a cancel, or a flash image refused for the scanner's hardware, the scanners are
    // searched for before another choice: the list empties.
    ShowMessage(false, kPressSearchText);
    engine.scannerCount = 0;
    SearchDone(true, kNoText);
  } else {
    SetState(kStateSelecting);
    scannerSelector_->setCurrentIndex(engine.selectedScanner + 1);
    OnScannerSelected();
  }
  return 0;
}

intptr_t MainDialog::OnProgress(WParam percent, LParam both) {
  SetBars(Percent(percent), both != 0 ? Percent(percent) : -1);
  return 0;
}

intptr_t MainDialog::OnProgressStep(WParam percent, LParam) {
  SetBars(-1, Percent(percent));
  return 0;
}

intptr_t MainDialog::OnEnableCancel(WParam enable, LParam) {
  download_->setEnabled(enable != 0);
  return 0;
}

intptr_t MainDialog::OnShowMessage(WParam sticky, LParam) {
  ShowMessage(sticky == 1, engine_->messageText);
  return 0;
}

void MainDialog::OnSearch() { target_.Post(UM_START_SEARCH, 0, 0); }

void MainDialog::OnScannerSelected() {
  EnableScannerCommands(scannerSelector_->currentIndex() > 0);
  UpdateReadiness();
}

void MainDialog::OnPackagePicked(int index) {
  packageCombo_->setEditText(packageCombo_->itemText(index));
  UpdatePackageFromCombo();
}

void MainDialog::OnBrowse() {
  DownloadEngine& engine = *engine_;
  FileChoiceRequest request;
  request.title = "Select Firmware Package";
  request.filterName = "FirmwarePackage";
  request.filterPattern = "release.nfo";
  request.defaultSuffix = "nfo";
  RawFile current;
  if (current.Open(engine.packagePath)) request.start = engine.packagePath;
  current.Close();

  const std::vector<std::string> chosen = fileChooser_->ChooseFiles(this, request);
  if (chosen.empty()) return;
  packageCombo_->setEditText(QString::fromStdString(chosen.front()));
  UpdatePackageFromCombo();
  if (recentPackages) {
    recentPackages->Add(chosen.front());
    RefreshRecentPackages();
  }
}

}  // namespace pellamar
