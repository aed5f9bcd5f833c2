/*
 * Passes scanner calls on to another library, after giving the test a chance to hold, answer, log
 * or delay them. Each entry point first calls Enter(), which returns a value when the call is to
 * be answered here and nothing when it is to be forwarded. The test's settings, the counters and
 * the log share one mutex, which is free while a call is held, sleeps or runs in the target. A
 * test therefore can change settings or read the log while a worker is inside a call.
 */
#include "support/faulty_scan_library.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace pellamar {

FaultyScanLibrary::FaultyScanLibrary(ScanLibrary& target) : target_(target) {}

// The new switch starts with a count of zero, so calls made before it do not move nth. Switches
// add up: a second one for the same op does not replace the first, and the one set earlier wins
// when both fire.
void FaultyScanLibrary::Fail(const std::string& op, int32_t result, uint32_t nth, uint32_t times,
                             int32_t selector) {
  std::lock_guard<std::mutex> lock(mutex_);
  switches_.push_back({op, selector, nth, times, result, std::nullopt, 0});
}

// Result 0 goes with the record, so the caller sees a successful read. For an op whose wrapper
// hands Enter() no buffer, only the result takes effect.
void FaultyScanLibrary::Replace(const std::string& op, int32_t selector,
                                std::vector<uint8_t> record, uint32_t nth, uint32_t times) {
  std::lock_guard<std::mutex> lock(mutex_);
  switches_.push_back({op, selector, nth, times, 0, std::move(record), 0});
}

void FaultyScanLibrary::SetLastAsc(int32_t code) {
  std::lock_guard<std::mutex> lock(mutex_);
  lastAsc_ = code;
}

void FaultyScanLibrary::Delay(const std::string& op, Clock& clock, uint32_t ms,
                              int32_t selector) {
  std::lock_guard<std::mutex> lock(mutex_);
  delayOp_ = op;
  delaySelector_ = selector;
  delayClock_ = &clock;
  delayMs_ = ms;
}

// Counting starts afresh here, so calls of op made earlier do not count towards nth.
void FaultyScanLibrary::Hold(const std::string& op, uint32_t nth) {
  std::lock_guard<std::mutex> lock(mutex_);
  holdOp_ = op;
  holdNth_ = nth;
  holdSeen_ = 0;
  holding_ = false;
  released_ = false;
}

// The flag stays set after the held call has gone on, until the next Hold(), so a late caller
// still gets true at once.
bool FaultyScanLibrary::WaitHeld(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return holdChanged_.wait_for(lock, timeout, [this] { return holding_; });
}

// A release that comes before the n-th call is remembered, and that call then passes without
// waiting.
void FaultyScanLibrary::Release() {
  std::lock_guard<std::mutex> lock(mutex_);
  released_ = true;
  holdChanged_.notify_all();
}

// Returns a copy, so the caller can walk through it while a worker adds calls.
std::vector<ScanCall> FaultyScanLibrary::Calls() {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

// Calls() takes the lock and gives it back before the formatting starts; taking it here as well
// would deadlock. An empty op selects every call. A failed read of buffer 128 on scanner 0 becomes
// "scanReadBuffer(0, 128) !".
std::vector<std::string> FaultyScanLibrary::Log(const std::string& op) {
  std::vector<std::string> log;
  for (const ScanCall& call : Calls()) {
    if (!op.empty() && call.op != op) continue;
    std::string text = call.op + "(" + std::to_string(call.id);
    if (call.selector != -1) text += ", " + std::to_string(call.selector);
    text += ")";
    if (call.injected) text += " !";
    log.push_back(text);
  }
  return log;
}

size_t FaultyScanLibrary::Count(const std::string& op) { return Log(op).size(); }

// Clears the log only. Switches and the hold keep their counts, so nth still refers to calls made
// before the clearing.
void FaultyScanLibrary::ClearLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.clear();
}

