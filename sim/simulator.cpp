/*
 * Runs the simulator's entry points on a fleet of virtual scanners built from the config and kept
 * in step with a state file that other processes may also change. OpenLib loads the fleet through
 * LoadFleet; commands such as Read and WriteBuffer then pass through OnScanner, which moves time
 * on, applies planned faults, runs the command, saves and logs. The entry points take mutex_
 * themselves, and helpers such as LoadFleet, AdvanceAll and SaveIfChanged expect it to be held.
 * The mutex is not recursive, so one entry point must not call another.
 */
#include "sim/simulator.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "sim/sim_codes.h"

namespace qelsim {

namespace {

// Stands in for the path when no config file is named, both in problem messages and in the
// comparison that decides whether the config changed.
constexpr const char* kBuiltIn = "(built-in fleet)";
constexpr int32_t kPartBuffer = 0x85;  // part file chunks

// Leaves `text` alone when the file cannot be opened. An empty file counts as read and gives an
// empty text.
bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  text = s.str();
  return !in.bad();
}

// Makes a scanner name usable as part of a file name: "Desk 1/A" becomes "Desk_1_A". It works byte
// by byte, so a UTF-8 letter of two bytes becomes two underscores.
std::string LockName(const std::string& name) {
  std::string out;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.';
    out += plain ? c : '_';
  }
  return out;
}

