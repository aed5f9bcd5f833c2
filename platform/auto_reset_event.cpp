/*
 * Keeps one flag under a mutex; Set raises it and wakes a waiter, and a successful wait clears it
 * under the same lock. Signals do not add up: two Sets before a wait release just one.
 */
#include "platform/auto_reset_event.h"

#include <chrono>

namespace pellamar {

AutoResetEvent::AutoResetEvent(bool initiallySignalled) : signalled_(initiallySignalled) {}

void AutoResetEvent::Set() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = true;
  }
  // One signal releases one waiter.
  signalled_cv_.notify_one();
}

void AutoResetEvent::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  signalled_ = false;
}

void AutoResetEvent::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate covers spurious wake-ups and a signal that came before the wait.
  signalled_cv_.wait(lock, [this] { return signalled_; });
  signalled_ = false;
}

bool AutoResetEvent::Wait(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (timeoutMs != 0 &&
      !signalled_cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [this] { return signalled_; })) {
    return false;
  }
  if (!signalled_) return false;
  signalled_ = false;
  return true;
}

}  // namespace pellamar
