/*
 * Checks InterruptSignals by raising real signals in the test process and looking at the pipe, the
 * count, the note on stderr and the handlers left behind. A watch or a test handler has to be in
 * place before a signal is raised, since the default action would end the test program.
 * EarlierHandling supplies known handlers around a watch and restores the process's own ones at
 * the end of a test.
 */
#include "terminal/interrupt_signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <array>
#include <atomic>
#include <cstring>
#include <string>

namespace pellamar {
namespace {

bool Readable(int fd) {
  // A timeout of zero makes poll return at once, and the waiting data is not consumed, so
  // TakeSignal can still find it.
  pollfd entry{fd, POLLIN, 0};
  return poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN) != 0;
}

TEST(InterruptSignalsTest, TheFirstSignalReachesThePipeAndLaterOnesOnlyANote) {
  // Each of them would end the process without the watch.
  for (const int first : {SIGINT, SIGTERM, SIGHUP}) {
    // Each round needs its own watch to start from a count of zero. The previous one is gone by
    // then, as only one can be active.
    InterruptSignals watch;
    ASSERT_TRUE(watch.ok());
    EXPECT_FALSE(Readable(watch.readFd()));
    EXPECT_FALSE(watch.TakeSignal());

    struct Row {
      int signal;
      bool pipe;
      bool note;
    };
    // In the SIGTERM round the first row fills the pipe and makes the count 1. The next three rows
    // raise it to 2, 3 and 4 and print the note, and SIGPIPE leaves it at 4.
    const Row rows[] = {
        {first, true, false},
        {SIGINT, false, true},
        {SIGTERM, false, true},
        {SIGHUP, false, true},
        {SIGPIPE, false, false},  // ignored, not counted
    };
    int count = 0;
    for (const Row& row : rows) {
      const std::string name = std::string(strsignal(first)) + ", then " + strsignal(row.signal);
      testing::internal::CaptureStderr();
      raise(row.signal);
      const std::string errors = testing::internal::GetCapturedStderr();
      count += row.signal == SIGPIPE ? 0 : 1;
      EXPECT_EQ(watch.count(), count) << name;
      // This check has to come before TakeSignal, which empties the pipe.
      EXPECT_EQ(Readable(watch.readFd()), row.pipe) << name;
      EXPECT_EQ(watch.TakeSignal(), row.pipe) << name;
      EXPECT_EQ(errors, row.note ? kAlreadyInterruptedNote : "") << name;
    }
  }
}

// Atomic because a signal handler changes it while ordinary code reads it.
std::atomic<int> testHandlerCalls{0};
extern "C" void TestHandler(int) { testHandlerCalls.fetch_add(1); }

// Installs TestHandler for the test's signals and puts the earlier handling back afterwards.
class EarlierHandling {
 public:
  EarlierHandling() {
    struct sigaction action {};
    action.sa_handler = TestHandler;
    sigemptyset(&action.sa_mask);
    // One call installs the new handler and saves the old one under the same index, which the
    // destructor uses to restore it.
    for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &action, &saved_[i]);
  }
  ~EarlierHandling() {
    for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &saved_[i], nullptr);
  }
  static constexpr std::array<int, 4> kSignals = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

 private:
  std::array<struct sigaction, 4> saved_{};
};

TEST(InterruptSignalsTest, TheEarlierHandlingIsBackAfterwardsAndANewWatchStartsAfresh) {
  // Declared before the watch, so TestHandler is the handling the watch finds and has to put back.
  EarlierHandling earlier;
  {
    InterruptSignals watch;
    ASSERT_TRUE(watch.ok());
    raise(SIGINT);
    EXPECT_EQ(testHandlerCalls.load(), 0);
  }
  testHandlerCalls = 0;
  for (const int signal : EarlierHandling::kSignals) raise(signal);
  EXPECT_EQ(testHandlerCalls.load(), 4) << "each signal reaches the earlier handler again";

  InterruptSignals again;
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.count(), 0);
  // The SIGINT raised under the first watch was never taken, so a pipe carried over would show it
  // here.
  EXPECT_FALSE(again.TakeSignal()) << "nothing left over from the first watch";
  raise(SIGINT);
  EXPECT_TRUE(again.TakeSignal());
}

TEST(InterruptSignalsTest, ASignalIgnoredBeforehandStaysIgnored) {
  EarlierHandling earlier;  // puts everything back at the end
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // Done before the watch exists, so the watch meets SIGHUP already ignored.
  sigaction(SIGHUP, &ignore, nullptr);
  {
    InterruptSignals watch;
    ASSERT_TRUE(watch.ok());
    raise(SIGHUP);
    EXPECT_EQ(watch.count(), 0);
    EXPECT_FALSE(watch.TakeSignal());
    raise(SIGINT);
    EXPECT_TRUE(watch.TakeSignal()) << "the others are still caught";
  }
  struct sigaction now {};
  // Without a new action, sigaction only reports the current one.
  sigaction(SIGHUP, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
}

TEST(InterruptSignalsTest, OnlyOneWatchAtATime) {
  InterruptSignals first;
  ASSERT_TRUE(first.ok());
  {
    // The refused watch must not touch the handlers when it is destroyed, or the SIGINT raised
    // below would end the process.
    InterruptSignals second;
    EXPECT_FALSE(second.ok());
    EXPECT_EQ(second.readFd(), -1);
  }
  // The second one going away changed nothing.
  raise(SIGINT);
  EXPECT_TRUE(first.TakeSignal());
  EXPECT_EQ(first.count(), 1);
}

}  // namespace
}  // namespace pellamar
