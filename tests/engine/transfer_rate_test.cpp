#include "engine/transfer_rate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

#include "engine/transfer_meter.h"
#include "platform/virtual_clock.h"

namespace pellamar {
namespace {

TEST(TransferRateTextTest, FormatsRatesTimesAndTheStepBar) {
  struct RateRow {
    double bytesPerSecond;
    const char* text;
  };
  const RateRow rates[] = {
      {0, "0 B/s"},           {999.4, "999 B/s"},         {999.5, "1 kB/s"},
      {850e3, "850 kB/s"},    {999.7e3, "1.0 MB/s"},      {4.1e6, "4.1 MB/s"},
      {41.26e6, "41.3 MB/s"}, {999.96e6, "1.0 GB/s"},     {2.5e9, "2.5 GB/s"},
  };
  for (const RateRow& row : rates) EXPECT_EQ(RateText(row.bytesPerSecond), row.text) << row.text;

  struct TimeRow {
    uint64_t seconds;
    const char* text;
  };
  const TimeRow times[] = {{0, "0:00"},      {42, "0:42"},       {725, "12:05"},
                           {3599, "59:59"}, {3600, "1:00:00"}, {3723, "1:02:03"}};
  for (const TimeRow& row : times) EXPECT_EQ(TimeLeftText(row.seconds), row.text) << row.text;

  EXPECT_EQ(StepBarText(63, "4.1 MB/s - 0:42 left"), "63 % - 4.1 MB/s - 0:42 left");
  EXPECT_EQ(StepBarText(63, ""), "");
}

// A steady transfer of `total` bytes at bytesPerSecond, one update every stepMs from startMs;
// answers the text after the update at untilMs.
std::string TextAt(TransferRate& rate, uint64_t startMs, uint64_t total, uint64_t bytesPerSecond,
                   uint64_t stepMs, uint64_t untilMs) {
  rate.Start(startMs, total);
  for (uint64_t t = startMs + stepMs; t <= untilMs; t += stepMs) {
    rate.Update(t, std::min(total, (t - startMs) * bytesPerSecond / 1000));
  }
  return rate.Text();
}

TEST(TransferRateTest, NothingDuringTheFirstSecondThenRateAndTimeLeft) {
  TransferRate rate;
  // 10 MB at 1 MB/s from 5 s on the clock, an update every 50 ms.
  EXPECT_EQ(TextAt(rate, 5000, 10'000'000, 1'000'000, 50, 5950), "");
  EXPECT_EQ(TextAt(rate, 5000, 10'000'000, 1'000'000, 50, 6000), "1.0 MB/s - 0:09 left");
  EXPECT_EQ(TextAt(rate, 5000, 10'000'000, 1'000'000, 50, 7000), "1.0 MB/s - 0:08 left");
  // A time left that is not whole seconds is rounded up: 7.5 s shows 0:08.
  EXPECT_EQ(TextAt(rate, 5000, 10'000'000, 1'000'000, 50, 7500), "1.0 MB/s - 0:08 left");
  EXPECT_EQ(TextAt(rate, 5000, 10'000'000, 1'000'000, 50, 15000), "1.0 MB/s - 0:00 left");
}

TEST(TransferRateTest, ATransferShorterThanASecondShowsNothing) {
  TransferRate rate;
  rate.Start(0, 500'000);
  for (uint64_t t = 100; t <= 900; t += 100) {
    rate.Update(t, std::min<uint64_t>(500'000, t * 600));
    EXPECT_EQ(rate.Text(), "") << t;
  }
}

TEST(TransferRateTest, TheWindowSmoothsAStallAndFollowsANewSpeed) {
  TransferRate rate;
  const uint64_t total = 100'000'000;
  rate.Start(0, total);
  uint64_t sent = 0;
  uint64_t t = 0;
  // 10 s at 4 MB/s in chunks every 50 ms.
  for (; t < 10000;) {
    t += 50;
    sent += 200'000;
    rate.Update(t, sent);
  }
  EXPECT_EQ(rate.Text(), "4.0 MB/s - 0:15 left");
  // One chunk that takes 400 ms: the rate over the window dips a little, it does not halve.
  t += 400;
  sent += 200'000;
  rate.Update(t, sent);
  EXPECT_EQ(rate.Text().substr(0, 8), "3.7 MB/s");
  // Then 1 MB/s: once a whole window has passed at the new speed, the old one is forgotten.
  for (uint64_t end = t + TransferRate::kWindowMs; t < end;) {
    t += 50;
    sent += 50'000;
    rate.Update(t, sent);
  }
  EXPECT_EQ(rate.Text().substr(0, 8), "1.0 MB/s");
  // Nothing moves for longer than the window: a rate of 0 and no time left.
  rate.Update(t + TransferRate::kWindowMs, sent);
  EXPECT_EQ(rate.Text(), "0 B/s");
}

TEST(TransferRateTest, ManyUpdatesInOneMillisecondAreNoDivisionByZero) {
  TransferRate rate;
  rate.Start(0, 1000);
  for (uint64_t i = 0; i < 5; ++i) rate.Update(0, 100 * i);
  EXPECT_EQ(rate.Text(), "");
  // Time and bytes never go back: an earlier time or smaller count counts as the last one.
  rate.Update(2000, 500);
  rate.Update(1500, 400);
  EXPECT_EQ(rate.Text(), "250 B/s - 0:02 left");
}

TEST(TransferMeterTest, HoldsATextOnlyWhileATransferRuns) {
  VirtualClock clock(1000);
  TransferMeter meter;
  EXPECT_EQ(meter.Text(), "");
  meter.Update(5000, 100);  // no transfer started: ignored
  EXPECT_EQ(meter.Text(), "");
  {
    MeteredTransfer transfer(meter, clock, 4'000'000);
    clock.AdvanceBy(2000);
    transfer.Sent(2'000'000);
    EXPECT_EQ(meter.Text(), "1.0 MB/s - 0:02 left");
  }  // a way out without Stop()
  EXPECT_EQ(meter.Text(), "");
  meter.Update(clock.NowMilliseconds() + 1000, 3'000'000);
  EXPECT_EQ(meter.Text(), "");
}

// Run under ThreadSanitizer by scripts/sanitize.sh: a window reads while the worker writes.
TEST(TransferMeterTest, AWindowReadsWhileTheWorkerFeedsIt) {
  TransferMeter meter;
  std::thread worker([&meter] {
    meter.Start(0, 1'000'000'000);
    for (uint64_t t = 1; t <= 20000; ++t) meter.Update(t, t * 10'000);
    meter.Stop();
  });
  for (int i = 0; i < 20000; ++i) (void)meter.Text();
  worker.join();
  EXPECT_EQ(meter.Text(), "");
}

}  // namespace
}  // namespace pellamar
