/*
 * Keeps a virtual time that moves only when a thread sleeps on it or advances it. Both ways
 * compute an end time and hand it to AdvanceTo, which steps through the due callbacks and wakes
 * the threads blocked in WaitUntil. One mutex guards the time, the sleep count and the schedule.
 */
#include "platform/virtual_clock.h"

#include <algorithm>
#include <utility>

namespace pellamar {

VirtualClock::VirtualClock(uint64_t startMilliseconds) : now_(startMilliseconds) {}

uint64_t VirtualClock::NowMilliseconds() {
  std::lock_guard<std::mutex> lock(mutex_);
  return now_;
}

void VirtualClock::SleepMilliseconds(uint32_t ms) {
  uint64_t target;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++sleeps_;
    // Two sleepers that both start at 100, for 50 and 30, end at 150 and not 180.
    target = now_ + ms;
  }
  AdvanceTo(target);
}

void VirtualClock::AdvanceBy(uint64_t ms) {
  uint64_t target;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    target = now_ + ms;
  }
  AdvanceTo(target);
}

void VirtualClock::AdvanceTo(uint64_t target) {
  // The earliest entry is looked up afresh on each pass, because a callback may have scheduled or
  // cleared others.
  for (;;) {
    std::function<void()> callback;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto first = due_.begin();
      if (first == due_.end() || first->first > target) {
        now_ = std::max(now_, target);
        changed_.notify_all();
        return;
      }
      now_ = std::max(now_, first->first);
      callback = std::move(first->second);
      due_.erase(first);
      changed_.notify_all();
    }
    callback();
  }
}

bool VirtualClock::WaitUntil(uint64_t ms, std::chrono::milliseconds realTimeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, realTimeout, [&] { return now_ >= ms; });
}

void VirtualClock::ScheduleAt(uint64_t ms, std::function<void()> callback) {
  std::lock_guard<std::mutex> lock(mutex_);
  due_.emplace(ms, std::move(callback));
}

void VirtualClock::ClearScheduled() {
  // Declared outside the locked block so that the callbacks are destroyed after the mutex is
  // released.
  std::multimap<uint64_t, std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dropped.swap(due_);
  }
}

uint64_t VirtualClock::SleepCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return sleeps_;
}

uint64_t VirtualClock::NowOf(void* context) {
  return static_cast<Clock*>(context)->NowMilliseconds();
}

}  // namespace pellamar
