// The simulated scanner access library: the fleet, the library's own state and the controls.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/command_log.h"
#include "sim/config.h"
#include "sim/fault_plan.h"
#include "sim/file_lock.h"
#include "sim/sim_clock.h"
#include "sim/state_file.h"
#include "sim/virtual_scanner.h"

namespace qelsim {

// One per process (Instance). Every operation takes the one lock, so any thread may call; the
// clock callback is called under it and must not call back into the simulator. Operations never
// sleep: time-based behaviour is judged against the clock at each call.
class Simulator {
 public:
  static Simulator& Instance();
  // Destroys the instance when the library is unloaded (exports.cpp), closing what it holds; a
  // later Instance() makes a new one.
  static void DestroyInstance();

  // The scanner access interface, one operation per entry point.
  int32_t OpenLib();
  int32_t CloseLib();
  int32_t RescanScsiBus();
  int32_t GetNextScanner(int32_t* scannerId, int32_t* alreadyOpen, int32_t first);
  int32_t OpenScanner(int32_t id);
  int32_t CloseScanner(int32_t id);
  int32_t GetLastAsc(int32_t id);
  int32_t GetHardwareType(int32_t id);
  int32_t GetHostIp(int32_t id, char* buffer, int32_t length);
  int32_t GetHostName(int32_t id, char* buffer, int32_t length);
  int32_t TestUnitReady(int32_t id);
  int32_t ReserveUnit(int32_t id);
  int32_t ReleaseUnit(int32_t id);
  int32_t Inquiry(int32_t id, uint8_t* buffer, int32_t length);
  int32_t InquiryPage(int32_t id, uint8_t* buffer, int32_t length, int32_t page);
  int32_t Read(int32_t id, uint8_t* buffer, int32_t length, int32_t dataType, int32_t qualifier,
               int32_t* transferred);
  int32_t WriteBuffer(int32_t id, const uint8_t* data, int32_t mode, int32_t bufferId, int32_t offset,
                      int32_t length);
  int32_t ReadBuffer(int32_t id, uint8_t* buffer, int32_t mode, int32_t bufferId, int32_t offset,
                     int32_t length);
  int32_t SendDiagnostic(int32_t id, const uint8_t* parameters, int32_t length);
  int32_t ReceiveDiagnostic(int32_t id, uint8_t* buffer, int32_t length);
  int32_t Unsupported(const char* op, int32_t id);
  bool ReserveLib();
  bool ReleaseLib();
  int32_t ApplyDataProcessing(int32_t mode);
  int32_t ScannerNameToDisplay(int32_t id, char* buffer, int32_t length);
  int32_t AccountInfo(const char* op, const char* application, const char* account);

  // Controls.
  void SetClock(NowCallback callback, void* context);
  // Null paths: from the environment (QEL_SCAN_SIM_CONFIG, QEL_SCAN_SIM_STATE). The fleet is
  // rebuilt at once when the library is open, else at the next open. kBadConfig when the config
  // is unusable (then the library is closed).
  int32_t UseFiles(const char* configPath, const char* statePath);
  // Clears the state file and rebuilds the fleet from its config.
  int32_t Reset();
  std::string Describe();
  void ClearLog();
  // Reads config and state without opening the library (for qel-sim show). 0 or kBadConfig.
  int32_t Load();
  // Puts the named scanner's cable back in (or pulls it out), in this process and in the state
  // file. 0, kNoDevice for an unknown name, or kBadConfig.
  int32_t Plug(const std::string& name, bool plugged);

 private:
  Simulator() = default;

  // Loads config and state when the fleet is not built yet or the config changed. False (the
  // problem reported on standard error) when the config is unusable.
  bool LoadFleet(bool force);
  void BuildFleet(const SimConfig& config);
  // After a change of files or state: with the library closed the fleet is built at the next open;
  // with it open, at once, and a config that no longer loads closes the library. kOk or
  // kBadConfig.
  int32_t RebuildFleet();
  std::string ConfigPath() const;
  std::string StatePath() const;
  VirtualScanner* Find(int32_t id);
  // What moves times saved under `stamp` onto this process's clock.
  int64_t ClockShift(const ClockStamp& stamp);
  void AdvanceAll();
  void Log(const char* op, const VirtualScanner* scanner, int32_t buffer, int32_t length, int32_t result,
           const uint8_t* data = nullptr);
  void SaveIfChanged(VirtualScanner& scanner);

  // Runs a per-scanner operation: library open, scanner present (and open when asked), fault
  // knobs, then `body`; logs and saves. Called with mutex_ held.
  template <typename Body>
  int32_t OnScanner(const char* op, int32_t id, int32_t buffer, int32_t length, const uint8_t* data,
                    bool needsOpen, Body body);

  std::mutex mutex_;
  SimClock clock_;
  std::optional<std::string> configOverride_;
  std::optional<std::string> stateOverride_;

  // The loaded fleet.
  bool loaded_ = false;
  std::string configText_;
  std::string configSource_;  // path, or "(built-in fleet)"
  SimConfig config_;
  std::unique_ptr<StateFile> stateFile_;
  std::unique_ptr<FileLock> libraryLock_;
  std::vector<std::unique_ptr<VirtualScanner>> fleet_;
  FaultPlan libraryFaults_;
  int busyLeft_ = 0;
  int32_t nextId_ = 1;
  std::string lastProblem_;

  bool open_ = false;
  size_t cursor_ = 0;
  CommandLog log_;
};

}  // namespace qelsim
