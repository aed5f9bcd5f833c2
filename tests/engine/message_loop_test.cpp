// The message loop of a run without a window system: sends wait for their handler, posts do not,
// one thread's messages keep their order, and the loop runs until it is done.
#include "engine/message_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace pellamar {
namespace {

TEST(MessageLoopTest, SendsWaitPostsDoNotAndTheOrderIsKept) {
  std::vector<uint32_t> handled;  // the loop thread's only
  const std::thread::id loopThread = std::this_thread::get_id();
  bool offThread = false;
  MessageLoop loop([&](uint32_t message, WParam wparam, LParam) {
    offThread = offThread || std::this_thread::get_id() != loopThread;
    handled.push_back(message);
    return static_cast<intptr_t>(wparam * 2);
  });
  std::atomic<intptr_t> answer{0};
  std::thread worker([&] {
    loop.Post(1, 0, 0);
    answer = loop.Send(2, 21, 0);  // returns once the loop ran it, after 1
    loop.Post(3, 0, 0);
  });
  loop.Run([&] { return handled.size() == 3; });
  worker.join();
  EXPECT_EQ(handled, (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(answer.load(), 42);
  EXPECT_FALSE(offThread) << "a handler ran on another thread";
  // On the loop thread a send is a direct call.
  EXPECT_EQ(loop.Send(4, 5, 0), 10);
  EXPECT_EQ(handled.back(), 4u);
}

TEST(MessageLoopTest, TasksRunOnTheLoopAndThePumpRunsWhileItWaits) {
  MessageLoop loop([](uint32_t, WParam, LParam) { return intptr_t{0}; });
  bool done = false;
  int pumps = 0;
  std::thread other([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    loop.PostTask([&] { done = true; });
  });
  loop.Run([&] { return done; }, [&] { ++pumps; }, 5);
  other.join();
  EXPECT_TRUE(done);
  EXPECT_GT(pumps, 1) << "the pump runs while nothing is queued";
  // Done before it starts: the loop returns at once.
  loop.Run([] { return true; });
}

}  // namespace
}  // namespace pellamar
