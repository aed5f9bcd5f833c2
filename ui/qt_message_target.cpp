#include "ui/qt_message_target.h"

namespace pellamar {

QtMessageTarget::QtMessageTarget(QObject* parent) : UiTaskQueue(parent) {}

intptr_t QtMessageTarget::Send(uint32_t message, WParam wparam, LParam lparam) {
  intptr_t result = 0;
  // Queued behind the messages the caller posted before, so the order of both styles is kept.
  Call([&] { result = Dispatch(message, wparam, lparam); });
  return result;
}

void QtMessageTarget::Post(uint32_t message, WParam wparam, LParam lparam) {
  UiTaskQueue::Post([this, message, wparam, lparam] { Dispatch(message, wparam, lparam); });
}

}  // namespace pellamar
