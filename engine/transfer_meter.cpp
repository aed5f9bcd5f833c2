/*
 * Guards a TransferRate with a mutex and keeps its latest text, so that a window can read it while
 * the worker feeds it. MeteredTransfer ties starting and stopping to an object's lifetime.
 */
#include "engine/transfer_meter.h"

namespace pellamar {

void TransferMeter::Start(uint64_t nowMs, uint64_t totalBytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  rate_.Start(nowMs, totalBytes);
  text_.clear();
  running_ = true;
}

void TransferMeter::Update(uint64_t nowMs, uint64_t sentBytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A late update must not bring the text back after Stop.
  if (!running_) return;
  rate_.Update(nowMs, sentBytes);
  text_ = rate_.Text();
}

void TransferMeter::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  running_ = false;
  text_.clear();
}

std::string TransferMeter::Text() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return text_;
}

// Keeps references only, so the meter and clock must outlive it.
MeteredTransfer::MeteredTransfer(TransferMeter& meter, Clock& clock, uint64_t totalBytes)
    : meter_(meter), clock_(clock) {
  meter_.Start(clock_.NowMilliseconds(), totalBytes);
}

}  // namespace pellamar
