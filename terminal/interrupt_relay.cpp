#include "terminal/interrupt_relay.h"

#include <poll.h>

#include <utility>

namespace pellamar {

namespace {

constexpr int kPollMilliseconds = 50;

}  // namespace

InterruptRelay::InterruptRelay(std::function<void()> onInterrupt) {
  if (!signals_.ok()) return;
  thread_ = std::thread([this, onInterrupt = std::move(onInterrupt)] {
    while (!stop_.load()) {
      pollfd readable{signals_.readFd(), POLLIN, 0};
      if (::poll(&readable, 1, kPollMilliseconds) > 0 && signals_.TakeSignal()) {
        // The pipe carries the first signal only; later ones write their note in the handler.
        if (onInterrupt) onInterrupt();
        return;
      }
    }
  });
}

InterruptRelay::~InterruptRelay() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

}  // namespace pellamar
