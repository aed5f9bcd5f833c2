/*
 * Implements the Clock interface on the standard steady clock, which changes to the wall time do
 * not affect.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace pellamar {

namespace {

class SteadyClock final : public Clock {
 public:
  uint64_t NowMilliseconds() override {
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
  }
  void SleepMilliseconds(uint32_t ms) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
};

}  // namespace

Clock& SystemClock() {
  // Built at the first call, and only once even when several threads arrive together.
  static SteadyClock clock;
  return clock;
}

}  // namespace pellamar
