// An auto-reset event: a successful wait consumes the signal.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace pellamar {

// Thread-safe. Wait() with a time-out of 0 is a test that does not block; a test that finds the
// event signalled consumes it (callers that only want to look signal it again).
class AutoResetEvent {
 public:
  explicit AutoResetEvent(bool initiallySignalled);
  AutoResetEvent(const AutoResetEvent&) = delete;
  AutoResetEvent& operator=(const AutoResetEvent&) = delete;

  void Set();
  void Reset();
  // Blocks until signalled, then consumes the signal.
  void Wait();
  // True when the signal was consumed within timeoutMs milliseconds (0: test only).
  bool Wait(uint32_t timeoutMs);

 private:
  std::mutex mutex_;
  std::condition_variable signalled_cv_;
  bool signalled_;  // guarded by mutex_
};

}  // namespace pellamar
