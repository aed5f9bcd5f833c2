/*
 * Brings signals into the Qt event loop: a notifier on the signal pipe calls the interrupt
 * callback once, then a 50 ms poll waits for the worker to end and calls it a second time.
 * Disarming stops both paths.
 */
#include "app/signal_watcher.h"

#include <QSocketNotifier>
#include <utility>

namespace pellamar {
namespace {

constexpr int kPollMilliseconds = 50;

}  // namespace

SignalWatcher::SignalWatcher(std::function<void()> interrupt, std::function<bool()> workerRunning)
    : interrupt_(std::move(interrupt)), workerRunning_(std::move(workerRunning)) {
  poll_.setInterval(kPollMilliseconds);
  connect(&poll_, &QTimer::timeout, this, &SignalWatcher::OnPoll);
  // Without a working pipe there is no notifier, and the interrupt callback is not called.
  if (!signals_.ok()) return;
  notifier_ = new QSocketNotifier(signals_.readFd(), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &SignalWatcher::OnSignal);
}

SignalWatcher::~SignalWatcher() { Disarm(); }

void SignalWatcher::Disarm() {
  poll_.stop();
  if (notifier_ != nullptr) notifier_->setEnabled(false);
  // An activation that still comes in finds no callback and does nothing.
  interrupt_ = nullptr;
  workerRunning_ = nullptr;
}

void SignalWatcher::OnSignal() {
  // The pipe carries the first signal only; later ones write their note in the handler.
  if (!signals_.TakeSignal() || !interrupt_) return;
  notifier_->setEnabled(false);
  interrupt_();
  if (workerRunning_) poll_.start();
}

void SignalWatcher::OnPoll() {
  if (!workerRunning_ || workerRunning_()) return;
  // Stopped first, so the second call is made only once.
  poll_.stop();
  if (interrupt_) interrupt_();
}

}  // namespace pellamar
