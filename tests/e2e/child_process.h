// A program started as a process of its own, for end-to-end tests: its own environment and
// working folder, standard output and standard error read through pipes, and every wait bounded
// by a real-time deadline after which the process is killed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace pellamar {

using Deadline = std::chrono::steady_clock::time_point;

// A deadline `seconds` of real time from now.
Deadline SecondsFromNow(int seconds);

class ChildProcess {
 public:
  // argv[0] is the program's path. environment holds "NAME=value" entries, and nothing else is
  // passed on.
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               const std::string& workingFolder);
  // A child still running is killed (SIGKILL) and reaped.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // Reads until a whole line of standard output contains `text`; false when the output ends or
  // the deadline comes first. Lines seen before count too.
  bool WaitForLine(const std::string& text, Deadline deadline);
  // Reads both outputs to their end and reaps the process. False when the deadline came first:
  // the process is then killed.
  bool Finish(Deadline deadline);

  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }
  // The exit code once finished; -1 when it did not exit normally.
  int exitCode() const { return exitCode_; }
  // The signal that ended it once finished; 0 when none did.
  int endSignal() const { return endSignal_; }

 private:
  // Waits once for either output until the deadline; false when nothing more will come or the
  // deadline has passed.
  bool ReadSome(Deadline deadline);
  void Kill();

  pid_t pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  std::string out_;
  std::string err_;
  int exitCode_ = -1;
  int endSignal_ = 0;
};

}  // namespace pellamar
