/*
 * Lets other threads hand work to one loop thread through a queue guarded by a mutex. Post, and
 * Send from another thread, wrap the handler call in a task; Run takes tasks out one at a time and
 * runs each with the queue unlocked, so a task may itself queue more.
 */
#include "engine/message_loop.h"

#include <chrono>
#include <memory>
#include <utility>

namespace pellamar {

MessageLoop::MessageLoop(Handler handler)
    : handler_(std::move(handler)), loopThread_(std::this_thread::get_id()) {}

intptr_t MessageLoop::Send(uint32_t message, WParam wparam, LParam lparam) {
  // Waiting here for a queued task would block the very thread that has to run it. The direct call
  // therefore overtakes items already queued.
  if (std::this_thread::get_id() == loopThread_) return handler_(message, wparam, lparam);
  struct Answer {
    std::mutex mutex;
    std::condition_variable done;
    bool ready = false;  // guarded by mutex
    intptr_t result = 0;
  };
  // Shared, because the sender can wake and return while the task is still releasing the mutex.
  auto answer = std::make_shared<Answer>();
  PostTask([this, answer, message, wparam, lparam] {
    const intptr_t result = handler_(message, wparam, lparam);
    std::lock_guard<std::mutex> lock(answer->mutex);
    answer->result = result;
    answer->ready = true;
    answer->done.notify_one();
  });
  std::unique_lock<std::mutex> lock(answer->mutex);
  answer->done.wait(lock, [&] { return answer->ready; });
  return answer->result;
}

void MessageLoop::Post(uint32_t message, WParam wparam, LParam lparam) {
  PostTask([this, message, wparam, lparam] { handler_(message, wparam, lparam); });
}

void MessageLoop::PostTask(std::function<void()> task) {
  std::lock_guard<std::mutex> lock(mutex_);
  items_.push_back({std::move(task)});
  ready_.notify_one();
}

void MessageLoop::Run(const std::function<bool()>& done, const std::function<void()>& pump,
                      int pumpMs) {
  // Without a pump, done() is asked again only after an item has run, so whatever makes it true
  // must come with a queued item.
  while (!done()) {
    Item item;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (pump) {
        ready_.wait_for(lock, std::chrono::milliseconds(pumpMs), [&] { return !items_.empty(); });
      } else {
        ready_.wait(lock, [&] { return !items_.empty(); });
      }
      if (!items_.empty()) {
        item = std::move(items_.front());
        items_.pop_front();
      }
    }
    if (pump) pump();
    // Empty when the timed wait ended without an item.
    if (item.run) item.run();
  }
}

}  // namespace pellamar
