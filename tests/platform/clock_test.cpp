/*
 * Checks the system clock against real time, and a virtual clock whose sleeps return at once after
 * moving its own time forward. Callbacks scheduled for a virtual time run inside the sleep that
 * reaches it, on the sleeping thread, and see their due time as the current time. WaitUntil lets
 * one thread block until another thread's sleeps have carried the clock far enough.
 */
#include "platform/clock.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/virtual_clock.h"

namespace pellamar {
namespace {

TEST(SystemClockTest, IsMonotonicAndSleeps) {
  Clock& clock = SystemClock();
  const uint64_t before = clock.NowMilliseconds();
  clock.SleepMilliseconds(15);
  EXPECT_GE(clock.NowMilliseconds(), before + 15);
}

TEST(VirtualClockTest, SleepAdvancesAtOnceFromTheStartValue) {
  VirtualClock clock(5000);
  EXPECT_EQ(clock.NowMilliseconds(), 5000u);
  clock.SleepMilliseconds(900000);
  clock.AdvanceBy(1500);
  // 5000 + 900000 + 1500 = 906500. NowSeconds drops the half second, and AdvanceBy does not count
  // as a sleep.
  EXPECT_EQ(clock.NowMilliseconds(), 906500u);
  EXPECT_EQ(clock.NowSeconds(), 906u);
  EXPECT_EQ(clock.SleepCount(), 1u);
}

TEST(VirtualClockTest, CallbacksRunInTimeOrderAtTheirOwnTime) {
  VirtualClock clock(1000);
  std::vector<std::string> log;
  auto note = [&](const char* name) {
    return [&log, &clock, name] { log.push_back(name + std::string("@") +
                                               std::to_string(clock.NowMilliseconds())); };
  };
  clock.ScheduleAt(30000, note("c"));
  clock.ScheduleAt(21000, note("a"));
  clock.ScheduleAt(21000, note("b"));  // same time: scheduling order
  clock.ScheduleAt(500, note("late"));  // already due: runs at the next sleep
  clock.ScheduleAt(40000, note("after"));

  clock.SleepMilliseconds(30000);  // ends at 31000
  // Time does not run back for "late", which was due at 500 and sees 1000. "after" lies beyond
  // 31000 and stays queued until ClearScheduled drops it.
  EXPECT_EQ(log, (std::vector<std::string>{"late@1000", "a@21000", "b@21000", "c@30000"}));
  EXPECT_EQ(clock.NowMilliseconds(), 31000u);

  log.clear();
  clock.ClearScheduled();
  clock.SleepMilliseconds(60000);
  EXPECT_TRUE(log.empty());
}

TEST(VirtualClockTest, CallbackMayUseTheClock) {
  VirtualClock clock;
  int runs = 0;
  clock.ScheduleAt(1000, [&] {
    ++runs;
    clock.ScheduleAt(clock.NowMilliseconds() + 1000, [&] { ++runs; });
    clock.SleepMilliseconds(100);  // a nested sleep must not deadlock or move time back
  });
  // The callback at 1000 queues one for 2000, and its nested sleep moves the clock to 1100. The
  // outer sleep still ends at 5000, not 5100.
  clock.SleepMilliseconds(5000);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(clock.NowMilliseconds(), 5000u);
}

TEST(VirtualClockTest, TestThreadWaitsForASleepingWorker) {
  VirtualClock clock;
  std::atomic<bool> stop{false};
  std::thread::id callbackThread;
  clock.ScheduleAt(20000, [&] {
    callbackThread = std::this_thread::get_id();
    stop = true;
  });
  std::thread worker([&] {
    // The twentieth sleep reaches 20000 and sets stop before it returns, so the clock stays there.
    // The bound of 300 ends the worker even if the callback does not run.
    for (int second = 0; second < 300 && !stop; ++second) clock.SleepMilliseconds(1000);
  });
  const std::thread::id workerId = worker.get_id();
  EXPECT_TRUE(clock.WaitUntil(20000));
  // Joining first makes the worker's write to the plain variable callbackThread visible here.
  worker.join();
  EXPECT_EQ(callbackThread, workerId);
  EXPECT_EQ(clock.NowMilliseconds(), 20000u);
}

TEST(VirtualClockTest, WaitUntilGivesUpAfterTheSafetyTimeOut) {
  VirtualClock clock;
  // Nobody moves this clock, so the 5 ms of real time end the wait. Time 0 is already reached in
  // the next call.
  EXPECT_FALSE(clock.WaitUntil(1, std::chrono::milliseconds(5)));
  EXPECT_TRUE(clock.WaitUntil(0, std::chrono::milliseconds(5)));
}

TEST(VirtualClockTest, NowOfReadsTheClockBehindAContext) {
  VirtualClock clock(77);
  EXPECT_EQ(VirtualClock::NowOf(static_cast<Clock*>(&clock)), 77u);
}

}  // namespace
}  // namespace pellamar
