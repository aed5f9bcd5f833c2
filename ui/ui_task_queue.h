// Tasks handed to the user-interface thread, through a queue the thread sanitizer can follow.
#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <mutex>

namespace pellamar {

// Runs tasks on the thread the object lives on (the thread that constructs it, normally the
// user-interface thread), in the order they were queued. The tasks travel through a mutex of
// our own; Qt only carries a data-free queued call that Qt allocates and frees itself, so every
// hand-over between our threads is visible to the thread sanitizer (Qt's blocking queued calls
// synchronise inside uninstrumented code). Post and Call are safe from any thread. Tasks still
// queued when the object is destroyed are dropped; a Call must not be waiting then.
class UiTaskQueue : public QObject {
  Q_OBJECT

 public:
  explicit UiTaskQueue(QObject* parent = nullptr);

  // Queues task and returns at once.
  void Post(std::function<void()> task);
  // Runs task and returns when it has run: a direct call on the object's thread; from another
  // thread the object's event loop runs it, so that thread must not be waiting for the caller.
  void Call(const std::function<void()>& task);

 private:
  // One queued call per task: each runs the oldest task.
  Q_INVOKABLE void RunNext();

  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;  // guarded by mutex_
};

}  // namespace pellamar
