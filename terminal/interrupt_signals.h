// Ctrl-C (SIGINT), SIGTERM and SIGHUP caught while a run goes on, handed to the user-interface
// thread through a pipe, so that the signal handler itself does nothing but write.
#pragma once

namespace pellamar {

// The note written to standard error for every signal after the first.
inline constexpr const char kAlreadyInterruptedNote[] =
    "Pellamar is already stopping: it ends once the scanner and its library are released.\n";

// At most one object at a time. While it lives, SIGINT, SIGTERM and SIGHUP no longer end the
// process: the first one makes the pipe readable (readFd), every later one only writes
// kAlreadyInterruptedNote to standard error; SIGPIPE is ignored, so that a closed standard
// output cannot end the run either. A signal that was ignored already (nohup, a background job)
// stays ignored. The destructor puts back the handling that was there before.
class InterruptSignals {
 public:
  InterruptSignals();
  ~InterruptSignals();
  InterruptSignals(const InterruptSignals&) = delete;
  InterruptSignals& operator=(const InterruptSignals&) = delete;

  // False when the handlers could not be installed (no pipe, or another object lives).
  bool ok() const { return installed_; }
  // Becomes readable with the first signal; -1 when not ok().
  int readFd() const { return readFd_; }
  // Empties the pipe without waiting. True when it held the first signal's byte.
  bool TakeSignal();
  // Signals caught since the object was made.
  int count() const;

 private:
  int readFd_ = -1;
  int writeFd_ = -1;
  bool installed_ = false;
};

}  // namespace pellamar
