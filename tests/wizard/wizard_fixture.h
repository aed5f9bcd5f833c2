// The wizard on test doubles: a real WizardSheet with the six pages, the simulator behind a
// fault-injecting library in virtual time, an in-memory profile, scripted prompts and a recording
// main window. Header-only, for the test programs in tests/wizard.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/download_engine.h"
#include "engine/worker.h"
#include "firmware/package_path.h"
#include "platform/memory_profile.h"
#include "platform/virtual_clock.h"
#include "scanner/scan_library_binding.h"
#include "support/faulty_scan_library.h"
#include "support/recording_message_target.h"
#include "support/scripted_prompts.h"
#include "support/sim_fixture.h"
#include "terminal/command_line.h"
#include "ui/ui_test_app.h"
#include "wizard/wizard_page.h"
#include "wizard/wizard_sheet.h"

namespace pellamar::test {

// Use with TEST_F. SetUp gives a fleet of one supported USB scanner "scanner-1"; a test calls
// UseFleet for another one, puts values into `profile`, then builds the engine (engine(),
// UsePackage or UseCommandLine) and runs the wizard with RunWizard. Everything runs on the test's
// (user-interface) thread; the workers sleep on the virtual clock.
class WizardTest : public ::testing::Test {
 protected:
  static constexpr int kBack = WizardSheet::kBack;
  static constexpr int kNext = WizardSheet::kNext;
  static constexpr int kFinish = WizardSheet::kFinish;
  static constexpr int kCancel = WizardSheet::kCancel;

  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    UseFleet({SimFixture::Named("scanner-1")});
  }

  ~WizardTest() override {
    if (engine_ && IsWorkerRunning(*engine_)) {
      ADD_FAILURE() << "a worker still runs at the end of the test";
      mainWindow.Shutdown();
      clock.ClearScheduled();
      prompts.ClearCallbacks();
      RequestCancel(*engine_);
    }
    mainWindow.AttachEngine(nullptr);
    engine_.reset();
    lib.reset();
    sim.reset();
  }

  // A fresh simulator with these scanners (SimFixture::Named, NetworkScanner ...), behind a fresh
  // fault-injecting library; `library` goes into the config's "library" key when given. Call it
  // before the engine is built.
  void UseFleet(std::vector<nlohmann::json> scanners,
                const nlohmann::json& library = nlohmann::json::object()) {
    EXPECT_FALSE(engine_) << "UseFleet after the engine was built (ResetEngine first)";
    lib.reset();
    sim.reset();
    partsFolder_.clear();
    nlohmann::json config = SimFixture::Config(std::move(scanners));
    if (!library.empty()) config["library"] = library;
    sim = std::make_unique<SimFixture>(config, &clock);
    lib = std::make_unique<FaultyScanLibrary>(ScanLibraryBinding::Instance());
    partsFolder_.clear();  // it lived in the old simulator's folder
  }

  // The engine on the doubles, built at the first call (reading the profile then), with the main
  // window as notifyWindow.
  DownloadEngine& engine() {
    if (!engine_) {
      EngineEnvironment env;
      env.profile = &profile;
      env.clock = &clock;
      env.prompts = &prompts;
      env.scanLibrary = lib.get();
      env.history = history;
      engine_ = std::make_unique<DownloadEngine>(env);
      engine_->notifyWindow = &mainWindow;
      mainWindow.AttachEngine(engine_.get());
    }
    return *engine_;
  }

  // Drops the engine (after its worker), so that a table test can start the next row with
  // UseFleet, the profile and a new engine. The prompts and the main window keep their records.
  void ResetEngine() {
    if (!engine_) return;
    EXPECT_TRUE(WaitForWorkers());
    mainWindow.AttachEngine(nullptr);
    engine_.reset();
  }

  // A package run: the simulator's package (build 12500 with main.qel, scan.qel and
  // flash-012500.qel unless `layout` says otherwise) written beside the run and taken as the
  // program's package, with wizardMode set as the main dialog sets it. Answers the package's
  // folder (with a trailing '/').
  std::string UsePackage(const nlohmann::json& layout = nlohmann::json::object()) {
    const std::string folder = sim->WritePackage("package", layout);
    DownloadEngine& e = engine();
    e.packagePath = folder + "release.nfo";
    SplitPackagePath(e);
    e.packageBesideProgram = 1;
    e.wizardMode = 1;
    return folder;
  }

  // A run started with this command line (options, then part files; see PackageFile), the
  // engine's flags set as the main dialog sets them: wizardMode and the job (part files, or a
  // flash image) follow commandLineParts. Part files need "Download FW Parts" = "Yes" in the
  // profile (EnableFwParts) unless the argument names a flash image.
  void UseCommandLine(const std::string& text) {
    DownloadEngine& e = engine();
    ApplyCommandLine(e, text);
    if (e.commandLineParts) e.wizardMode = 1;
    if (e.commandLineParts) e.job = e.flashImageMode ? JobKind::kFlashImage : JobKind::kPartFiles;
  }
  // A part file run with the package's main.qel and scan.qel.
  void UsePartFiles() {
    EnableFwParts();
    UseCommandLine(PackageFile("main.qel") + " " + PackageFile("scan.qel"));
  }
  // A flash image run with the package's flash-012500.qel (build 12500).
  void UseFlashImage() { UseCommandLine(PackageFile("flash-012500.qel")); }
  // Call before the engine is built.
  void EnableFwParts() { profile.WriteString("RD-VERSION", "Download FW Parts", "Yes"); }

