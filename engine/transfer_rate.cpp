/*
 * Estimates a transfer's speed and time left from a short queue of time and byte points. Update
 * adds and drops points, and Text compares the newest reading with the oldest kept point; the free
 * functions format the figures.
 */
#include "engine/transfer_rate.h"

#include <cstdio>

namespace pellamar {

void TransferRate::Start(uint64_t nowMs, uint64_t totalBytes) {
  points_.clear();
  startMs_ = nowMs;
  totalBytes_ = totalBytes;
  last_ = {nowMs, 0};
  // The starting point gives the first updates something to be measured against.
  points_.push_back(last_);
}

void TransferRate::Update(uint64_t nowMs, uint64_t sentBytes) {
  // Clamping both values keeps the unsigned subtractions in Text from wrapping around.
  if (nowMs < last_.ms) nowMs = last_.ms;
  if (sentBytes < last_.bytes) sentBytes = last_.bytes;
  last_ = {nowMs, sentBytes};
  // A reading less than 100 ms after the last kept point lives on only in last_, which Text uses
  // as the newest one.
  if (points_.empty() || nowMs >= points_.back().ms + kPointSpacingMs) points_.push_back(last_);
  // Keep one point at or before the window's start, so the rate always spans the whole window.
  while (points_.size() >= 2 && points_[1].ms + kWindowMs <= nowMs) points_.pop_front();
}

std::string TransferRate::Text() const {
  if (points_.empty() || last_.ms < startMs_ + kQuietMs) return {};
  const Point& first = points_.front();
  const uint64_t spanMs = last_.ms - first.ms;
  if (spanMs == 0) return {};
  const double rate = static_cast<double>(last_.bytes - first.bytes) * 1000.0 /
                      static_cast<double>(spanMs);
  // Leaves before the division by rate below.
  if (rate <= 0) return RateText(0);
  // Zero, not a wrapped huge number, when more bytes went than were announced.
  const uint64_t left = totalBytes_ > last_.bytes ? totalBytes_ - last_.bytes : 0;
  // Rounds part seconds up: 10 MB left at 4 MB/s is 2.5 s, and 3.499 is cut to 3.
  const auto seconds = static_cast<uint64_t>(static_cast<double>(left) / rate + 0.999);
  return RateText(rate) + " - " + TimeLeftText(seconds) + " left";
}

std::string RateText(double bytesPerSecond) {
  char text[32];
  // The unit follows the rounded figure, so 999.7 kB/s reads "1.0 MB/s", not "1000 kB/s".
  if (bytesPerSecond < 999.5) {
    std::snprintf(text, sizeof text, "%.0f B/s", bytesPerSecond);
  } else if (bytesPerSecond < 999.5e3) {
    std::snprintf(text, sizeof text, "%.0f kB/s", bytesPerSecond / 1e3);
  } else if (bytesPerSecond < 999.95e6) {
    std::snprintf(text, sizeof text, "%.1f MB/s", bytesPerSecond / 1e6);
  } else {
    std::snprintf(text, sizeof text, "%.1f GB/s", bytesPerSecond / 1e9);
  }
  return text;
}

std::string TimeLeftText(uint64_t seconds) {
  char text[32];
  // 3723 seconds give h = 1, m = 62 % 60 = 2 and s = 3, shown as "1:02:03".
  const unsigned long long h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  if (h > 0) {
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", h, m, s);
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu", m, s);
  }
  return text;
}

std::string StepBarText(int percent, const std::string& rateText) {
  if (rateText.empty()) return {};
  return std::to_string(percent) + " % - " + rateText;
}

}  // namespace pellamar
