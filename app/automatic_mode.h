// The automatic mode's run in the program: the engine, the run (terminal/automatic_run.h), the
// message loop its workers report to, and for -d the main window that shows the download.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/program_start.h"
#include "engine/download_engine.h"
#include "engine/message_loop.h"
#include "terminal/automatic_run.h"

namespace pellamar {

class MainDialog;
class TerminalReport;

// The services of an automatic run; not owned, they outlive the run. With a window (-d) a
// QApplication must exist.
struct AutomaticServices {
  Profile* profile = nullptr;
  Prompts* prompts = nullptr;
  Clock* clock = nullptr;
  ScanLibrary* scanLibrary = nullptr;
  std::function<bool()> probeFactoryTool;
  UpdateHistory* history = nullptr;  // null: nowhere
  std::string programFolder;         // where the program file lies
  TerminalReport* report = nullptr;  // required
};

// User-interface thread: the thread that makes the object runs the whole run.
class AutomaticMode {
 public:
  // window: -d, the main window shows the download.
  AutomaticMode(AutomaticServices services, const ProgramStart& start, bool window);
  // Close, if not done yet.
  ~AutomaticMode();
  AutomaticMode(const AutomaticMode&) = delete;
  AutomaticMode& operator=(const AutomaticMode&) = delete;

  // Runs until the run has ended; its exit code. With a window, the window system's events are
  // handled meanwhile.
  int Run();
  // Any thread: the run is interrupted as by Ctrl-C (AutomaticRun::Interrupt), on its thread.
  void Interrupt();
  // Lets a worker that still runs end (asked to cancel), then closes the scanner library.
  void Close();

  DownloadEngine& engine() { return *engine_; }
  const AutomaticRun& run() const { return *run_; }
  // The main window of -d; null without one.
  MainDialog* window() { return dialog_.get(); }

 private:
  class WindowView;

  std::unique_ptr<MainDialog> dialog_;  // -d; it owns the engine then
  std::unique_ptr<DownloadEngine> ownEngine_;
  DownloadEngine* engine_ = nullptr;
  std::unique_ptr<WindowView> view_;
  std::unique_ptr<MessageLoop> loop_;
  std::unique_ptr<AutomaticRun> run_;
  bool closed_ = false;
};

}  // namespace pellamar
