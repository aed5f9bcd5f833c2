// Where workers send and post their notifications (a window of the user interface).
#pragma once

#include <cstdint>

namespace pellamar {

using WParam = uintptr_t;
using LParam = intptr_t;

class MessageTarget {
 public:
  virtual ~MessageTarget() = default;
  // Runs the target's handler for message on the user-interface thread and waits for it; a
  // direct call when the caller already is that thread. Returns the handler's result.
  virtual intptr_t Send(uint32_t message, WParam wparam, LParam lparam) = 0;
  // Queues the message for the user-interface thread and returns at once.
  virtual void Post(uint32_t message, WParam wparam, LParam lparam) = 0;
};

}  // namespace pellamar
