// Stands between the workers and the dialog's message target and notes every end message a
// worker posts (UM_DOWNLOAD_DONE, UM_SEARCH_DONE, UM_LIBRARY_OPENED) with its lparam, so that a
// test can count how often a job reported its end and with which outcome.
#pragma once

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/messages.h"
#include "platform/message_target.h"

namespace pellamar::test {

class EndMessageLog final : public MessageTarget {
 public:
  explicit EndMessageLog(MessageTarget& target) : target_(target) {}

  intptr_t Send(uint32_t message, WParam wparam, LParam lparam) override {
    return target_.Send(message, wparam, lparam);
  }
  void Post(uint32_t message, WParam wparam, LParam lparam) override {
    if (message == UM_DOWNLOAD_DONE || message == UM_SEARCH_DONE || message == UM_LIBRARY_OPENED) {
      std::lock_guard lock(mutex_);
      ends_.emplace_back(message, lparam);
    }
    target_.Post(message, wparam, lparam);
  }

  // The end messages since the last Take, in the order posted; empties the list.
  std::vector<std::pair<uint32_t, LParam>> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(ends_, {});
  }

 private:
  MessageTarget& target_;
  std::mutex mutex_;
  std::vector<std::pair<uint32_t, LParam>> ends_;  // guarded by mutex_
};

}  // namespace pellamar::test
