// The running transfer's rate and time left, shared between the worker and the windows.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "engine/transfer_rate.h"
#include "platform/clock.h"

namespace pellamar {

// Thread-safe. The worker feeds it before it posts the step bar's UM_PROGRESS; a window reads
// Text() while it handles that message (the newest text, which may be a chunk ahead of the
// message's percent). Between transfers the text is empty.
class TransferMeter {
 public:
  void Start(uint64_t nowMs, uint64_t totalBytes);
  void Update(uint64_t nowMs, uint64_t sentBytes);
  // Ends the transfer: the text is empty until the next Start.
  void Stop();
  // TransferRate::Text() as of the last Update; empty when no transfer runs.
  std::string Text() const;

 private:
  mutable std::mutex mutex_;
  TransferRate rate_;  // guarded by mutex_
  std::string text_;   // guarded by mutex_
  bool running_ = false;  // guarded by mutex_
};

// One file's transfer on the worker: starts the meter, feeds it from the clock and stops it on
// every way out.
class MeteredTransfer {
 public:
  MeteredTransfer(TransferMeter& meter, Clock& clock, uint64_t totalBytes);
  ~MeteredTransfer() { meter_.Stop(); }
  MeteredTransfer(const MeteredTransfer&) = delete;
  MeteredTransfer& operator=(const MeteredTransfer&) = delete;

  void Sent(uint64_t sentBytes) { meter_.Update(clock_.NowMilliseconds(), sentBytes); }
  void Stop() { meter_.Stop(); }

 private:
  TransferMeter& meter_;
  Clock& clock_;
};

}  // namespace pellamar