// Cuts the text to the buffer without reporting it and ends it with a zero: "abcdef" into 4 bytes
// gives "abc".
void CopyText(char* buffer, int32_t length, const std::string& text) {
  if (buffer == nullptr || length <= 0) return;
  const size_t n = std::min(text.size(), static_cast<size_t>(length - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

}  // namespace

namespace {

// Both constant-initialised and trivially destroyed: usable at any time of the process.
std::atomic<Simulator*> instance{nullptr};
std::mutex instanceMutex;

}  // namespace

// The first load avoids the mutex once the simulator exists. Its acquire pairs with the release
// store below, so a thread that sees the pointer also sees the constructed object. The second
// check under the mutex stops two threads from each creating one; the mutex orders that load, so
// relaxed is enough.
Simulator& Simulator::Instance() {
  if (Simulator* existing = instance.load(std::memory_order_acquire)) return *existing;
  std::lock_guard lock(instanceMutex);
  Simulator* created = instance.load(std::memory_order_relaxed);
  if (created == nullptr) {
    created = new Simulator();
    instance.store(created, std::memory_order_release);
  }
  return *created;
}

// References obtained from Instance() are dead after this; a later Instance() call creates a new
// simulator.
void Simulator::DestroyInstance() {
  std::lock_guard lock(instanceMutex);
  delete instance.exchange(nullptr, std::memory_order_acq_rel);
}

// A path set by UseFiles wins over the environment. With an empty path LoadFleet takes the
// built-in fleet.
std::string Simulator::ConfigPath() const {
  if (configOverride_) return *configOverride_;
  const char* path = std::getenv("QEL_SCAN_SIM_CONFIG");
  return path != nullptr ? path : "";
}

std::string Simulator::StatePath() const { return stateOverride_ ? *stateOverride_ : DefaultStatePath(); }

// Works in two stages: rebuild the scanners if the config or the paths changed, then restore each
// one from the state file in either case. Both failures return before anything but lastProblem_ is
// changed, so an earlier fleet survives a config that does not parse.
bool Simulator::LoadFleet(bool force) {
  const std::string path = ConfigPath();
  std::string text = DefaultFleetText();
  if (!path.empty() && !ReadFile(path, text)) {
    std::fprintf(stderr, "%s:0: the config file cannot be read\n", path.c_str());
    lastProblem_ = path + ":0: the config file cannot be read";
    return false;
  }
  const std::string source = path.empty() ? kBuiltIn : path;
  const std::string statePath = StatePath();
  // Keeping the scanners when nothing changed also keeps their ids and the counters that
  // BuildFleet resets. The state path is compared as well, because the state file and the lock
  // files depend on it.
  const bool same = loaded_ && !force && text == configText_ && source == configSource_ &&
                    stateFile_ && stateFile_->path() == statePath;
  if (!same) {
    SimConfig config;
    ConfigProblem problem;
    if (!ParseConfig(text, config, problem)) {
      lastProblem_ = source + ":" + std::to_string(problem.line) + ": " + problem.reason;
      std::fprintf(stderr, "%s\n", lastProblem_.c_str());
      return false;
    }
    configText_ = text;
    configSource_ = source;
    config_ = std::move(config);
    // Must come before BuildFleet, which takes the paths of the unit locks from stateFile_.
    stateFile_ = std::make_unique<StateFile>(statePath);
    libraryLock_ = std::make_unique<FileLock>(statePath + ".library.lock");
    BuildFleet(config_);
  }
  // Another process may have changed scanners since; the file is the truth about them.
  const auto records = stateFile_->Load();
  for (auto& scanner : fleet_) {
    const auto it = records.find(scanner->name());
    if (it == records.end()) {
      // Never changed, or reset by another process since.
      scanner->Restore(InitialState(scanner->config()), FreshSession(scanner->config()));
    } else if (!it->second.session) {
      // The record has the lasting state but no session, so the scanner starts as if just powered
      // on, with its saved firmware and identity.
      scanner->Restore(it->second.state, FreshSession(scanner->config()));
    } else {
      // A copy, since the loaded records are const and the times have to be moved from the saving
      // process's clock onto this one.
      ScannerSession session = *it->second.session;
      ShiftSessionTimes(session, ClockShift(it->second.stamp));
      scanner->Restore(it->second.state, session);
    }
  }
  lastProblem_.clear();
  return true;
}

// Replaces the whole fleet. nextId_ is not reset, so ids given to the old scanners are not handed
// out again here, and the scanners share the counter through their settings.
void Simulator::BuildFleet(const SimConfig& config) {
  for (auto& scanner : fleet_) scanner->Disconnect();
  fleet_.clear();
  clock_.SetTimeScale(config.timeScale);
  // Read once after the time scale is set, so that all scanners get the same start time.
  const uint64_t now = clock_.NowMilliseconds();
  const std::string statePath = stateFile_->path();
  for (const ScannerConfig& c : config.scanners) {
    VirtualScanner::Settings settings;
    settings.accessCode = config.accessCode;
    settings.unitLockPath = statePath + ".unit-" + LockName(c.name) + ".lock";
    settings.fleetStartMs = now;
    settings.nextId = &nextId_;
    fleet_.push_back(std::make_unique<VirtualScanner>(c, InitialState(c), nextId_++, settings));
  }
  // These start over with a rebuild but not when LoadFleet keeps the fleet, which lets busyLeft_
  // count down over several OpenLib calls.
  libraryFaults_ = FaultPlan(config.library.faults);
  busyLeft_ = config.library.openBusyCount;
  cursor_ = 0;
  loaded_ = true;
}

// With the library closed it just marks the fleet as stale, and the next LoadFleet rebuilds it.
// With the library open it rebuilds at once; if that fails the library ends up closed with no
// scanners.
int32_t Simulator::RebuildFleet() {
  if (!open_) {
    loaded_ = false;
    return kOk;
  }
  if (LoadFleet(true)) return kOk;
  open_ = false;
  loaded_ = false;
  fleet_.clear();
  return kBadConfig;
}

// Gives the amount to add to saved times. Say this clock reads 1000 and the stamp has simMs 9000,
// saved 2000 wall milliseconds ago, at time scale 10: 20000 simulated milliseconds passed, and the
// shift is 1000 - 20000 - 9000 = -28000. An installation started at 8500 moves to -19500, which is
// 20500 before now: 500 before the save and 20000 after it.
int64_t Simulator::ClockShift(const ClockStamp& stamp) {
  const auto now = static_cast<int64_t>(clock_.NowMilliseconds());
  if (stamp.clockId == clock_.id()) return 0;
  // Saved by another process: the time since then passed on the wall clock, at this fleet's
  // speed. A clock handed in by a test has no relation to the wall clock: none passed.
  int64_t passed = 0;
  if (!clock_.IsVirtual()) {
    // A wall clock that was set back since the save counts as no time passed, not as negative
    // time.
    const int64_t wall = std::max<int64_t>(0, SimClock::WallMilliseconds() - stamp.wallMs);
    // The cap keeps the scaled value within int64_t, since converting a larger double would be
    // undefined.
    passed = static_cast<int64_t>(std::min(static_cast<double>(wall) * clock_.timeScale(), 1e15));
  }
  return now - passed - stamp.simMs;
}

// Null for an unknown id. The fleet owns the scanner, so the pointer must not be kept beyond the
// current call.
VirtualScanner* Simulator::Find(int32_t id) {
  for (auto& scanner : fleet_) {
    if (scanner->id() == id) return scanner.get();
  }
  return nullptr;
}

// One clock reading serves the whole fleet, so all scanners move to the same moment.
void Simulator::AdvanceAll() {
  const uint64_t now = clock_.NowMilliseconds();
  for (auto& scanner : fleet_) {
    if (scanner->Advance(now)) SaveIfChanged(*scanner);
  }
}

void Simulator::SaveIfChanged(VirtualScanner& scanner) {
  if (!scanner.TakeChanged() || !stateFile_) return;
  // Simulated and wall time are read together at the save: ClockShift in another process measures
  // from this pair.
  const ClockStamp stamp{clock_.id(), static_cast<int64_t>(clock_.NowMilliseconds()),
                         SimClock::WallMilliseconds()};
  stateFile_->Save({{scanner.name(), ScannerRecord{scanner.state(), scanner.session(), stamp}}});
}

void Simulator::Log(const char* op, const VirtualScanner* scanner, int32_t buffer, int32_t length,
                    int32_t result, const uint8_t* data) {
  LogEntry e;
  e.timeMs = clock_.NowMilliseconds();
  e.op = op;
  if (scanner != nullptr) e.scanner = scanner->name();
  e.buffer = buffer;
  e.length = length;
  e.result = result;
  // Data longer than the limit is left out altogether, not cut; the entry still shows its length.
  if (data != nullptr && length > 0 && length <= CommandLog::kDataBytes) e.data = Hex(data, static_cast<size_t>(length));
  log_.Add(std::move(e));
}

// Common path of the scanner commands. The checks run in a fixed order: library open, scanner
// present, scanner opened if `needsOpen`, planned fault, then `body`. The first that fails decides
// the result, and each way out is logged. `body` runs under mutex_ and must not call an entry
// point.
template <typename Body>
int32_t Simulator::OnScanner(const char* op, int32_t id, int32_t buffer, int32_t length, const uint8_t* data,
                             bool needsOpen, Body body) {
  if (!open_) {
    Log(op, nullptr, buffer, length, kLibraryClosed);
    return kLibraryClosed;
  }
  // Comes before the lookup, so that a restart or an installation that ended in the meantime
  // counts for this call.
  AdvanceAll();
  VirtualScanner* scanner = Find(id);
  // Told before present() is asked, because this very call may be the one that takes the scanner
  // away.
  if (scanner != nullptr) scanner->CallArrives();
  int32_t result;
  if (scanner == nullptr || !scanner->present()) {
    if (scanner != nullptr) {
      scanner->SetAsc(kAscCommunicationFailure);
      SaveIfChanged(*scanner);  // the cable may have gone with this call
    }
    result = kNoDevice;
  } else if (needsOpen && scanner->openCount() == 0) {
    result = kNotOpen;
  } else {
    // Asked after the presence and open checks, so calls refused there do not reach the fault
    // plan.
    const auto fault = scanner->faults().Call(op, buffer);
    if (fault) {
      scanner->SetAsc(fault->asc);
      if (fault->deviceError != 0) scanner->RaiseDeviceError(fault->deviceError);
    }
    // A fault with an error result replaces the command, which then does not run. With kOk or
    // kShortRecord the command does run, and the fault's result replaces just a success: for a
    // kShortRecord fault, kOk becomes 2 while kRejected stays -1. The sense code and device error
    // above are set in both cases.
    if (fault && fault->result != kOk && fault->result != kShortRecord) {
      result = fault->result;
    } else {
      result = body(*scanner);
      if (fault && result == kOk) result = fault->result;
    }
    SaveIfChanged(*scanner);
  }
  Log(op, scanner, buffer, length, result, data);
  return result;
}

// Opening twice succeeds without loading again. Otherwise the obstacles are tried in order and the
// first one found is the answer; the library stays closed, though the fleet may already be loaded.
int32_t Simulator::OpenLib() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (open_) {
    Log("scanOpenLib", nullptr, -1, 0, kOk);
    return kOk;
  }
  int32_t result = kOk;
  if (!LoadFleet(false)) {
    result = kBadConfig;
  } else if (const auto fault = libraryFaults_.Call("scanOpenLib", -1)) {
    result = fault->result;
  } else if (busyLeft_ > 0) {
    // Counts down over calls: an openBusyCount of 2 answers kBusy twice, and the third call goes
    // on to the next checks.
    --busyLeft_;
    result = kBusy;
  } else if (config_.library.openResult != kOk) {
    result = config_.library.openResult;
  } else if (libraryLock_->HeldElsewhere()) {
    result = kReserved;
  }
  if (result == kOk) {
    open_ = true;
    cursor_ = 0;
    AdvanceAll();
  }
  Log("scanOpenLib", nullptr, -1, 0, result);
  return result;
}

int32_t Simulator::CloseLib() {
  std::lock_guard<std::mutex> lock(mutex_);
  int32_t result = kOk;
  if (!open_) {
    result = kLibraryClosed;
  } else if (const auto fault = libraryFaults_.Call("scanCloseLib", -1)) {
    result = fault->result;
  }
  // Tested apart from the result: a planned fault changes the answer, but the library is closed
  // all the same. The fleet stays loaded, so the next OpenLib can reuse it.
  if (open_) {
    for (auto& scanner : fleet_) scanner->Disconnect();
    if (libraryLock_) libraryLock_->Unlock();
    open_ = false;
  }
  Log("scanCloseLib", nullptr, -1, 0, result);
  return result;
}

int32_t Simulator::RescanScsiBus() {
  std::lock_guard<std::mutex> lock(mutex_);
  int32_t result = kOk;
  if (!open_) {
    result = kLibraryClosed;
  } else if (const auto fault = libraryFaults_.Call("scanRescanScsiBus", -1)) {
    result = fault->result;
  } else {
    // A rescan just brings the scanners up to date; the position of GetNextScanner is not touched.
    AdvanceAll();
  }
  Log("scanRescanScsiBus", nullptr, -1, 0, result);
  return result;
}

// Lists the present scanners one per call, from a cursor that all callers share. With three
// scanners and the second away, the calls give the first, the third and then 1.
int32_t Simulator::GetNextScanner(int32_t* scannerId, int32_t* alreadyOpen, int32_t first) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (alreadyOpen != nullptr) *alreadyOpen = 0;
  int32_t result = 1;  // no more scanners
  VirtualScanner* found = nullptr;
  if (!open_) {
    result = kLibraryClosed;
  } else if (scannerId == nullptr) {
    result = kBadArgument;
  } else if (const auto fault = libraryFaults_.Call("scanGetNextScanner", -1)) {
    result = fault->result;
  } else {
    AdvanceAll();
    if (first != 0) cursor_ = 0;
    while (cursor_ < fleet_.size() && found == nullptr) {
      // The cursor moves on before the check, so absent scanners are passed over and the next call
      // continues behind the one found.
      VirtualScanner* candidate = fleet_[cursor_++].get();
      if (candidate->present()) found = candidate;
    }
    if (found != nullptr) {
      *scannerId = found->id();
      if (alreadyOpen != nullptr) *alreadyOpen = found->openCount() > 0 ? 1 : 0;
      result = kOk;
    }
  }
  Log("scanGetNextScanner", found, -1, 0, result);
  return result;
}

