// The main dialog's window menu commands: the file choices and their jobs, the device details,
// the service jobs, the recent lists' items, the wizard's return and About.
#include <QComboBox>
#include <array>
#include <string>
#include <vector>

#include "engine/messages.h"
#include "engine/worker.h"
#include "platform/path_utils.h"
#include "platform/recent_file_list.h"
#include "service/device_details.h"
#include "service/service_jobs.h"
#include "ui/about_dialog.h"
#include "ui/file_chooser.h"
#include "ui/main_dialog.h"
#include "ui/window_command.h"

namespace pellamar {

// What choosing the files of a job (data files or firmware parts) offers in the open-file dialog,
// where it keeps the answer, and the question that confirms several files.
struct JobFileChoice {
  const char* title;
  const char* filterName;
  const char* filterPattern;
  const char* defaultSuffix;
  const char* questionHeader;
  std::string DownloadEngine::*folder;  // start folder, and the remembered one afterwards
  std::array<std::string, kMaxFiles> DownloadEngine::*files;
  int32_t DownloadEngine::*count;
  bool fwParts;  // a single file goes to the recent parts
};

namespace {

constexpr const char* kFlashMarker = "flash-";
constexpr const char* kNoScanner = "No valid scanner selected!";
constexpr const char* kNoDownloadScanner = "No valid download scanner selected!";

const JobFileChoice kDataFileChoice = {
    "Select Data File(s)",
    "Data Files",
    "*.*",
    "",
    "Do you want to download selected files ?\r\n\r\n",
    &DownloadEngine::lastDataFilePath,
    &DownloadEngine::dataFiles,
    &DownloadEngine::dataFileCount,
    false,
};

const JobFileChoice kFwPartChoice = {
    "Select Firmware Part",
    "FirmwareParts",
    "*.qel",
    "qel",
    "Do you want to download selected firmware parts ?\r\n\r\n",
    &DownloadEngine::lastFwPartPath,
    &DownloadEngine::fwPartFiles,
    &DownloadEngine::fwPartCount,
    true,
};

// The folder of a chosen file: its path up to, not including, the separator before its name (the
// root folder keeps its separator).
std::string ChosenFolder(const std::string& path) {
  std::string folder = PathFolder(path);
  if (folder.size() > 1) folder.pop_back();
  return folder;
}

// The job sends a flash image when one of its part files is one.
int32_t ChosenFlashImage(const DownloadEngine& engine) {
  for (int32_t i = 0; i < engine.fwPartCount && i < kMaxFiles; ++i) {
    const std::string& path = engine.fwPartFiles[static_cast<size_t>(i)];
    if (path.find(kFlashMarker) != std::string::npos) return 1;
  }
  return 0;
}

}  // namespace

void MainDialog::OnWindowCommand(WindowCommand command, int entry) {
  switch (command) {
    case WindowCommand::kAbout: OnAbout(); break;
    case WindowCommand::kRunWizard: OnRunWizard(); break;
    case WindowCommand::kFwParts: OnChooseFwParts(); break;
    case WindowCommand::kDeviceDetails: OnDeviceDetails(); break;
    case WindowCommand::kServiceJob: OnServiceJob(static_cast<JobKind>(entry)); break;
    case WindowCommand::kDataFiles: OnDataFiles(); break;
    case WindowCommand::kRecentPackage: OnRecentPackage(entry); break;
    case WindowCommand::kRecentPart: OnRecentPart(entry); break;
    // The greyed placeholders, and the wizard's command, have nothing of the dialog's own.
    case WindowCommand::kNoPackages:
    case WindowCommand::kNoParts:
    case WindowCommand::kAdvancedMode: break;
  }
}

void MainDialog::Warn(const std::string& text) {
  engine_->prompts().MessageBox(text, "", PromptIcon::Warning, PromptButtons::Ok);
}

void MainDialog::OnAbout() {
  AboutDialog about(this);
  about.exec();
}

void MainDialog::OnRunWizard() {
  DownloadEngine& engine = *engine_;
  // The wizard must not start a worker of its own while one of the dialog's runs.
  if (engine.dialogState == kStateSearching || engine.dialogState == kStateBusy) return;
  engine.wizardMode = 1;
  target_.Post(UM_AUTOSTART, 0, 0);
}

void MainDialog::OnChooseFwParts() {
  if (ChooseJobFiles(kFwPartChoice)) StartFwPartDownload(1);
}

void MainDialog::OnDataFiles() {
  if (!IsSupportedScannerSelected()) {
    Warn(kNoScanner);
    return;
  }
  if (!ChooseJobFiles(kDataFileChoice)) return;
  ShowMessage(true, "Data file download selected.");
  engine_->job = JobKind::kDataFiles;
  StartCommandJob();
}

void MainDialog::OnServiceJob(JobKind kind) {
  const ServiceJob* job = FindServiceJob(kind);
  if (job == nullptr) return;
  if (!IsSupportedScannerSelected()) {
    Warn(kNoScanner);
    return;
  }
  ShowMessage(true, job->selectedText);
  engine_->job = kind;
  StartCommandJob();
}

void MainDialog::OnDeviceDetails() {
  DownloadEngine& engine = *engine_;
  const int index = scannerSelector_->currentIndex() - 1;
  if (index < 0 || index >= kMaxScanners) return;
  // The library is called on this thread: never beside a worker (the command is greyed then).
  if (IsWorkerRunning(engine)) return;
  std::string text;
  const bool read =
      ReadDeviceDetails(engine.scanLib(), engine.scanners[static_cast<size_t>(index)], text);
  engine.prompts().MessageBox(text, "", read ? PromptIcon::Information : PromptIcon::Error,
                              PromptButtons::Ok);
}

// The item's text shows each '&' doubled: the path comes from the list entry the item stands for.
void MainDialog::OnRecentPackage(int entry) {
  if (!recentPackages) return;
  const std::string& path = (*recentPackages)[entry];
  if (path.empty()) return;
  packageCombo_->setEditText(QString::fromStdString(path));
  UpdatePackageFromCombo();
}

void MainDialog::OnRecentPart(int entry) {
  DownloadEngine& engine = *engine_;
  if (!recentParts) return;
  const std::string path = (*recentParts)[entry];
  if (path.empty()) return;
  engine.fwPartFiles[0] = path;
  engine.fwPartCount = 1;
  if (IsSupportedScannerSelected()) {
    StartFwPartDownload(1);
  } else {
    Warn(kNoDownloadScanner);
  }
}

bool MainDialog::ChooseJobFiles(const JobFileChoice& choice) {
  DownloadEngine& engine = *engine_;
  if (!IsSupportedScannerSelected()) {
    Warn(kNoDownloadScanner);
    return false;
  }
  FileChoiceRequest request;
  request.title = choice.title;
  request.filterName = choice.filterName;
  request.filterPattern = choice.filterPattern;
  request.defaultSuffix = choice.defaultSuffix;
  request.start = engine.*choice.folder;
  request.multiple = true;
  const std::vector<std::string> chosen = fileChooser_->ChooseFiles(this, request);
  if (chosen.empty()) return false;

  engine.*choice.folder = ChosenFolder(chosen.front());
  std::array<std::string, kMaxFiles>& files = engine.*choice.files;
  int32_t& count = engine.*choice.count;
  if (chosen.size() == 1) {
    files[0] = chosen.front();
    count = 1;
    if (choice.fwParts) {
      if (recentParts) {
        recentParts->Add(chosen.front());
        RefreshRecentParts();
      }
    }
    return true;
  }

  // Further files than the list holds are left out without a word.
  count = 0;
  std::string question = choice.questionHeader;
  for (const std::string& path : chosen) {
    if (count == kMaxFiles) break;
    files[static_cast<size_t>(count)] = path;
    question += path + "\r\n";
    ++count;
  }
  return count <= 1 || engine.prompts().MessageBox(question, "", PromptIcon::Question,
                                                   PromptButtons::YesNo) == PromptAnswer::Yes;
}

void MainDialog::StartFwPartDownload(int fromMenu) {
  DownloadEngine& engine = *engine_;
  // The flag describes the files of the job being started (the command line's are set already);
  // every job's end clears it.
  if (fromMenu != 0) engine.flashImageMode = ChosenFlashImage(engine);
  if (engine.flashImageMode) {
    const int index = scannerSelector_->currentIndex() - 1;
    const bool network = index >= 0 && index < kMaxScanners &&
                         engine.scanners[static_cast<size_t>(index)].connectionKind ==
                             kConnectionNetwork;
    const char* refusal = nullptr;
    if (fromMenu == 0 && network) {
      refusal =
          "Your scanner is a network connected scanner. You can't update flash images over "
          "Ethernet\n";
    } else if (engine.scannerCount > 1) {
      refusal =
          "You can't update flash image when you have more than one scanner connected to your "
          "PC\n";
    }
    if (refusal != nullptr) {
      Warn(refusal);
      engine.flashImageMode = 0;  // the image's job never started
      if (engine.commandLineParts) RequestEnd(1);
      return;
    }
  }
  ShowMessage(true, engine.fwPartCount == 1
                        ? "FW Part download selected (" + engine.fwPartFiles[0] + ")."
                        : std::string("FW Part download selected (multiple files)."));
  engine.job = engine.flashImageMode ? JobKind::kFlashImage : JobKind::kPartFiles;
  StartCommandJob();
}

void MainDialog::StartCommandJob() {
  SetState(kStateReady);
  OnDownload();
}

}  // namespace pellamar