// The order matters: hold, switches, fixed ASC, log, delay. A held call looks at the switches only
// after its release, so a test can still arm one for it meanwhile, and it is not in the log while
// it waits. An injected answer is delayed like a forwarded one.
std::optional<int32_t> FaultyScanLibrary::Enter(const char* op, int32_t id, int32_t selector,
                                                uint8_t* buffer, int32_t length) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The count rises only for calls of the held op, and the equality holds back just one of them;
  // later ones pass.
  if (!holdOp_.empty() && holdOp_ == op && ++holdSeen_ == holdNth_) {
    holding_ = true;
    holdChanged_.notify_all();
    // Waiting gives up the mutex, without which neither Release() nor calls from other threads
    // could get in.
    holdChanged_.wait_for(lock, std::chrono::seconds(20), [this] { return released_; });
  }
  ScanCall call{op, id, selector, false};
  std::optional<int32_t> answer;
  for (Switch& s : switches_) {
    // A call without a selector carries -1, so a switch set for a particular selector does not
    // match it.
    if (s.op != op || (s.selector != -1 && s.selector != selector)) continue;
    // Counted even when an earlier switch has already answered. Two switches with nth 1 and times
    // 1 on the same op are thus both used up by the first call.
    ++s.seen;
    // With nth 2 and times 3 this is true for calls 2, 3 and 4; call 5 fails the test 5 < 5.
    const bool fires = s.seen >= s.nth && (s.times == 0 || s.seen < s.nth + s.times);
    if (!fires || answer) continue;
    answer = s.result;
    if (s.record && buffer != nullptr && length > 0) {
      // A record of 10 bytes for a buffer of 4 is cut to 4.
      std::memcpy(buffer, s.record->data(),
                  std::min(s.record->size(), static_cast<size_t>(length)));
    }
  }
  // A switch set for scanGetLastAsc takes precedence over the fixed code. An answer from here is
  // logged as injected too.
  if (!answer && std::strcmp(op, "scanGetLastAsc") == 0 && lastAsc_) answer = *lastAsc_;
  call.injected = answer.has_value();
  calls_.push_back(call);
  if (!delayOp_.empty() && delayOp_ == op && (delaySelector_ == -1 || delaySelector_ == selector)) {
    // Copied while the lock is held, because Delay() may change both as soon as it is released.
    Clock* clock = delayClock_;
    const uint32_t ms = delayMs_;
    lock.unlock();  // the sleep may run the clock's callbacks, which may use this library
    clock->SleepMilliseconds(ms);
  }
  return answer;
}

int32_t FaultyScanLibrary::scanOpenLib() {
  if (auto a = Enter("scanOpenLib", -1)) return *a;
  const int32_t result = target_.scanOpenLib();
  // Runs outside the mutex, so the callback may set switches or call this library. An injected
  // answer returns earlier and skips it, even when that answer is 0.
  if (result == 0 && afterOpen) afterOpen();
  return result;
}

int32_t FaultyScanLibrary::scanCloseLib() {
  if (auto a = Enter("scanCloseLib", -1)) return *a;
  return target_.scanCloseLib();
}

int32_t FaultyScanLibrary::scanRescanScsiBus() {
  if (auto a = Enter("scanRescanScsiBus", -1)) return *a;
  return target_.scanRescanScsiBus();
}

int32_t FaultyScanLibrary::scanGetNextScanner(int32_t* scannerId, int32_t* alreadyOpen,
                                              int32_t first) {
  // The argument first serves as the selector, so a switch can tell calls with different values
  // apart. An injected answer leaves both output values as the caller had them.
  if (auto a = Enter("scanGetNextScanner", -1, first)) return *a;
  return target_.scanGetNextScanner(scannerId, alreadyOpen, first);
}

int32_t FaultyScanLibrary::scanOpenScanner(int32_t id) {
  if (auto a = Enter("scanOpenScanner", id)) return *a;
  return target_.scanOpenScanner(id);
}

int32_t FaultyScanLibrary::scanCloseScanner(int32_t id) {
  if (auto a = Enter("scanCloseScanner", id)) return *a;
  return target_.scanCloseScanner(id);
}

int32_t FaultyScanLibrary::scanGetLastAsc(int32_t id) {
  if (auto a = Enter("scanGetLastAsc", id)) return *a;
  return target_.scanGetLastAsc(id);
}

int32_t FaultyScanLibrary::scanGetHardwareType(int32_t id) {
  if (auto a = Enter("scanGetHardwareType", id)) return *a;
  return target_.scanGetHardwareType(id);
}

int32_t FaultyScanLibrary::scanGetHostIp(int32_t id, char* buffer, int32_t length) {
  // The text buffer is not handed to Enter(), so an injected answer leaves it unchanged.
  if (auto a = Enter("scanGetHostIp", id)) return *a;
  return target_.scanGetHostIp(id, buffer, length);
}

int32_t FaultyScanLibrary::scanGetHostName(int32_t id, char* buffer, int32_t length) {
  if (auto a = Enter("scanGetHostName", id)) return *a;
  return target_.scanGetHostName(id, buffer, length);
}

int32_t FaultyScanLibrary::scanTestUnitReady(int32_t id) {
  if (auto a = Enter("scanTestUnitReady", id)) return *a;
  return target_.scanTestUnitReady(id);
}

int32_t FaultyScanLibrary::scanReserveUnit(int32_t id) {
  if (auto a = Enter("scanReserveUnit", id)) return *a;
  return target_.scanReserveUnit(id);
}

int32_t FaultyScanLibrary::scanReleaseUnit(int32_t id) {
  if (auto a = Enter("scanReleaseUnit", id)) return *a;
  return target_.scanReleaseUnit(id);
}

int32_t FaultyScanLibrary::scanInquiry(int32_t id, uint8_t* buffer, int32_t length) {
  if (auto a = Enter("scanInquiry", id, -1, buffer, length)) return *a;
  return target_.scanInquiry(id, buffer, length);
}

int32_t FaultyScanLibrary::scanInquiryPage(int32_t id, uint8_t* buffer, int32_t length,
                                           int32_t pageCode) {
  if (auto a = Enter("scanInquiryPage", id, pageCode, buffer, length)) return *a;
  return target_.scanInquiryPage(id, buffer, length, pageCode);
}

