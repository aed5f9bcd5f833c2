// The wizard of the sequence property on the simulator in virtual time: a generated fleet, a
// package or flash image run, the user's actions as steps that each end with the wizard at rest,
// and the checks that must hold after every step. Header-only, for tests/app.
#pragma once

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "download/update_records.h"
#include "platform/update_history.h"
#include "support/fleet_generator.h"
#include "support/job_truth.h"
#include "ui/window_command.h"
#include "wizard/download_page.h"
#include "wizard/ready_page.h"
#include "wizard/result_page.h"
#include "wizard/scanner_selection_page.h"
#include "wizard/wizard_fixture.h"

namespace pellamar::test {

constexpr int kWelcomeIndex = 0;
constexpr int kSelectionIndex = 2;
constexpr int kReadyIndex = 3;
constexpr int kDownloadIndex = 4;
constexpr int kResultIndex = 5;

// What a download run did and how it ended, for comparing a run with its replay on a fresh wizard:
// the library calls (operation and buffer or page, not the scanner ids) and the end.
struct WizardRunTrace {
  std::vector<std::string> calls;
  std::vector<std::string> end;
};

// A download run that may be replayed: the simulator's state file just before it and the lines
// chosen for it.
struct WizardReplayCase {
  std::string stateText;
  std::vector<std::string> historyLines;  // the update history just before it
  std::vector<int> chosen;
  WizardRunTrace trace;
};

// The wizard fixture as a plain object for a property's case. Build it, call Start, act through
// the steps, then Finish. Every step leaves the wizard at rest: no worker runs and none is about
// to start, or a download waits at the virtual moment its step chose.
class WizardSequenceRig : public WizardTest {
 public:
  // advancedMode: the profile enables "Download FW Parts", so the window menu has
  // "&Advanced Mode".
  WizardSequenceRig(const Fleet& fleet, bool flashImage, bool advancedMode)
      : fleet_(fleet), flash_(flashImage) {
    SetUp();
    history = &updates;
    const nlohmann::json config = fleet.Config();
    UseFleet(std::vector<nlohmann::json>(config["scanners"].begin(), config["scanners"].end()));
    if (advancedMode) EnableFwParts();
    if (flashImage) {
      UseFlashImage();
    } else {
      UsePackage();
    }
    prompts.SetResponder([this](const PromptRecord& box) {
      if (box.text.find("Are you sure you want to cancel?") != std::string::npos) {
        return cancelAnswer_.load() ? PromptAnswer::Yes : PromptAnswer::No;
      }
      return box.buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::No;
    });
  }
  ~WizardSequenceRig() override {
    clock.ClearScheduled();
    Resume();
    prompts.ClearCallbacks();
  }
  void TestBody() override {}

  using WizardTest::clock;
  using WizardTest::engine;
  using WizardTest::mainWindow;
  using WizardTest::prompts;
  using WizardTest::RunWizard;
  using WizardTest::sim;

  bool FaultFree() const {
    for (const FleetScanner& s : fleet_.scanners) {
      if (!s.fault.empty()) return false;
    }
    return true;
  }
  bool flash() const { return flash_; }
  WizardSheet* sheet() const { return sheet_; }
  void Attach(WizardSheet* sheet) { sheet_ = sheet; }
  bool Open() const { return sheet_ != nullptr && sheet_->isVisible(); }
  int Page() const { return sheet_->ActiveIndex(); }
  bool Offers(int button) { return Offered(*sheet_, button); }
  bool Press(int button) { return Click(*sheet_, button); }

  // Runs the event loop until no worker runs and none is about to start, or a download waits at
  // its pause. False after a real-time time-out.
  bool Settle() {
    DownloadEngine& e = engine();
    for (int idle = 0; idle < 4;) {
      if (paused_) return true;
      QApplication::processEvents();
      QCoreApplication::sendPostedEvents();
      if (IsWorkerRunning(e)) {
        idle = 0;
        if (!ProcessEventsUntil([&] { return paused_.load() || !IsWorkerRunning(e); }, 60000)) {
          return false;
        }
        continue;
      }
      if (e.workerThread.joinable()) e.workerThread.join();
      ++idle;
    }
    return true;
  }

  // The next download worker that sleeps past virtual moment now + ms waits there until Resume.
  void PauseAfter(uint32_t ms) {
    paused_ = false;
    resumed_ = false;
    clock.ScheduleAt(clock.NowMilliseconds() + ms, [this] {
      std::unique_lock lock(pauseMutex_);
      paused_ = true;
      pauseChanged_.wait_for(lock, std::chrono::seconds(20), [this] { return resumed_; });
      paused_ = false;
    });
  }
  bool Paused() const { return paused_; }
  void Resume() {
    {
      std::lock_guard lock(pauseMutex_);
      resumed_ = true;
    }
    pauseChanged_.notify_all();
    ProcessEventsUntil([this] { return !paused_.load(); }, 20000);
  }
  void AnswerCancel(bool yes) { cancelAnswer_ = yes; }

