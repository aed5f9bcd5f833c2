/*
 * Makes one simulated time line out of the steady clock or a callback. The real clock counts from
 * base_ at anchor_, a callback is corrected by offset_, and last_ joins the two when Use switches
 * between them.
 */
#include "sim/sim_clock.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace qelsim {

SimClock::SimClock() : anchor_(std::chrono::steady_clock::now()) {
  std::random_device random;
  char text[17];
  std::snprintf(text, sizeof text, "%08x%08x", random(), random());
  id_ = text;
}

int64_t SimClock::WallMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

uint64_t SimClock::RealNow() {
  const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - anchor_);
  return base_ + static_cast<uint64_t>(elapsed.count() * scale_);
}

void SimClock::Use(NowCallback callback, void* context) {
  // Brings last_ up to date on the old source before it is replaced.
  NowMilliseconds();
  callback_ = callback;
  context_ = context;
  if (callback_ != nullptr) {
    // With last_ at 5000 and a callback that reads 200, offset_ is 4800, so a later 250 reads as
    // 5050.
    offset_ = static_cast<int64_t>(last_) - static_cast<int64_t>(callback_(context_));
  } else {
    base_ = last_;
    anchor_ = std::chrono::steady_clock::now();
  }
}

void SimClock::SetTimeScale(double scale) {
  if (scale <= 0) return;
  // Time so far is fixed at the old scale; the new one counts from here.
  if (!IsVirtual()) base_ = RealNow();
  anchor_ = std::chrono::steady_clock::now();
  scale_ = scale;
}

uint64_t SimClock::NowMilliseconds() {
  const uint64_t now = callback_ ? static_cast<uint64_t>(static_cast<int64_t>(callback_(context_)) + offset_)
                                  : RealNow();
  last_ = std::max(last_, now);
  return last_;
}

}  // namespace qelsim