int32_t FaultyScanLibrary::scanScan(int32_t id) {
  if (auto a = Enter("scanScan", id)) return *a;
  return target_.scanScan(id);
}

int32_t FaultyScanLibrary::scanRead(int32_t id, uint8_t* buffer, int32_t length,
                                    int32_t dataType, int32_t qualifier, int32_t* transferred) {
  // The selector is the data type; an injected answer does not set transferred.
  if (auto a = Enter("scanRead", id, dataType, buffer, length)) return *a;
  return target_.scanRead(id, buffer, length, dataType, qualifier, transferred);
}

int32_t FaultyScanLibrary::scanSend(int32_t id, const uint8_t* data, int32_t length,
                                    int32_t dataType, int32_t qualifier) {
  if (auto a = Enter("scanSend", id, dataType)) return *a;
  return target_.scanSend(id, data, length, dataType, qualifier);
}

int32_t FaultyScanLibrary::scanSetWindow(int32_t id, const uint8_t* window, int32_t length) {
  if (auto a = Enter("scanSetWindow", id)) return *a;
  return target_.scanSetWindow(id, window, length);
}

int32_t FaultyScanLibrary::scanObjectPosition(int32_t id, int32_t position) {
  if (auto a = Enter("scanObjectPosition", id)) return *a;
  return target_.scanObjectPosition(id, position);
}

int32_t FaultyScanLibrary::scanWriteBuffer(int32_t id, const uint8_t* data, int32_t mode,
                                           int32_t bufferId, int32_t offset, int32_t length) {
  // The data is the caller's input, so no buffer goes to Enter(), which would write into it.
  if (auto a = Enter("scanWriteBuffer", id, bufferId)) return *a;
  return target_.scanWriteBuffer(id, data, mode, bufferId, offset, length);
}

int32_t FaultyScanLibrary::scanReadBuffer(int32_t id, uint8_t* buffer, int32_t mode,
                                          int32_t bufferId, int32_t offset, int32_t length) {
  if (auto a = Enter("scanReadBuffer", id, bufferId, buffer, length)) return *a;
  return target_.scanReadBuffer(id, buffer, mode, bufferId, offset, length);
}

int32_t FaultyScanLibrary::scanReceiveDiagnostic(int32_t id, uint8_t* buffer, int32_t length) {
  if (auto a = Enter("scanReceiveDiagnostic", id, -1, buffer, length)) return *a;
  return target_.scanReceiveDiagnostic(id, buffer, length);
}

int32_t FaultyScanLibrary::scanSendDiagnostic(int32_t id, const uint8_t* parameters,
                                              int32_t length) {
  if (auto a = Enter("scanSendDiagnostic", id)) return *a;
  return target_.scanSendDiagnostic(id, parameters, length);
}

int32_t FaultyScanLibrary::scanGetErrorMessage(int32_t code, char* buffer, int32_t length) {
  if (auto a = Enter("scanGetErrorMessage", -1)) return *a;
  return target_.scanGetErrorMessage(code, buffer, length);
}

int32_t FaultyScanLibrary::scanGetDiagnosticsErrorMessage(int32_t code, char* buffer,
                                                          int32_t length) {
  if (auto a = Enter("scanGetDiagnosticsErrorMessage", -1)) return *a;
  return target_.scanGetDiagnosticsErrorMessage(code, buffer, length);
}

int32_t FaultyScanLibrary::scanApplicationAccountInfo(const char* application,
                                                      const char* account) {
  if (auto a = Enter("scanApplicationAccountInfo", -1)) return *a;
  return target_.scanApplicationAccountInfo(application, account);
}

int32_t FaultyScanLibrary::scanGetScannerNameToDisplay(int32_t id, char* buffer, int32_t length) {
  if (auto a = Enter("scanGetScannerNameToDisplay", id)) return *a;
  return target_.scanGetScannerNameToDisplay(id, buffer, length);
}

int32_t FaultyScanLibrary::logApplicationAccountInfo(const char* application,
                                                     const char* account) {
  if (auto a = Enter("logApplicationAccountInfo", -1)) return *a;
  return target_.logApplicationAccountInfo(application, account);
}

bool FaultyScanLibrary::scanReserveLib() {
  // The switch's number becomes a bool: Fail() with result 0 makes this false, any other result
  // true.
  if (auto a = Enter("scanReserveLib", -1)) return *a != 0;
  return target_.scanReserveLib();
}

bool FaultyScanLibrary::scanReleaseLib() {
  if (auto a = Enter("scanReleaseLib", -1)) return *a != 0;
  return target_.scanReleaseLib();
}

int32_t FaultyScanLibrary::scanApplyDataProcessing(int32_t mode) {
  // The mode is the selector, so a switch can apply to one mode alone.
  if (auto a = Enter("scanApplyDataProcessing", -1, mode)) return *a;
  return target_.scanApplyDataProcessing(mode);
}

}  // namespace pellamar
