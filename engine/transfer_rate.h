// The rate and time left of one file transfer, measured over a moving window of the clock's time.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace pellamar {

// Fed with the bytes sent so far and the time they were reached (milliseconds of the engine's
// clock). The rate is taken over the last kWindowMs, so that it does not jump with every chunk;
// nothing is shown during the transfer's first kQuietMs. Not thread-safe (see TransferMeter).
class TransferRate {
 public:
  static constexpr uint64_t kWindowMs = 5000;
  static constexpr uint64_t kQuietMs = 1000;
  // Points older than the window are dropped; points closer together than this are not kept, so
  // the memory stays small however fast the chunks come.
  static constexpr uint64_t kPointSpacingMs = 100;

  // A transfer of totalBytes begins at nowMs; forgets the previous one.
  void Start(uint64_t nowMs, uint64_t totalBytes);
  // sentBytes of the transfer have gone by nowMs (neither goes backwards).
  void Update(uint64_t nowMs, uint64_t sentBytes);

  // "4.1 MB/s - 0:42 left" after the last Update; empty before kQuietMs have passed since the
  // start. When nothing moved over the whole window: "0 B/s", without a time left.
  std::string Text() const;

 private:
  struct Point {
    uint64_t ms;
    uint64_t bytes;
  };

  std::deque<Point> points_;  // oldest first; the first lies at or before the window's start
  uint64_t startMs_ = 0;
  uint64_t totalBytes_ = 0;
  Point last_{0, 0};
};

// "850 kB/s", "4.1 MB/s" (decimal units: 1 MB is 1,000,000 bytes).
std::string RateText(double bytesPerSecond);
// "0:42", "12:05", "1:02:03".
std::string TimeLeftText(uint64_t seconds);
// The step bar's text during a transfer: "63 % - 4.1 MB/s - 0:42 left"; empty when rateText is
// empty (the bar then shows no text).
std::string StepBarText(int percent, const std::string& rateText);

}  // namespace pellamar
