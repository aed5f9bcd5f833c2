// A clock for tests: sleeping advances virtual time at once instead of waiting.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "platform/clock.h"

namespace pellamar {

// Thread-safe: typically a worker sleeps on it while the test thread advances it or waits for
// it. Time never goes backwards; with several sleepers the latest end time wins.
//
// Scheduled callbacks run on the thread whose sleep (or AdvanceBy) passes their time, in time
// order (equal times in the order scheduled), with NowMilliseconds() reading their time. They run
// outside the clock's lock, so they may use the clock (schedule, read, even sleep) and take other
// locks. A callback scheduled at or before the current time runs at the next sleep.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(uint64_t startMilliseconds = 0);
  VirtualClock(const VirtualClock&) = delete;
  VirtualClock& operator=(const VirtualClock&) = delete;

  uint64_t NowMilliseconds() override;
  // Advances time by ms at once, running the callbacks that fall inside.
  void SleepMilliseconds(uint32_t ms) override;

  // The same as a sleep of ms, for a test thread.
  void AdvanceBy(uint64_t ms);

  // Blocks the calling thread until virtual time reaches ms. False when that has not happened
  // within realTimeout of real time (a safety net against hanging tests).
  bool WaitUntil(uint64_t ms, std::chrono::milliseconds realTimeout = std::chrono::seconds(20));

  // Runs callback when a sleep passes ms (see above).
  void ScheduleAt(uint64_t ms, std::function<void()> callback);
  // Drops the callbacks not yet run (e.g. before the objects they use go away).
  void ClearScheduled();

  // Number of SleepMilliseconds calls so far.
  uint64_t SleepCount();

  // For C interfaces that take a time source as function and context (the simulator's clock
  // hook): context must be a Clock*.
  static uint64_t NowOf(void* context);

 private:
  void AdvanceTo(uint64_t target);

  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t now_;                                           // guarded by mutex_
  uint64_t sleeps_ = 0;                                    // guarded by mutex_
  std::multimap<uint64_t, std::function<void()>> due_;     // guarded by mutex_
};

}  // namespace pellamar
