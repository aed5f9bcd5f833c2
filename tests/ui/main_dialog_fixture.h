// The main dialog on test doubles: an in-memory profile, scripted prompts, a virtual clock, the
// simulator behind a fault-injecting library, a scripted file chooser and a terminal report
// into strings. Header-only, for the dialog's test programs in tests/ui.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/messages.h"
#include "engine/worker.h"
#include "platform/auto_reset_event.h"
#include "platform/memory_profile.h"
#include "platform/virtual_clock.h"
#include "scanner/scan_library_binding.h"
#include "support/faulty_scan_library.h"
#include "support/scripted_prompts.h"
#include "support/sim_fixture.h"
#include "terminal/terminal_report.h"
#include "ui/file_chooser.h"
#include "ui/main_dialog.h"
#include "ui/ui_test_app.h"
#include "ui/window_menu.h"

namespace pellamar::test {

// Answers open-file dialogs with `answer` (empty: cancelled) and keeps the requests.
class ScriptedFileChooser final : public FileChooser {
 public:
  std::vector<std::string> ChooseFiles(QWidget*, const FileChoiceRequest& request) override {
    requests.push_back(request);
    return answer;
  }
  std::vector<FileChoiceRequest> requests;
  std::vector<std::string> answer;
};

// Makes folder the current directory until the object goes.
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::string& folder) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~CurrentFolder() { std::filesystem::current_path(saved_); }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  std::filesystem::path saved_;
};

inline void WriteFile(const std::string& path, const std::string& text = "#BUILD=12500\n") {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << text;
}

// Blocks the worker inside its first sleep that passes virtual time `at` (on the worker's thread)
// until Release; Reached tells the test thread that it waits.
class ClockBlock {
 public:
  ClockBlock(VirtualClock& clock, uint64_t at) {
    clock.ScheduleAt(at, [this] {
      reached_ = true;
      release_.Wait(20000);
    });
  }
  bool Reached() const { return reached_; }
  void Release() { release_.Set(); }

 private:
  std::atomic<bool> reached_{false};
  AutoResetEvent release_{false};
};

class MainDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    UseFleet({});
  }

  // A fresh simulator with these scanners, behind a fresh fault-injecting library; call it before
  // the dialog is built.
  void UseFleet(std::vector<nlohmann::json> scanners,
                const nlohmann::json& library = nlohmann::json::object()) {
    lib.reset();
    sim.reset();
    nlohmann::json config = SimFixture::Config(std::move(scanners));
    if (!library.empty()) config["library"] = library;
    sim = std::make_unique<SimFixture>(config, &clock);
    lib = std::make_unique<FaultyScanLibrary>(ScanLibraryBinding::Instance());
  }

  MainDialogServices Services() {
    MainDialogServices services{&profile, &prompts, &clock, lib.get(), [this] { return probe; }};
    services.programFolder = ProgramFolder();
    services.fileChooser = &chooser;
    return services;
  }

  // A folder of the test's own, removed afterwards; also the program's folder (empty at first).
  std::string Folder() const { return folder_.path().toStdString(); }
  std::string ProgramFolder() const { return Folder() + "/program"; }
  // The simulator's package for the fleet (build 12500); its description's path.
  std::string Package() const { return sim->WritePackage("package") + "release.nfo"; }

  // Runs the event loop until the dialog has settled: no worker runs, the state is neither
  // Searching nor Busy, and the run has shown a text (so the first search has begun and ended).
  // A request the last handler posted (the search after a job) runs before the dialog counts as
  // settled, however the event loop happened to split the work.
  static bool Settle(MainDialog& dialog) {
    const auto settled = [&] {
      const int32_t state = dialog.engine().dialogState;
      return !IsWorkerRunning(dialog.engine()) && state != kStateSearching &&
             state != kStateBusy && !dialog.messageLog().empty();
    };
    do {
      if (!ProcessEventsUntil(settled)) return false;
      QCoreApplication::sendPostedEvents();
    } while (!settled());
    return true;
  }
  // Shows the dialog and lets its first search end.
  static bool ShowAndSettle(MainDialog& dialog) {
    dialog.show();
    return Settle(dialog);
  }
  // Runs the event loop until the dialog has ended (its modal run would return).
  static bool WaitForEnd(MainDialog& dialog, int* code) {
    *code = -1;
    QObject::connect(&dialog, &QDialog::finished, &dialog, [code](int result) { *code = result; });
    return ProcessEventsUntil([code] { return *code != -1; });
  }

  // Enables the firmware part and the product identity commands; before the dialog is built.
  void EnableCommands() {
    profile.WriteString("RD-VERSION", "Download FW Parts", "Yes");
    profile.WriteString("FACTORY-VERSION", "Change Product ID", "Yes");
  }
  // The user chooses the item of the command in the window menu (it must be enabled); entry
  // picks a recent item.
  static void Choose(MainDialog& dialog, WindowCommand command, int entry = 0) {
    QAction* action = dialog.windowMenu().Action(command, entry);
    ASSERT_NE(action, nullptr) << WindowCommandName(command) << entry;
    ASSERT_TRUE(action->isEnabled()) << WindowCommandName(command) << entry;
    action->trigger();
  }
  // A service job's item.
  static void Choose(MainDialog& dialog, JobKind job) {
    Choose(dialog, WindowCommand::kServiceJob, static_cast<int>(job));
  }

  static QPushButton* Button(MainDialog& dialog, const char* id) {
    return qobject_cast<QPushButton*>(dialog.Control(id));
  }
  static QComboBox* Combo(MainDialog& dialog, const char* id) {
    return qobject_cast<QComboBox*>(dialog.Control(id));
  }
  // The user picks entry index of the scanner selector.
  static void PickScanner(MainDialog& dialog, int index) {
    QComboBox* selector = Combo(dialog, MainDialog::kScannerSelector);
    selector->setCurrentIndex(index);
    emit selector->activated(index);
  }
  // The user types text into the package combo's edit field.
  static void TypePackage(MainDialog& dialog, const std::string& text) {
    QComboBox* combo = Combo(dialog, MainDialog::kPackageCombo);
    combo->setEditText(QString::fromStdString(text));
    emit combo->lineEdit()->textEdited(combo->currentText());
  }
  static std::vector<std::string> SelectorItems(MainDialog& dialog) {
    std::vector<std::string> items;
    QComboBox* selector = Combo(dialog, MainDialog::kScannerSelector);
    for (int i = 0; i < selector->count(); ++i) items.push_back(selector->itemText(i).toStdString());
    return items;
  }

  VirtualClock clock;
  MemoryProfile profile;
  ScriptedPrompts prompts;
  ScriptedFileChooser chooser;
  bool probe = false;
  std::unique_ptr<SimFixture> sim;
  std::unique_ptr<FaultyScanLibrary> lib;

 private:
  QTemporaryDir folder_;
};

}  // namespace pellamar::test
