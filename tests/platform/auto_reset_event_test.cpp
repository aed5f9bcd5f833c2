/*
 * Pins down the contract of an event that stores at most one signal: a successful wait uses the
 * signal up, so one Set lets one waiter through. The first test works on a single thread with zero
 * time-outs, the later ones share the event with threads that block in Wait.
 */
#include "platform/auto_reset_event.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace pellamar {
namespace {

TEST(AutoResetEventTest, ZeroTimeOutTestConsumesOnlyAPresentSignal) {
  struct Row {
    bool initial;
    std::vector<char> ops;  // 'S' Set, 'R' Reset
    bool firstTest;
  };
  const Row rows[] = {
      {true, {}, true},
      {false, {}, false},
      {false, {'S'}, true},
      {false, {'S', 'S'}, true},  // two signals are still one
      {true, {'R'}, false},
      {false, {'S', 'R'}, false},
      {false, {'R', 'S'}, true},
  };
  for (const Row& row : rows) {
    AutoResetEvent event(row.initial);
    for (char op : row.ops) op == 'S' ? event.Set() : event.Reset();
    EXPECT_EQ(event.Wait(0), row.firstTest) << "initial " << row.initial << ", " << row.ops.size()
                                            << " operations";
    EXPECT_FALSE(event.Wait(0)) << "a successful or failed test leaves the event clear";
  }
}

TEST(AutoResetEventTest, TimedWaitTimesOutWithoutSignal) {
  AutoResetEvent event(false);
  EXPECT_FALSE(event.Wait(5));
}

TEST(AutoResetEventTest, WaitsReturnWhenAnotherThreadSignals) {
  AutoResetEvent event(false);
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    event.Set();
  });
  // The signal comes after about 10 ms; the 20 seconds only keep a lost signal from hanging the
  // test.
  EXPECT_TRUE(event.Wait(20000));
  setter.join();

  std::thread waiter([&] { event.Wait(); });
  // Set may run before or after the waiter blocks. Both orders must release it, because a signal
  // nobody waits for stays stored.
  event.Set();
  waiter.join();
  EXPECT_FALSE(event.Wait(0));
}

TEST(AutoResetEventTest, OneSignalReleasesOneWaiter) {
  AutoResetEvent event(false);
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 2; ++i) {
    waiters.emplace_back([&] {
      event.Wait();
      ++released;
    });
  }
  event.Set();
  while (released.load() == 0) std::this_thread::yield();
  // Gives a wrongly released second waiter time to count itself before the check for 1.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(released.load(), 1);

  // Must follow the first release: two Sets without a wait between them are one signal, and one
  // thread would hang in join.
  event.Set();
  for (auto& waiter : waiters) waiter.join();
  EXPECT_EQ(released.load(), 2);
  EXPECT_FALSE(event.Wait(0));
}

}  // namespace
}  // namespace pellamar
