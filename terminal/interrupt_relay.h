// Ctrl-C, SIGTERM and SIGHUP during a run without a window system, handed to a callback.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "terminal/interrupt_signals.h"

namespace pellamar {

// While it lives the signals no longer end the process (InterruptSignals). The first one calls
// onInterrupt once, on a thread of the relay's own (the callback must be safe there: a queued
// task, for instance); every later one only writes a note to standard error.
class InterruptRelay {
 public:
  explicit InterruptRelay(std::function<void()> onInterrupt);
  // Stops the relay's thread; then puts back the handling that was there before.
  ~InterruptRelay();
  InterruptRelay(const InterruptRelay&) = delete;
  InterruptRelay& operator=(const InterruptRelay&) = delete;

  // A signal has come since the object was made.
  bool interrupted() const { return signals_.count() > 0; }

 private:
  InterruptSignals signals_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace pellamar
