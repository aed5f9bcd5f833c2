// The automatic mode (-a, -d, -o): search, take the first supported scanner, run the job, report,
// end with an exit code. No window decides anything here; -d only watches through a
// AutomaticRunWindow.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/download_engine.h"
#include "engine/job_outcome.h"
#include "platform/message_target.h"

namespace pellamar {

class TerminalReport;

// What -d shows of the run: the main window while the download runs. User-interface thread.
class AutomaticRunWindow {
 public:
  virtual ~AutomaticRunWindow() = default;
  // The download is about to start (or the model settings were written): the window appears,
  // showing the job's scanner (as the scanner list names it).
  virtual void Show(const std::string& scanner) = 0;
  // A text of the message area (keep: the next text is appended below it).
  virtual void Message(bool keep, const std::string& text) = 0;
  // The step and overall bars, 0 to 100.
  virtual void Progress(int step, int overall) = 0;
  // Cancel may be pressed now, or not.
  virtual void CancelEnabled(bool on) = 0;
};

// One automatic run on an engine whose options, part files and scanner key are set, and whose
// notifyWindow delivers the workers' messages to Handle on the loop thread (the thread that calls
// Start, Handle and Interrupt). Every text of the message area goes to the terminal report.
class AutomaticRun {
 public:
  // end, when given, is called once, on the loop thread, with the run's exit code.
  // programFolder: where the program file lies (a package there is the package beside the
  // program).
  AutomaticRun(DownloadEngine& engine, TerminalReport& report, std::function<void(int)> end,
               std::string programFolder);

  // The window of -d; null for none. Before Start.
  void SetWindow(AutomaticRunWindow* window) { window_ = window; }

  // Finds the package beside the program, refuses a run that could only fail before any scanner
  // is touched, and starts the search.
  void Start();
  // A worker's notification.
  intptr_t Handle(uint32_t message, WParam wparam, LParam lparam);
  // Ctrl-C, SIGTERM or SIGHUP: a running worker is asked to cancel (a transfer that has begun
  // still ends with the scanner's restart) and the run ends once it has ended; without a worker
  // the run ends at once. The exit code is then 1.
  void Interrupt();

  bool ended() const { return ended_; }
  int exitCode() const { return exitCode_; }
  // What the job did, once it ran.
  const std::optional<JobOutcome>& outcome() const { return outcome_; }

 private:
  void StartSearch();
  void LibraryOpened(LParam result);
  void SearchDone(bool completed, LParam enumerated);
  void StartJob();
  void JobDone();
  void Message(bool keep, const std::string& text);
  void Progress(int step, int overall);
  void End(int exitCode);
  // True when an interrupt came: the run ends now (a worker has just ended).
  bool EndIfInterrupted();

  DownloadEngine& engine_;
  TerminalReport& report_;
  std::function<void(int)> end_;
  std::string programFolder_;
  AutomaticRunWindow* window_ = nullptr;
  bool interrupted_ = false;
  bool ended_ = false;
  int exitCode_ = 1;
  int step_ = 0;
  int overall_ = 0;
  std::string currentFile_;  // the file being transferred, for the progress line
  std::string scanner_;      // the job's scanner, as the scanner list names it
  std::optional<JobOutcome> outcome_;
};

}  // namespace pellamar