  QListWidget* List() const {
    return PageControl<QListWidget>(*sheet_, kSelectionIndex, ScannerSelectionPage::kScannerList);
  }
  QPushButton* RefreshButton() const {
    return PageControl<QPushButton>(*sheet_, kSelectionIndex, ScannerSelectionPage::kRefreshButton);
  }
  QAction* AdvancedMode() const {
    return FindWindowCommand(sheet_->WindowMenu(), WindowCommand::kAdvancedMode);
  }
  QString Label(int page, const char* name) const {
    if (auto* label = PageControl<QLabel>(*sheet_, page, name)) return label->text();
    if (auto* edit = PageControl<QLineEdit>(*sheet_, page, name)) return edit->text();
    return {};
  }
  bool Shown(int page, const char* name) const {
    QWidget* control = PageControl(*sheet_, page, name);
    return control != nullptr && control->isVisibleTo(sheet_->Page(page));
  }
  // The result page's shown lines.
  std::vector<std::string> ResultLines() const {
    std::vector<std::string> lines;
    for (const char* id : ResultPage::kLines) {
      if (Shown(kResultIndex, id)) lines.push_back(Label(kResultIndex, id).toStdString());
    }
    return lines;
  }
  QString DownloadInfo() const {
    return Shown(kDownloadIndex, DownloadPage::kInfoLine) ? Label(kDownloadIndex, DownloadPage::kInfoLine)
                                                          : QString();
  }

  // The simulator's name of the scanner shown as entry i of the scanner table.
  std::string SimName(int i) {
    const std::string& shown = engine().scanners[static_cast<size_t>(i)].displayName;
    for (const FleetScanner& s : fleet_.scanners) {
      const std::string tail = " - " + s.name;
      if (shown.size() >= tail.size() && shown.compare(shown.size() - tail.size(), tail.size(), tail) == 0) {
        return s.name;
      }
    }
    return {};
  }
  // The table entries chosen for the next run.
  std::vector<int> Chosen() {
    std::vector<int> chosen;
    for (int i = 0; i < engine().scannerCount && i < kMaxScanners; ++i) {
      if (engine().scanners[static_cast<size_t>(i)].wizardChecked) chosen.push_back(i);
    }
    return chosen;
  }

  // The simulator's picture without its command log (kept small for the next look).
  nlohmann::json Picture() {
    nlohmann::json shown = sim->Describe();
    sim->ClearLog();
    return shown;
  }
  // No scanner restarts, installs or is in download mode: the state file holds all of the fleet.
  bool FleetAtRest() {
    const nlohmann::json picture = Picture();  // the loop must not outlive it
    for (const nlohmann::json& s : picture["scanners"]) {
      if (!s["present"].get<bool>() || s["rebooting"].get<bool>() || s["installing"].get<bool>() ||
          s["downloadState"].get<int>() != 0) {
        return false;
      }
    }
    return true;
  }
  std::string StateText() const {
    std::ifstream in(sim->statePath());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The state file's folder appears with the first scanOpenLib: a fresh rig makes it itself.
  void WriteState(const std::string& text) const {
    std::filesystem::create_directories(std::filesystem::path(sim->statePath()).parent_path());
    std::ofstream out(sim->statePath());
    out << text;
    RC_ASSERT(static_cast<bool>(out.flush()));
  }

  size_t CallCount() { return lib->Calls().size(); }
  // The library calls since `from`, as "op/selector".
  std::vector<std::string> CallsSince(size_t from) {
    const std::vector<ScanCall> calls = lib->Calls();
    std::vector<std::string> shown;
    for (size_t i = from; i < calls.size(); ++i) {
      shown.push_back(calls[i].op + "/" + std::to_string(calls[i].selector) +
                      (calls[i].injected ? " !" : ""));
    }
    return shown;
  }
  // How the run over `chosen` ended: the page, its texts, and each chosen scanner's firmware.
  std::vector<std::string> RunEnd(const std::vector<int>& chosen) {
    std::vector<std::string> end = {"page " + std::to_string(Page())};
    if (Page() == kResultIndex) {
      end.push_back(Label(kResultIndex, ResultPage::kHeadline).toStdString());
      for (const std::string& line : ResultLines()) end.push_back(line);
    } else {
      end.push_back(DownloadInfo().toStdString());
    }
    const nlohmann::json shown = Picture();
    for (int i : chosen) {
      const std::string name = SimName(i);
      for (const nlohmann::json& s : shown["scanners"]) {
        if (s["name"] != name) continue;
        end.push_back(name + ": " + s["buildId"].dump() + " " + s["condition"].dump() + " " +
                      s["previousBuildId"].dump() + " " + s["parts"].dump() + " mac " +
                      s["mac"].dump() + " serial " + s["serialNumber"].dump());
      }
    }
    return end;
  }

  // The update history's lines, oldest first, and its jobs, newest first.
  std::vector<std::string> HistoryLines() {
    std::vector<std::string> lines;
    std::string error;
    RC_ASSERT(updates.ReadLines(&lines, &error));
    return lines;
  }
  std::vector<UpdateRecord> Records() { return ReadUpdateRecords(HistoryLines()); }
  void WriteHistory(const std::vector<std::string>& lines) {
    std::string error;
    for (const std::string& line : lines) RC_ASSERT(updates.Append(line, &error));
  }

  // Counters for the figures printed at the end of a long run.
  int downloads = 0;
  MemoryUpdateHistory updates;

 private:
  const Fleet fleet_;
  const bool flash_;
  WizardSheet* sheet_ = nullptr;
  std::atomic<bool> cancelAnswer_{false};
  std::mutex pauseMutex_;
  std::condition_variable pauseChanged_;
  std::atomic<bool> paused_{false};
  bool resumed_ = false;  // guarded by pauseMutex_
};

}  // namespace pellamar::test