int32_t Simulator::OpenScanner(int32_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  // `needsOpen` is false, since this is the call that opens the scanner.
  return OnScanner("scanOpenScanner", id, -1, 0, nullptr, false, [&](VirtualScanner& s) {
    // The driver is held by another application for its download.
    if (libraryLock_->HeldElsewhere()) return kReserved;
    s.Open();
    return kOk;
  });
}

int32_t Simulator::CloseScanner(int32_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  return OnScanner("scanCloseScanner", id, -1, 0, nullptr, false, [&](VirtualScanner& s) {
    // Checked here rather than by OnScanner, so a planned fault for this call takes effect even on
    // a scanner that is not open.
    if (s.openCount() == 0) return kNotOpen;
    s.Close();
    return kOk;
  });
}

// Answers the stored code without moving time, logging or asking for an open library, so the
// question does not disturb what it asks about. It also works for a scanner that is gone, where
// OnScanner left the communication failure code; an unknown id gives 0.
int32_t Simulator::GetLastAsc(int32_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  VirtualScanner* scanner = Find(id);
  return scanner != nullptr ? scanner->lastAsc() : 0;
}

// Answers a type, not a result code, so it repeats the steps of OnScanner instead of using it:
// kNoDevice would read as a type. 0 stands for a closed library, an unknown id or an absent
// scanner.
int32_t Simulator::GetHardwareType(int32_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_) return 0;
  AdvanceAll();
  VirtualScanner* scanner = Find(id);
  if (scanner != nullptr) {
    scanner->CallArrives();
    SaveIfChanged(*scanner);
  }
  int32_t result = 0;
  if (scanner != nullptr && scanner->present()) {
    const auto fault = scanner->faults().Call("scanGetHardwareType", -1);
    result = fault ? fault->result : scanner->config().connection;
  }
  Log("scanGetHardwareType", scanner, -1, 0, result);
  return result;
}

