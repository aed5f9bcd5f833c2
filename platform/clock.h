// Time for the engine: every wait of the system goes through an injected clock.
#pragma once

#include <cstdint>

namespace pellamar {

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic time since an arbitrary start.
  virtual uint64_t NowMilliseconds() = 0;
  uint32_t NowSeconds() { return static_cast<uint32_t>(NowMilliseconds() / 1000); }
  virtual void SleepMilliseconds(uint32_t ms) = 0;
};

// The process's real monotonic clock.
Clock& SystemClock();

}  // namespace pellamar
