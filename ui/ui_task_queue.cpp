/*
 * Carries closures to the object's thread: Post stores one under the mutex and queues a RunNext,
 * which pops and runs one; Call builds a blocking wait on Post.
 */
#include "ui/ui_task_queue.h"

#include <QMetaObject>
#include <QThread>
#include <condition_variable>
#include <utility>

namespace pellamar {

UiTaskQueue::UiTaskQueue(QObject* parent) : QObject(parent) {}

void UiTaskQueue::Post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  QMetaObject::invokeMethod(this, "RunNext", Qt::QueuedConnection);
}

void UiTaskQueue::Call(const std::function<void()>& task) {
  // Waiting here would deadlock, as this thread's own event loop has to run the task; the direct
  // call overtakes tasks already queued.
  if (QThread::currentThread() == thread()) {
    task();
    return;
  }
  std::mutex doneMutex;
  std::condition_variable doneCv;
  bool done = false;
  Post([&] {
    task();
    // Notified under the lock: the caller cannot return (and destroy these) before it is free.
    std::lock_guard lock(doneMutex);
    done = true;
    doneCv.notify_one();
  });
  std::unique_lock lock(doneMutex);
  // The predicate also covers a task that finished before the wait began.
  doneCv.wait(lock, [&] { return done; });
}

void UiTaskQueue::RunNext() {
  std::function<void()> task;
  {
    std::lock_guard lock(mutex_);
    if (tasks_.empty()) return;
    task = std::move(tasks_.front());
    tasks_.pop_front();
  }
  // Runs with mutex_ released, so the task may itself Post.
  task();
}

}  // namespace pellamar
