// Ctrl-C, SIGTERM and SIGHUP during the main dialog's run, turned into calls on the
// user-interface thread.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

#include "terminal/interrupt_signals.h"

class QSocketNotifier;

namespace pellamar {

// User-interface thread. While it lives the signals no longer end the process (InterruptSignals).
// The first one calls interrupt(), which asks a running worker to cancel as the Cancel button
// does, or ends the program when none runs. Once workerRunning() answers false, interrupt() is
// called once more, so that the program also ends where a cancel alone would not end it (an
// interactive run goes back to its selection). Every later signal only writes a note to standard
// error: a second cancel request would cut short the scanner's reboot wait.
class SignalWatcher : public QObject {
 public:
  SignalWatcher(std::function<void()> interrupt, std::function<bool()> workerRunning);
  ~SignalWatcher() override;

  // Stops calling: from now on signals are only caught (and noted), until the object goes.
  void Disarm();
  // A signal has come since the object was made.
  bool interrupted() const { return signals_.count() > 0; }

 private:
  void OnSignal();
  void OnPoll();

  InterruptSignals signals_;
  QSocketNotifier* notifier_ = nullptr;
  QTimer poll_;
  std::function<void()> interrupt_;
  std::function<bool()> workerRunning_;
};

}  // namespace pellamar
