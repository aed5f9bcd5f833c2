// The simulator's time: a real monotonic clock sped up by a time scale, or a callback handed in
// by an in-process test (the tool's virtual clock).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace qelsim {

using NowCallback = uint64_t (*)(void* context);

// Not thread-safe: the simulator calls it under its own lock. Never sleeps.
class SimClock {
 public:
  SimClock();
  // null callback: back to the real clock. Simulated time runs on without a jump either way.
  void Use(NowCallback callback, void* context);
  // Only the real clock is scaled; a callback's time is taken as it is.
  void SetTimeScale(double scale);
  bool IsVirtual() const { return callback_ != nullptr; }
  // Simulated milliseconds since an arbitrary start; never goes backwards.
  uint64_t NowMilliseconds();
  double timeScale() const { return scale_; }
  // Names this clock's time line: times it gave are comparable only with times of a clock of
  // the same id (this one, or its copy in a forked process).
  const std::string& id() const { return id_; }
  // Milliseconds of the wall clock (since 1970), which every process shares.
  static int64_t WallMilliseconds();

 private:
  uint64_t RealNow();

  NowCallback callback_ = nullptr;
  void* context_ = nullptr;
  double scale_ = 1.0;
  std::chrono::steady_clock::time_point anchor_;
  uint64_t base_ = 0;  // simulated time at anchor_
  int64_t offset_ = 0;  // added to the callback's time
  uint64_t last_ = 0;
  std::string id_;
};

}  // namespace qelsim