int32_t Simulator::GetHostIp(int32_t id, char* buffer, int32_t length) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Like the other calls that check their buffer before OnScanner, this one returns without a log
  // entry and without moving time.
  if (buffer == nullptr || length <= 0) return kBadArgument;
  return OnScanner("scanGetHostIp", id, -1, length, nullptr, false, [&](VirtualScanner& s) {
    CopyText(buffer, length, s.HostIp());
    return kOk;
  });
}

int32_t Simulator::GetHostName(int32_t id, char* buffer, int32_t length) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (buffer == nullptr || length <= 0) return kBadArgument;
  return OnScanner("scanGetHostName", id, -1, length, nullptr, false, [&](VirtualScanner& s) {
    CopyText(buffer, length, s.HostName());
    return kOk;
  });
}

int32_t Simulator::TestUnitReady(int32_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  return OnScanner("scanTestUnitReady", id, -1, 0, nullptr, true,
                   [&](VirtualScanner& s) { return s.TestUnitReady(); });
}

int32_t Simulator::ReserveUnit(int32_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  return OnScanner("scanReserveUnit", id, -1, 0, nullptr, true, [&](VirtualScanner& s) {
    const int32_t r = s.ReserveUnit();
    // Set after the attempt, so a refused reservation leaves the conflict as the last sense code.
    if (r != kOk) s.SetAsc(kAscReservationConflict);
    return r;
  });
}

