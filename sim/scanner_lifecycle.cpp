// A scanner's presence, restarts and installation over time.
#include <algorithm>
#include <limits>

#include "sim/cp1252.h"
#include "sim/sim_codes.h"
#include "sim/virtual_scanner.h"

namespace qelsim {

VirtualScanner::VirtualScanner(ScannerConfig config, ScannerState state, int32_t id, Settings settings)
    : config_(std::move(config)),
      state_(std::move(state)),
      id_(id),
      settings_(std::move(settings)),
      faults_(config_.faults),
      unitLock_(std::make_unique<FileLock>(settings_.unitLockPath)),
      readiness_(static_cast<uint8_t>(config_.readiness)) {
  now_ = settings_.fleetStartMs;
}

bool VirtualScanner::TakeDirty() {
  const bool was = dirty_;
  dirty_ = false;
  return was;
}

int32_t VirtualScanner::Refuse(int32_t asc, uint8_t deviceError) {
  asc_ = asc;
  if (deviceError != 0) oneShotError_ = deviceError;
  return kRejected;
}

bool VirtualScanner::WarmingUp() const {
  if (config_.warmingUpSeconds < 0) return true;
  return static_cast<double>(now_ - settings_.fleetStartMs) < config_.warmingUpSeconds * 1000.0;
}

void VirtualScanner::Advance(uint64_t now) {
  now_ = std::max(now_, now);
  if (away_ && now_ >= backAt_) {
    away_ = false;
    downloadState_ = backInDownloadMode_ ? 1 : 0;
    if (config_.newIdOnReboot && settings_.nextId != nullptr) id_ = (*settings_.nextId)++;
  }
  if (!installing_) return;
  const uint64_t perPart = static_cast<uint64_t>(config_.installSecondsPerPart * 1000.0);
  const uint64_t count = installingParts_.size();
  const uint64_t total = perPart * count;
  uint64_t elapsed = now_ - installStart_;
  if (config_.installStallsAt >= 0) {
    elapsed = std::min(elapsed, total * static_cast<uint64_t>(config_.installStallsAt) / 100);
  } else if (elapsed >= total) {
    CompleteInstallation();
    return;
  }
  if (perPart == 0 || count == 0) return;  // a stall at once
  const uint64_t index = std::min<uint64_t>(elapsed / perPart, count - 1);
  partIndex_ = static_cast<uint8_t>(index);
  partPercent_ = static_cast<uint8_t>(std::min<uint64_t>(100, (elapsed - index * perPart) * 100 / perPart));
  overallPercent_ = static_cast<uint8_t>(std::min<uint64_t>(100, elapsed * 100 / total));
}

void VirtualScanner::Close() {
  if (openCount_ > 0) --openCount_;
  if (openCount_ == 0) unitLock_->Unlock();
}

int32_t VirtualScanner::ReserveUnit() {
  if (config_.reservedElsewhere) return kReserved;
  return unitLock_->TryLock() ? kOk : kReserved;
}

void VirtualScanner::ReleaseUnit() { unitLock_->Unlock(); }

void VirtualScanner::Disconnect() {
  openCount_ = 0;
  unitLock_->Unlock();
}

void VirtualScanner::ResetSession() {
  error_ = 0;
  oneShotError_ = 0;
  serialArmed_ = false;
  downloadState_ = 0;
  description_.clear();
  describing_ = false;
  descriptionTooLong_ = false;
  package_.reset();
  verdict_ = 0;
  wantsDate_ = false;
  toRequest_.clear();
  receivedNames_.clear();
  missingNames_.clear();
  currentRequest_.clear();
  awaitingPart_ = false;
  packageMode_ = false;
  receiver_.Reset();
  chunkRefused_ = false;
  staged_.clear();
  installing_ = false;
  installingParts_.clear();
  installingPackage_.reset();
  partIndex_ = partPercent_ = overallPercent_ = 0;
  dataNameNext_ = true;
  dataActive_ = false;
  readiness_ = static_cast<uint8_t>(config_.readiness);
}

void VirtualScanner::Restart(bool intoDownloadMode) {
  ++restarts_;
  Disconnect();
  away_ = true;
  backInDownloadMode_ = intoDownloadMode;
  backAt_ = config_.neverReturns ? std::numeric_limits<uint64_t>::max()
                                 : now_ + static_cast<uint64_t>(config_.bootSeconds) * 1000;
  if (intoDownloadMode) return;  // the session (package, requests) survives a switch into download mode
  if (installing_) {
    // Switched off in the middle of writing its flash.
    state_.condition = "incomplete";
    dirty_ = true;
  }
  ResetSession();
}

void VirtualScanner::EnterDownloadMode() {
  error_ = 0;
  receiver_.Reset();
  if (downloadState_ == 1) return;
  if (config_.reinitialises) {
    Restart(true);
  } else {
    downloadState_ = 1;
  }
}

void VirtualScanner::StartInstallation() {
  installingParts_ = std::move(staged_);
  staged_.clear();
  if (packageMode_) installingPackage_ = package_;
  installing_ = true;
  installStart_ = now_;
  downloadState_ = 3;
  partIndex_ = partPercent_ = overallPercent_ = 0;
  Advance(now_);  // nothing to install, or no time per part: done at once
}

void VirtualScanner::ApplyModel(const std::string& productId) {
  state_.productId = productId;
  // "KK-SUx-Vnn": the board and variant letters follow the model, as 8-bit characters.
  const std::string id = Utf8ToCp1252(productId);
  if (id.size() >= 8 && id[2] == '-' && id.compare(3, 2, "SU") == 0 && id[6] == '-' &&
      id[7] >= 'A' && id[7] <= 'Z') {
    state_.boardLetter = id[5];
    state_.variant = id[7] - 0x40;
  }
}

void VirtualScanner::CompleteInstallation() {
  const std::string oldBuildId = state_.buildId;
  bool firmwareChanged = false;
  for (const StagedPart& p : installingParts_) {
    auto it = std::find_if(state_.parts.begin(), state_.parts.end(),
                           [&](const InstalledPart& q) { return q.name == p.header.name; });
    InstalledPart part{p.header.name, p.header.build,
                       p.header.text.empty() ? p.header.name + " " + std::to_string(p.header.build) : p.header.text};
    if (it != state_.parts.end()) {
      *it = part;
    } else if (state_.parts.size() < 20) {
      state_.parts.push_back(part);
    }
    if (p.flash) {
      // A flash image is a whole firmware for the hardware type it names; it wipes the identity.
      state_.boardLetter = p.hardware[0];
      state_.variant = static_cast<unsigned char>(p.hardware[1]) >= 0x40 ? p.hardware[1] - 0x40 : 0;
      // The letters are 8-bit characters of the image; the state keeps the model as UTF-8.
      std::string id = Utf8ToCp1252(state_.productId);
      if (id.size() >= 8 && id[6] == '-') {
        id[5] = p.hardware[0];
        id[7] = p.hardware[1];
        state_.productId = Cp1252ToUtf8(id);
      }
      state_.mac = {};
      state_.serialNumber.clear();
      state_.build = p.header.build;
      state_.test = false;
      state_.suffix.clear();
      state_.buildId = std::to_string(p.header.build);
      state_.condition = "complete";
      firmwareChanged = true;
    }
  }
  if (installingPackage_) {
    const PackageDescription& pkg = *installingPackage_;
    state_.build = pkg.build;
    state_.test = pkg.test;
    state_.suffix = pkg.suffix;
    state_.buildId = pkg.BuildId();
    state_.condition = "complete";
    if (pkg.factoryReset) {
      state_.parameterBlocksErased = true;
      state_.profilesErased = true;
    }
    firmwareChanged = true;
  }
  if (firmwareChanged) state_.previousBuildId = oldBuildId;
  dirty_ = true;
  installing_ = false;
  installingParts_.clear();
  installingPackage_.reset();
  downloadState_ = 1;  // waits in download mode for the reboot command
  partIndex_ = 0;
  partPercent_ = overallPercent_ = 100;
}

}  // namespace qelsim
