// A message target with its own queue, for a run without a window system: the workers' messages
// and other tasks run on the thread that runs the loop.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/message_target.h"

namespace pellamar {

// The loop thread is the thread that constructs the object and calls Run. Send and Post are safe
// from any thread: a Send from another thread waits until the loop has run the handler (a direct
// call on the loop thread), a Post returns at once; both keep the order in which one thread
// issued them. A Send must not be waiting when the loop no longer runs (its owner outlives its
// workers and runs the loop until they have ended).
class MessageLoop final : public MessageTarget {
 public:
  using Handler = std::function<intptr_t(uint32_t message, WParam wparam, LParam lparam)>;

  explicit MessageLoop(Handler handler);

  intptr_t Send(uint32_t message, WParam wparam, LParam lparam) override;
  void Post(uint32_t message, WParam wparam, LParam lparam) override;
  // Queues a task for the loop thread; any thread.
  void PostTask(std::function<void()> task);

  // Loop thread. Runs the queued messages and tasks in order until done() answers true (asked
  // before the first and after each one). pump, when given, runs at least every pumpMs
  // milliseconds while the loop waits (a window system's events, for instance).
  void Run(const std::function<bool()>& done, const std::function<void()>& pump = {},
           int pumpMs = 10);

 private:
  struct Item {
    std::function<void()> run;
  };

  Handler handler_;
  const std::thread::id loopThread_;
  std::mutex mutex_;
  std::condition_variable ready_;  // an item was queued
  std::deque<Item> items_;         // guarded by mutex_
};

}  // namespace pellamar