int32_t Simulator::ReleaseUnit(int32_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Needs no opened scanner and reports success even when nothing was reserved.
  return OnScanner("scanReleaseUnit", id, -1, 0, nullptr, false, [&](VirtualScanner& s) {
    s.ReleaseUnit();
    return kOk;
  });
}

int32_t Simulator::Inquiry(int32_t id, uint8_t* buffer, int32_t length) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (buffer == nullptr || length <= 0) return kBadArgument;
  return OnScanner("scanInquiry", id, -1, length, nullptr, true,
                   [&](VirtualScanner& s) { return s.Inquiry(buffer, length); });
}

int32_t Simulator::InquiryPage(int32_t id, uint8_t* buffer, int32_t length, int32_t page) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (buffer == nullptr || length <= 0) return kBadArgument;
  // The page goes in as the buffer number, for the log and the fault plan; Read passes its data
  // type in the same way.
  return OnScanner("scanInquiryPage", id, page, length, nullptr, true,
                   [&](VirtualScanner& s) { return s.InquiryPage(buffer, length, page); });
}

int32_t Simulator::Read(int32_t id, uint8_t* buffer, int32_t length, int32_t dataType, int32_t qualifier,
                        int32_t* transferred) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (buffer == nullptr || length <= 0) return kBadArgument;
  return OnScanner("scanRead", id, dataType, length, nullptr, true, [&](VirtualScanner& s) {
    return s.Read(buffer, length, dataType, qualifier, transferred);
  });
}

