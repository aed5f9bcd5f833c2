// A scanner library for unit tests that sits in front of another one (the simulator through
// ScanLibraryBinding, or the unloaded binding) and injects faults by switches.
#pragma once

#include <chrono>
#include <functional>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/scan_library.h"
#include "platform/clock.h"

namespace pellamar {

struct ScanCall {
  std::string op;        // entry point name, e.g. "scanReadBuffer"
  int32_t id = -1;       // scanner identifier, or -1 for operations without one
  int32_t selector = -1; // buffer identifier or page code, or -1
  bool injected = false; // answered by a switch, not by the library
};

// Forwards every operation to `target` and records it. Switches, each armed from the moment it is
// set and counting only calls that match it:
// - Fail: the n-th matching call (1-based) answers `result` without reaching the library;
//   `times` calls from there on do (0 = every later one).
// - Replace: the n-th matching read (scanReadBuffer by buffer identifier, scanInquiryPage by page
//   code, scanInquiry with selector -1) answers `record` with result 0: the bytes are copied into
//   the caller's buffer (at most its length; the rest is left as the caller had it).
// - Asc: scanGetLastAsc answers `code` for every scanner.
// - Delay: every later call of op (selector -1: any) first sleeps on a clock, as over a slow
//   link; with a VirtualClock a transfer then takes virtual time.
// - Hold: the n-th call of op waits, before it is answered or forwarded, until Release() (or a
//   real-time safety time-out of 20 s), so that a test can act while a worker is inside the
//   library; WaitHeld() blocks the test until that call waits.
// Thread-safe: a worker calls while the test thread reads the log.
class FaultyScanLibrary final : public ScanLibrary {
 public:
  explicit FaultyScanLibrary(ScanLibrary& target);

  // op names an entry point; selector -1 matches any buffer or page.
  void Fail(const std::string& op, int32_t result, uint32_t nth = 1, uint32_t times = 1,
            int32_t selector = -1);
  void Replace(const std::string& op, int32_t selector, std::vector<uint8_t> record,
               uint32_t nth = 1, uint32_t times = 1);
  void SetLastAsc(int32_t code);
  // One delay at a time; a new one replaces an earlier one. The clock must outlive the library.
  void Delay(const std::string& op, Clock& clock, uint32_t ms, int32_t selector = -1);
  // One hold at a time; a new one replaces an earlier one.
  void Hold(const std::string& op, uint32_t nth = 1);
  // True once the held call waits; false after the real-time timeout.
  bool WaitHeld(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  void Release();

  // Called on the calling thread after each scanOpenLib the library answered with 0 (the fleet
  // is there then); set it before the calls.
  std::function<void()> afterOpen;

  std::vector<ScanCall> Calls();
  // Calls of op in order, as "op(id)" or "op(id, selector)"; injected ones end with " !".
  std::vector<std::string> Log(const std::string& op = {});
  size_t Count(const std::string& op);
  void ClearLog();

  int32_t scanOpenLib() override;
  int32_t scanCloseLib() override;
  int32_t scanRescanScsiBus() override;
  int32_t scanGetNextScanner(int32_t* scannerId, int32_t* alreadyOpen, int32_t first) override;
  int32_t scanOpenScanner(int32_t id) override;
  int32_t scanCloseScanner(int32_t id) override;
  int32_t scanGetLastAsc(int32_t id) override;
  int32_t scanGetHardwareType(int32_t id) override;
  int32_t scanGetHostIp(int32_t id, char* buffer, int32_t length) override;
  int32_t scanGetHostName(int32_t id, char* buffer, int32_t length) override;
  int32_t scanTestUnitReady(int32_t id) override;
  int32_t scanReserveUnit(int32_t id) override;
  int32_t scanReleaseUnit(int32_t id) override;
  int32_t scanInquiry(int32_t id, uint8_t* buffer, int32_t length) override;
  int32_t scanInquiryPage(int32_t id, uint8_t* buffer, int32_t length, int32_t pageCode) override;
  int32_t scanScan(int32_t id) override;
  int32_t scanRead(int32_t id, uint8_t* buffer, int32_t length, int32_t dataType,
                   int32_t qualifier, int32_t* transferred) override;
  int32_t scanSend(int32_t id, const uint8_t* data, int32_t length, int32_t dataType,
                   int32_t qualifier) override;
  int32_t scanSetWindow(int32_t id, const uint8_t* window, int32_t length) override;
  int32_t scanObjectPosition(int32_t id, int32_t position) override;
  int32_t scanWriteBuffer(int32_t id, const uint8_t* data, int32_t mode, int32_t bufferId,
                          int32_t offset, int32_t length) override;
  int32_t scanReadBuffer(int32_t id, uint8_t* buffer, int32_t mode, int32_t bufferId,
                         int32_t offset, int32_t length) override;
  int32_t scanReceiveDiagnostic(int32_t id, uint8_t* buffer, int32_t length) override;
  int32_t scanSendDiagnostic(int32_t id, const uint8_t* parameters, int32_t length) override;
  int32_t scanGetErrorMessage(int32_t code, char* buffer, int32_t length) override;
  int32_t scanGetDiagnosticsErrorMessage(int32_t code, char* buffer, int32_t length) override;
  int32_t scanApplicationAccountInfo(const char* application, const char* account) override;
  int32_t scanGetScannerNameToDisplay(int32_t id, char* buffer, int32_t length) override;
  int32_t logApplicationAccountInfo(const char* application, const char* account) override;
  bool scanReserveLib() override;
  bool scanReleaseLib() override;
  int32_t scanApplyDataProcessing(int32_t mode) override;
  std::string LoadError() const override { return target_.LoadError(); }

 private:
  struct Switch {
    std::string op;
    int32_t selector = -1;
    uint32_t nth = 1;
    uint32_t times = 1;
    int32_t result = 0;
    std::optional<std::vector<uint8_t>> record;
    uint32_t seen = 0;
  };

  // Records the call and answers the switch that fires on it, if any; a replaced record is
  // copied into buffer. Then the caller forwards when nothing fired.
  std::optional<int32_t> Enter(const char* op, int32_t id, int32_t selector = -1,
                               uint8_t* buffer = nullptr, int32_t length = 0);

  ScanLibrary& target_;
  std::mutex mutex_;
  std::vector<Switch> switches_;      // guarded by mutex_
  std::vector<ScanCall> calls_;       // guarded by mutex_
  std::optional<int32_t> lastAsc_;    // guarded by mutex_
  std::string delayOp_;               // guarded by mutex_; empty: no delay
  int32_t delaySelector_ = -1;        // guarded by mutex_
  Clock* delayClock_ = nullptr;       // guarded by mutex_
  uint32_t delayMs_ = 0;              // guarded by mutex_
  std::condition_variable holdChanged_;
  std::string holdOp_;                // guarded by mutex_; empty: no hold
  uint32_t holdNth_ = 0;              // guarded by mutex_
  uint32_t holdSeen_ = 0;             // guarded by mutex_
  bool holding_ = false;              // guarded by mutex_: the held call waits
  bool released_ = false;             // guarded by mutex_
};

}  // namespace pellamar
