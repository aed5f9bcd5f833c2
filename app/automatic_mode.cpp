/*
 * Sets up one automatic run, drives it to its end on the calling thread and shuts the scanner
 * library afterwards. With a window the dialog owns the engine and the run reports to it through
 * the view; without one the engine is made here. What the engine sends to its notify window
 * reaches the message loop, which hands it to the run. Closing comes after the run and uses the
 * same loop again to drain a worker that is still busy.
 */
#include "app/automatic_mode.h"

#include <QCoreApplication>
#include <utility>

#include "engine/worker.h"
#include "ui/main_dialog.h"

namespace pellamar {

// The main window of -d as the run's window: it shows what the run tells it.
class AutomaticMode::WindowView final : public AutomaticRunWindow {
 public:
  explicit WindowView(MainDialog& dialog) : dialog_(dialog) {}
  void Show(const std::string& scanner) override { dialog_.ShowWatchedRun(scanner); }
  void Message(bool keep, const std::string& text) override { dialog_.ShowMessage(keep, text); }
  void Progress(int step, int overall) override { dialog_.SetBars(step, overall); }
  void CancelEnabled(bool on) override { dialog_.EnableCancel(on); }

 private:
  MainDialog& dialog_;
};

AutomaticMode::AutomaticMode(AutomaticServices services, const ProgramStart& start, bool window) {
  if (window) {
    MainDialogServices dialogServices{services.profile, services.prompts, services.clock,
                                      services.scanLibrary, services.probeFactoryTool};
    dialogServices.history = services.history;
    dialogServices.programFolder = services.programFolder;
    dialog_ = std::make_unique<MainDialog>(std::move(dialogServices));
    engine_ = &dialog_->engine();
    view_ = std::make_unique<WindowView>(*dialog_);
  } else {
    ownEngine_ = std::make_unique<DownloadEngine>(
        EngineEnvironment{services.profile, services.clock, services.prompts, services.scanLibrary,
                          std::move(services.probeFactoryTool), services.history});
    engine_ = ownEngine_.get();
  }
  ApplyProgramStart(*engine_, start);
  // The handler looks up run_ only when a message arrives, so the loop can be made before the run
  // it serves.
  loop_ = std::make_unique<MessageLoop>(
      [this](uint32_t message, WParam wparam, LParam lparam) {
        return run_->Handle(message, wparam, lparam);
      });
  engine_->notifyWindow = loop_.get();
  run_ = std::make_unique<AutomaticRun>(*engine_, *services.report, nullptr,
                                        std::move(services.programFolder));
  run_->SetWindow(view_.get());
}

AutomaticMode::~AutomaticMode() { Close(); }

int AutomaticMode::Run() {
  run_->Start();
  if (dialog_) dialog_->WatchAutomaticRun([this] { run_->Interrupt(); });
  std::function<void()> pump;
  if (dialog_) pump = [] { QCoreApplication::processEvents(); };
  loop_->Run([this] { return run_->ended(); }, pump);
  return run_->exitCode();
}

void AutomaticMode::Interrupt() {
  // Posted rather than called, so that the run is interrupted on the thread that works the loop.
  loop_->PostTask([this] { run_->Interrupt(); });
}

void AutomaticMode::Close() {
  // The destructor calls this again after an explicit Close; the second call must do nothing.
  if (closed_) return;
  closed_ = true;
  DownloadEngine& engine = *engine_;
  // A worker still running (a run cut short) is asked to stop; what it sends is still handled.
  if (IsWorkerRunning(engine)) {
    RequestCancel(engine);
    loop_->Run([&engine] { return !IsWorkerRunning(engine); }, [] {}, 20);
  }
  // Joined after the loop has drained and before the library closes, so the worker can no longer
  // be using it.
  if (engine.workerThread.joinable()) engine.workerThread.join();
  if (engine.libraryOpen) {
    engine.scanLib().scanApplyDataProcessing(1);
    engine.scanLib().scanCloseLib();
    engine.libraryOpen = 0;
  }
}

}  // namespace pellamar