int32_t Simulator::WriteBuffer(int32_t id, const uint8_t* data, int32_t mode, int32_t bufferId,
                               int32_t offset, int32_t length) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (data == nullptr || length <= 0) return kBadArgument;
  const int32_t result = OnScanner("scanWriteBuffer", id, bufferId, length, data, true, [&](VirtualScanner& s) {
    return s.WriteBuffer(data, mode, bufferId, offset, length);
  });
  // Runs after OnScanner so that it also covers chunks that never reached the scanner's
  // WriteBuffer, such as those stopped by a planned fault. OnScanner has saved by then, hence the
  // second save.
  if (bufferId == kPartBuffer && result != kOk && result != kShortRecord) {
    if (VirtualScanner* scanner = Find(id)) {
      scanner->PartChunkRefused();
      SaveIfChanged(*scanner);
    }
  }
  return result;
}

int32_t Simulator::ReadBuffer(int32_t id, uint8_t* buffer, int32_t mode, int32_t bufferId, int32_t offset,
                              int32_t length) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (buffer == nullptr || length <= 0) return kBadArgument;
  return OnScanner("scanReadBuffer", id, bufferId, length, nullptr, true, [&](VirtualScanner& s) {
    return s.ReadBuffer(buffer, mode, bufferId, offset, length);
  });
}

int32_t Simulator::SendDiagnostic(int32_t id, const uint8_t* parameters, int32_t length) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (parameters == nullptr || length <= 0) return kBadArgument;
  return OnScanner("scanSendDiagnostic", id, -1, length, parameters, true,
                   [&](VirtualScanner& s) { return s.SendDiagnostic(parameters, length); });
}

int32_t Simulator::ReceiveDiagnostic(int32_t id, uint8_t* buffer, int32_t length) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (buffer == nullptr || length <= 0) return kBadArgument;
  return OnScanner("scanReceiveDiagnostic", id, -1, length, nullptr, true, [&](VirtualScanner&) {
    std::memset(buffer, 0, static_cast<size_t>(length));  // every self test passed
    return kOk;
  });
}

// Goes through OnScanner, so a closed library, an absent scanner or an unopened one is reported
// before kNotSupported.
int32_t Simulator::Unsupported(const char* op, int32_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  return OnScanner(op, id, -1, 0, nullptr, true, [&](VirtualScanner& s) {
    s.SetAsc(kAscInvalidOpcode);
    return kNotSupported;
  });
}

