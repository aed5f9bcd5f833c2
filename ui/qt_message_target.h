// The Qt message target: workers' notifications delivered to a window on the user-interface thread.
#pragma once

#include <cstdint>
#include <span>

#include "platform/message_target.h"
#include "ui/ui_task_queue.h"

namespace pellamar {

// A QObject that lives on the user-interface thread (the thread that constructs it). Post and Send
// are safe from any thread; handlers always run on the user-interface thread, posted and sent
// messages from one thread in the order they were issued. A message without a handler answers 0.
// Pending posted messages are dropped when the target is destroyed; a Send must not be in flight
// then (the owner outlives its workers).
class QtMessageTarget : public UiTaskQueue, public MessageTarget {
 public:
  explicit QtMessageTarget(QObject* parent = nullptr);

  // A Send from another thread blocks until the user-interface thread's event loop has run the
  // handler: that thread must not be waiting for the caller meanwhile.
  intptr_t Send(uint32_t message, WParam wparam, LParam lparam) override;
  void Post(uint32_t message, WParam wparam, LParam lparam) override;

 protected:
  // Runs the handler for message; user-interface thread only.
  virtual intptr_t Dispatch(uint32_t message, WParam wparam, LParam lparam) = 0;
};

// A window's message table: message number to member handler. The table is the one place that
// says which messages the window answers.
template <class Window>
struct MessageMapEntry {
  uint32_t message;
  intptr_t (Window::*handler)(WParam wparam, LParam lparam);
};

// The target of one window, dispatching through its table. The window and the table outlive the
// target (typically the target is a member of the window and the table a static array).
template <class Window>
class MessageMapTarget final : public QtMessageTarget {
 public:
  MessageMapTarget(Window* window, std::span<const MessageMapEntry<Window>> table)
      : window_(window), table_(table) {}

 protected:
  intptr_t Dispatch(uint32_t message, WParam wparam, LParam lparam) override {
    for (const auto& entry : table_) {
      if (entry.message == message) return (window_->*entry.handler)(wparam, lparam);
    }
    return 0;
  }

 private:
  Window* const window_;
  const std::span<const MessageMapEntry<Window>> table_;
};

}  // namespace pellamar