  // The path of a file of the simulator's package in its own folder "parts" (written once).
  std::string PackageFile(const std::string& name) {
    if (partsFolder_.empty()) partsFolder_ = sim->WritePackage("parts");
    return partsFolder_ + name;
  }
  // A folder of the test's own, removed afterwards.
  std::string Folder() const { return folder_.path().toStdString(); }

  // Runs a sheet with the real pages on the engine, the main window as the sheet's main window.
  // Once page `pageIndex` (0 to 5) is active, script runs inside the modal run; when it returns
  // with the wizard still open, the wizard is ended as cancelled (after a test failure when
  // the page never became active). Answers Run's outcome. The sheet lives only during the call.
  int RunWizard(int pageIndex, const std::function<void(WizardSheet&)>& script) {
    WizardSheet sheet(&engine(), &mainWindow);
    // A timer of 1 ms, not 0: a zero timer runs the script inside the delivery of posted events,
    // and the events posted meanwhile (the pages' button requests) would wait for its end.
    QTimer::singleShot(1, &sheet, [&] {
      if (WaitForPage(sheet, pageIndex)) {
        script(sheet);
      } else {
        ADD_FAILURE() << "page " << pageIndex << " never became active (active: "
                      << sheet.ActiveIndex() << ")";
      }
      if (sheet.isVisible()) sheet.EndWizard(WizardSheet::kEndCancel);
    });
    return sheet.Run();
  }

  // Runs the event loop until page index is the active one; false after a real-time time-out.
  static bool WaitForPage(WizardSheet& sheet, int index) {
    return ProcessEventsUntil([&] { return sheet.ActiveIndex() == index; });
  }
  // Runs the event loop until the wizard has ended (its modal run returns once the script does).
  static bool WaitForEnd(WizardSheet& sheet) {
    return ProcessEventsUntil([&] { return !sheet.isVisible(); });
  }

  // Runs the event loop until no worker runs and the end messages of the workers that ran have
  // been handled (a handler may start the next worker: the loop waits for that one too).
  bool WaitForWorkers() {
    DownloadEngine& e = engine();
    for (;;) {
      if (!ProcessEventsUntil([&] { return !IsWorkerRunning(e); })) return false;
      // Idle is signalled just before the end message is posted: joining makes sure it was.
      if (e.workerThread.joinable()) e.workerThread.join();
      QApplication::processEvents();
      QApplication::processEvents();
      // A thread not yet joined is a worker that the handled messages started.
      if (!IsWorkerRunning(e) && !e.workerThread.joinable()) return true;
    }
  }

  // Clicks a button of the sheet (kBack, kNext, kFinish, kCancel) after the pending
  // button requests have taken effect; false, without a click, when it is hidden or greyed.
  static bool Click(WizardSheet& sheet, int id) {
    QApplication::processEvents();
    // One pass of the event loop may serve only the window system's events.
    QCoreApplication::sendPostedEvents();
    auto* button = qobject_cast<QPushButton*>(sheet.Button(id));
    if (button == nullptr || !button->isVisible() || !button->isEnabled()) return false;
    button->click();
    return true;
  }
  // Whether a button of the sheet is shown and usable, after the pending button requests.
  static bool Offered(WizardSheet& sheet, int id) {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QWidget* button = sheet.Button(id);
    return button != nullptr && button->isVisible() && button->isEnabled();
  }

  // A control of page index by its object name; null when there is none.
  template <class Widget = QWidget>
  static Widget* PageControl(WizardSheet& sheet, int index, const char* name) {
    WizardPage* page = sheet.Page(index);
    return page == nullptr ? nullptr : page->findChild<Widget*>(QString::fromLatin1(name));
  }

  // Saves a picture of the whole wizard as /tmp/pellamar-wizard/name.png, for a look by eye.
  static void Grab(WizardSheet& sheet, const QString& name) {
    const QString folder = QStringLiteral("/tmp/pellamar-wizard");
    QDir().mkpath(folder);
    QApplication::processEvents();
    EXPECT_TRUE(sheet.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")))
        << name.toStdString();
  }

  VirtualClock clock;
  MemoryProfile profile;
  ScriptedPrompts prompts;
  RecordingMessageTarget mainWindow;
  std::unique_ptr<SimFixture> sim;
  std::unique_ptr<FaultyScanLibrary> lib;
  // Where jobs record themselves; read when the engine is built. Null: nowhere.
  UpdateHistory* history = nullptr;

 private:
  QTemporaryDir folder_;
  std::string partsFolder_;
  std::unique_ptr<DownloadEngine> engine_;
};

}  // namespace pellamar::test