bool Simulator::ReserveLib() {
  std::lock_guard<std::mutex> lock(mutex_);
  bool held = false;
  if (open_) {
    // Any planned fault denies the reservation, whatever its result, and the lock is then not
    // tried. The log shows 1 for held and 0 for not, instead of a result code.
    held = !libraryFaults_.Call("scanReserveLib", -1) && libraryLock_->TryLock();
  }
  Log("scanReserveLib", nullptr, -1, 0, held ? 1 : 0);
  return held;
}

bool Simulator::ReleaseLib() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Read before Unlock, which would lose the answer. The lock does not exist until a fleet has
  // been loaded, hence the null checks.
  const bool held = libraryLock_ && libraryLock_->held();
  if (libraryLock_) libraryLock_->Unlock();
  Log("scanReleaseLib", nullptr, -1, 0, held ? 1 : 0);
  return held;
}

int32_t Simulator::ApplyDataProcessing(int32_t mode) {
  std::lock_guard<std::mutex> lock(mutex_);
  const int32_t result = open_ ? kOk : kLibraryClosed;
  // The mode has no effect on the scanners; it is visible just in the log, in the place of the
  // buffer number.
  Log("scanApplyDataProcessing", nullptr, mode, 0, result);
  return result;
}

int32_t Simulator::ScannerNameToDisplay(int32_t id, char* buffer, int32_t length) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (buffer == nullptr || length <= 0) return kBadArgument;
  return OnScanner("scanGetScannerNameToDisplay", id, -1, length, nullptr, false, [&](VirtualScanner& s) {
    CopyText(buffer, length, s.config().inquiryProduct + " (" + s.name() + ")");
    return kOk;
  });
}

// Succeeds even with the library closed. The two texts are neither used nor logged.
int32_t Simulator::AccountInfo(const char* op, const char* application, const char* account) {
  std::lock_guard<std::mutex> lock(mutex_);
  (void)application;
  (void)account;
  Log(op, nullptr, -1, 0, kOk);
  return kOk;
}

void Simulator::SetClock(NowCallback callback, void* context) {
  std::lock_guard<std::mutex> lock(mutex_);
  clock_.Use(callback, context);
}

int32_t Simulator::UseFiles(const char* configPath, const char* statePath) {
  std::lock_guard<std::mutex> lock(mutex_);
  configOverride_ = configPath ? std::optional<std::string>(configPath) : std::nullopt;
  stateOverride_ = statePath ? std::optional<std::string>(statePath) : std::nullopt;
  // Connections and the library lock are given up before the rebuild, because LoadFleet replaces
  // libraryLock_ with one beside the new state file.
  if (open_) {
    for (auto& scanner : fleet_) scanner->Disconnect();
    if (libraryLock_) libraryLock_->Unlock();
  }
  return RebuildFleet();
}

int32_t Simulator::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  // A temporary StateFile on the current path does this even when no fleet is loaded. It must come
  // before the rebuild, which would otherwise restore the old records.
  StateFile(StatePath()).Clear();
  return RebuildFleet();
}

// Loads the fleet without opening the library, so scanner commands still answer kLibraryClosed
// afterwards.
int32_t Simulator::Load() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!LoadFleet(false)) return kBadConfig;
  AdvanceAll();  // an installation may have ended, a restart be over, since the file was saved
  return kOk;
}

int32_t Simulator::Plug(const std::string& name, bool plugged) {
  std::lock_guard<std::mutex> lock(mutex_);
  // With the library closed the fleet is loaded first, so that the change is made to the saved
  // state and not to an old copy in memory.
  if (!open_ && !LoadFleet(false)) return kBadConfig;
  for (auto& scanner : fleet_) {
    if (scanner->name() != name) continue;
    scanner->SetPlugged(plugged);
    SaveIfChanged(*scanner);
    return kOk;
  }
  return kNoDevice;
}

void Simulator::ClearLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  log_.Clear();
}

}  // namespace qelsim
