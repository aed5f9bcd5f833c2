// One simulated scanner: its answers to the command set, its download session and its restarts.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "sim/config.h"
#include "sim/fault_plan.h"
#include "sim/file_lock.h"
#include "sim/package_description.h"
#include "sim/part_receiver.h"
#include "sim/scanner_session.h"
#include "sim/scanner_state.h"

namespace qelsim {

// Not thread-safe: the simulator calls it under its lock, after Advance(now). Commands answer a
// result code of sim_codes.h and set the ASC code (lastAsc) when they refuse.
class VirtualScanner {
 public:
  struct Settings {
    std::string accessCode;     // 20 characters guarding the MAC address write
    std::string unitLockPath;   // lock file of the unit reservation
    uint64_t fleetStartMs = 0;  // warming up counts from here
    int32_t* nextId = nullptr;  // source of new identifiers after a restart, owned by the fleet
  };

  VirtualScanner(ScannerConfig config, ScannerState state, int32_t id, Settings settings);

  const ScannerConfig& config() const { return config_; }
  const std::string& name() const { return config_.name; }
  const ScannerState& state() const { return state_; }
  const ScannerSession& session() const { return session_; }
  // Replaces firmware and session with what the state file holds (another process may have
  // changed them); transfers in progress are dropped. Nothing changes when they are what this
  // scanner last saved.
  void Restore(const ScannerState& state, const ScannerSession& session);
  int32_t id() const { return id_; }
  bool present() const { return !session_.away && !session_.unplugged; }
  // Counts a call to this scanner; the cable knob pulls the cable at its call.
  void CallArrives();
  // The cable put back in, or pulled out; a pulled cable drops this process's opens and
  // reservations.
  void SetPlugged(bool plugged);
  FaultPlan& faults() { return faults_; }
  int32_t lastAsc() const { return asc_; }
  void SetAsc(int32_t asc) { asc_ = asc; }
  void RaiseDeviceError(uint8_t code) { session_.pendingError = code; }
  // A write to the part buffer was refused (by the scanner or a fault knob): its bytes are lost,
  // and the status read that follows does not end the part.
  // A refused first chunk leaves a part that has not begun: unless a chunk follows, the status
  // read after the one that reports the refusal finds nothing received.
  void PartChunkRefused() {
    chunkRefused_ = true;
    if (!receiver_.Active()) session_.awaitingPart = true;
  }
  // True once after firmware or session changed; the simulator then saves them.
  bool TakeChanged();

  // Returns from a restart and moves an installation on to `now`. True when something changed.
  bool Advance(uint64_t now);

  // Open and reservation bookkeeping.
  int openCount() const { return openCount_; }
  void Open() { ++openCount_; }
  void Close();
  // 0, or kReserved when someone else holds the unit.
  int32_t ReserveUnit();
  void ReleaseUnit();
  bool unitReserved() const { return unitLock_->held(); }
  // Drops opens and reservations (library closed).
  void Disconnect();

  int32_t TestUnitReady();
  int32_t Inquiry(uint8_t* buffer, int32_t length);
  int32_t InquiryPage(uint8_t* buffer, int32_t length, int32_t page);
  int32_t Read(uint8_t* buffer, int32_t length, int32_t dataType, int32_t qualifier, int32_t* transferred);
  int32_t ReadBuffer(uint8_t* buffer, int32_t mode, int32_t bufferId, int32_t offset, int32_t length);
  int32_t WriteBuffer(const uint8_t* data, int32_t mode, int32_t bufferId, int32_t offset, int32_t length);
  int32_t SendDiagnostic(const uint8_t* parameters, int32_t length);

  std::string HostIp() const;
  std::string HostName() const;

  nlohmann::json Describe() const;

 private:
  int32_t Refuse(int32_t asc, uint8_t deviceError = 0);
  int32_t Copy(uint8_t* buffer, int32_t length, const uint8_t* record, int32_t size);
  char VariantLetter() const { return state_.variant > 0 ? static_cast<char>(0x40 + state_.variant) : 0; }
  bool WarmingUp() const;

  // Reads of records.
  void StatusRecord(uint8_t* record);
  void ModelRecord(uint8_t* record) const;
  void DetailsRecord(uint8_t* record) const;
  std::vector<uint8_t> VendorList() const;
  int32_t NextRequestedName(uint8_t* buffer, int32_t length);

  // Writes.
  int32_t Command(int32_t bufferId, const uint8_t* data, int32_t length);
  int32_t DescriptionChunk(const uint8_t* data, int32_t length);
  int32_t PartChunk(const uint8_t* data, int32_t length);
  int32_t DataFileWrite(const uint8_t* data, int32_t length);
  int32_t DateRecord(const uint8_t* data, int32_t length);
  int32_t ModelWrite(const uint8_t* data, int32_t length);
  int32_t MacWrite(const uint8_t* data, int32_t length);
  int32_t VendorWrite(const uint8_t* data, int32_t length);
  int32_t SerialWrite(const uint8_t* data, int32_t length);
  int32_t EraseWrite(const uint8_t* data, int32_t length);

  // What a command, a name request or a data file name ends: a description, a part file or a
  // data file.
  void FinishTransfers();
  // What a status read ends; after a refused chunk an open part is kept.
  void FinishTransfersAtStatusRead();
  // A name request that got no data: the request is over with error 7.
  void FinishMissingPart();
  void JudgeDescription();
  void FinishPart();
  void FinishDataFile();

  // Lifecycle.
  void EnterDownloadMode();
  void StartInstallation();
  void CompleteInstallation();
  void Restart(bool intoDownloadMode);
  void ResetSession();
  void ApplyModel(const std::string& productId);

  ScannerConfig config_;
  ScannerState state_;
  ScannerSession session_;  // saved with state_; nothing else here outlives the process
  int32_t id_;
  Settings settings_;
  FaultPlan faults_;
  std::unique_ptr<FileLock> unitLock_;
  uint64_t now_ = 0;
  ScannerState savedState_;  // state_ and session_ as last saved (or read)
  ScannerSession savedSession_;
  uint32_t calls_ = 0;     // calls to this scanner since the config was loaded

  uint32_t restarts_ = 0;
  int openCount_ = 0;
  int32_t asc_ = 0;

  // Transfers in progress, lost with the host that streams them.
  std::string description_;
  bool describing_ = false;
  bool descriptionTooLong_ = false;
  PartReceiver receiver_;
  uint32_t chunks_ = 0;
  bool chunkRefused_ = false;  // the last part chunk was refused
  std::vector<std::string> receivedLog_;  // newest last, bounded
  bool dataNameNext_ = true;
  bool dataActive_ = false;
  DataFileRecord data_;
};

}  // namespace qelsim
