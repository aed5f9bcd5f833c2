// A scanner's presence, restarts and installation over time.
#include <algorithm>

#include "sim/cp1252.h"
#include "sim/sim_codes.h"
#include "sim/virtual_scanner.h"

namespace qelsim {

// Moves a scanner through plugging, restarts, download mode and installation. Nothing runs by
// itself: Restart and StartInstallation only note times, and Advance, given the current time,
// brings the scanner back or works out progress and calls CompleteInstallation. session_ holds the
// running exchange, most of which a plain restart clears, while state_ holds firmware and
// identity; savedState_ and savedSession_ are the copies that TakeChanged and Restore compare
// against. faults_ and unitLock_ are built from config_ and settings_, which must therefore be
// declared before them in the class.
VirtualScanner::VirtualScanner(ScannerConfig config, ScannerState state, int32_t id, Settings settings)
    : config_(std::move(config)),
      state_(std::move(state)),
      id_(id),
      settings_(std::move(settings)),
      faults_(config_.faults),
      unitLock_(std::make_unique<FileLock>(settings_.unitLockPath)) {
  now_ = settings_.fleetStartMs;
  session_ = FreshSession(config_);
  savedState_ = state_;
  savedSession_ = AsSaved(session_);
}

// Reports each change once: the saved copies are updated before it returns true, so a caller that
// ignores the result loses the change.
bool VirtualScanner::TakeChanged() {
  ScannerSession session = AsSaved(session_);
  if (state_ == savedState_ && session == savedSession_) return false;
  savedState_ = state_;
  savedSession_ = std::move(session);
  return true;
}

void VirtualScanner::Restore(const ScannerState& state, const ScannerSession& session) {
  // What this scanner saved last: it keeps what it is streaming.
  if (state == savedState_ && AsSaved(session) == savedSession_) return;
  // The saved copies are set as well, so that TakeChanged does not report restored data as a
  // change of its own.
  state_ = savedState_ = state;
  session_ = session;
  savedSession_ = AsSaved(session);
  // Half-received transfers belong to the replaced session, and their remaining chunks would not
  // fit the new one.
  description_.clear();
  describing_ = false;
  descriptionTooLong_ = false;
  receiver_.Reset();
  chunkRefused_ = false;
  dataNameNext_ = true;
  dataActive_ = false;
  if (!present()) Disconnect();
}

void VirtualScanner::CallArrives() {
  ++calls_;
  // 0 switches this off. The flag, which a restart does not clear, keeps the cable from being
  // pulled again at every later call.
  if (config_.pulledAtCall != 0 && calls_ >= config_.pulledAtCall && !session_.cablePulledDone) {
    session_.cablePulledDone = true;
    SetPlugged(false);
  }
}

void VirtualScanner::SetPlugged(bool plugged) {
  session_.unplugged = !plugged;
  // Plugging in again does not bring the open handles back; the count stays at 0 until a new open.
  if (!plugged) Disconnect();
}

int32_t VirtualScanner::Refuse(int32_t asc, uint8_t deviceError) {
  asc_ = asc;
  // Kept apart from session_.error: the next status record reports it once and then forgets it.
  // Without a device error, an earlier pending one stays.
  if (deviceError != 0) session_.pendingError = deviceError;
  return kRejected;
}

bool VirtualScanner::WarmingUp() const {
  if (config_.warmingUpSeconds < 0) return true;
  // Counted from the start of the fleet, not from the last restart. With 2.5 seconds the scanner
  // is ready from 2500 ms on; a negative setting never gets ready.
  return static_cast<double>(now_ - settings_.fleetStartMs) < config_.warmingUpSeconds * 1000.0;
}

bool VirtualScanner::Advance(uint64_t now) {
  // The scanner's clock never runs backwards, even if an older time is passed.
  now_ = std::max(now_, now);
  const auto at = static_cast<int64_t>(now_);
  bool changed = false;
  if (session_.away && at >= session_.backAtMs) {
    session_.away = false;
    // A switch into download mode that needs a restart takes effect only here, once the boot time
    // is over.
    session_.downloadState = session_.backInDownloadMode ? 1 : 0;
    if (config_.newIdOnReboot && settings_.nextId != nullptr) id_ = (*settings_.nextId)++;
    changed = true;
  }
  if (!session_.installing) return changed;
  const uint64_t perPart = static_cast<uint64_t>(config_.installSecondsPerPart * 1000.0);
  const uint64_t count = session_.installingParts.size();
  const uint64_t total = perPart * count;
  // The start may lie before this process's clock began (an installation another one started).
  uint64_t elapsed = static_cast<uint64_t>(std::max<int64_t>(0, at - session_.installStartMs));
  // Four parts of 2000 ms take 8000 ms, so a cut at 50 percent comes at 4000 ms. It is tested
  // before completion, so a cut at 100 still happens.
  if (config_.powerCutAt >= 0 && !session_.powerCutDone &&
      elapsed * 100 >= total * static_cast<uint64_t>(config_.powerCutAt)) {
    // ResetSession leaves this flag alone, so a second installation is not cut again.
    session_.powerCutDone = true;
    Restart(false);  // the power goes while the flash is written: incomplete firmware
    return true;
  }
  if (config_.installStallsAt >= 0) {
    // Time stands still at the stall point, and this branch never completes the installation.
    elapsed = std::min(elapsed, total * static_cast<uint64_t>(config_.installStallsAt) / 100);
  } else if (elapsed >= total) {
    CompleteInstallation();
    return true;
  }
  // Also keeps the divisions below from dividing by zero.
  if (perPart == 0 || count == 0) return changed;  // a stall at once
  // Three parts of 2000 ms after 5000 ms: index 2, 50 percent of that part, 83 percent overall.
  // The limit to count - 1 matters for a stall at 100 percent, where the division alone would give
  // 3.
  const uint64_t index = std::min<uint64_t>(elapsed / perPart, count - 1);
  session_.partIndex = static_cast<uint8_t>(index);
  session_.partPercent = static_cast<uint8_t>(std::min<uint64_t>(100, (elapsed - index * perPart) * 100 / perPart));
  session_.overallPercent = static_cast<uint8_t>(std::min<uint64_t>(100, elapsed * 100 / total));
  return true;
}

void VirtualScanner::Close() {
  if (openCount_ > 0) --openCount_;
  // Only the last close gives up the reservation.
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

// Leaves away, backAtMs and the flags for faults already played untouched: Restart sets the first
// two just before calling this, and clearing them would bring the scanner back at once.
void VirtualScanner::ResetSession() {
  session_.error = 0;
  session_.pendingError = 0;
  session_.serialArmed = false;
  session_.downloadState = 0;
  description_.clear();
  describing_ = false;
  descriptionTooLong_ = false;
  session_.package.reset();
  session_.verdict = 0;
  session_.wantsDate = false;
  session_.toRequest.clear();
  session_.received.clear();
  session_.missing.clear();
  session_.currentRequest.clear();
  session_.awaitingPart = false;
  session_.packageMode = false;
  receiver_.Reset();
  chunkRefused_ = false;
  session_.staged.clear();
  session_.installing = false;
  session_.installingParts.clear();
  session_.installingPackage.reset();
  session_.partIndex = session_.partPercent = session_.overallPercent = 0;
  dataNameNext_ = true;
  dataActive_ = false;
  // A configured unit attention (10) therefore returns after each plain restart, until
  // TestUnitReady clears it.
  session_.readiness = static_cast<uint8_t>(config_.readiness);
}

void VirtualScanner::Restart(bool intoDownloadMode) {
  ++restarts_;
  Disconnect();
  session_.away = true;
  session_.backInDownloadMode = intoDownloadMode;
  // The boot time is widened to 64 bits before it is multiplied; 30 seconds give now + 30000.
  session_.backAtMs = config_.neverReturns ? ScannerSession::kNever
                                           : static_cast<int64_t>(now_) + int64_t{config_.bootSeconds} * 1000;
  if (intoDownloadMode) return;  // the session (package, requests) survives a switch into download mode
  // Has to be looked at before ResetSession clears the flag.
  if (session_.installing) {
    // Switched off in the middle of writing its flash.
    state_.condition = "incomplete";
  }
  ResetSession();
}

void VirtualScanner::EnterDownloadMode() {
  session_.error = 0;
  receiver_.Reset();
  // Already there: a scanner that reinitialises must not restart a second time.
  if (session_.downloadState == 1) return;
  if (config_.reinitialises) {
    Restart(true);
  } else {
    session_.downloadState = 1;
  }
}

void VirtualScanner::StartInstallation() {
  session_.installingParts = std::move(session_.staged);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly.
  session_.staged.clear();
  // Copied, because a new description may replace session_.package while the installation runs.
  // For single part files it stays empty, and the build number changes only with a flash image.
  if (session_.packageMode) session_.installingPackage = session_.package;
  session_.installing = true;
  session_.installStartMs = static_cast<int64_t>(now_);
  session_.downloadState = 3;
  session_.partIndex = session_.partPercent = session_.overallPercent = 0;
  Advance(now_);  // nothing to install, or no time per part: done at once
}

void VirtualScanner::ApplyModel(const std::string& productId) {
  state_.productId = productId;
  // "KK-SUx-Vnn": the board and variant letters follow the model, as 8-bit characters.
  const std::string id = Utf8ToCp1252(productId);
  // "KK-SU5-C00" gives board letter '5' and variant 3 ('C' is 0x43). With any other shape the
  // product id is stored and both letters stay as they are.
  if (id.size() >= 8 && id[2] == '-' && id.compare(3, 2, "SU") == 0 && id[6] == '-' &&
      id[7] >= 'A' && id[7] <= 'Z') {
    state_.boardLetter = id[5];
    state_.variant = id[7] - 0x40;
  }
}

void VirtualScanner::CompleteInstallation() {
  // Taken first, since a flash image in the loop already overwrites the build id.
  const std::string oldBuildId = state_.buildId;
  bool firmwareChanged = false;
  for (const StagedPart& p : session_.installingParts) {
    auto it = std::find_if(state_.parts.begin(), state_.parts.end(),
                           [&](const InstalledPart& q) { return q.name == p.header.name; });
    // A part without a text of its own gets its name and build, such as "boot 120".
    InstalledPart part{p.header.name, p.header.build,
                       p.header.text.empty() ? p.header.name + " " + std::to_string(p.header.build) : p.header.text};
    // A known part is updated in place. A new one is added only up to 20, the number of slots in
    // the details record.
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
  // Runs after the loop, so the package's build, test flag and suffix win over those of a flash
  // image among its parts.
  if (session_.installingPackage) {
    const PackageDescription& pkg = *session_.installingPackage;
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
  session_.installing = false;
  session_.installingParts.clear();
  session_.installingPackage.reset();
  session_.downloadState = 1;  // waits in download mode for the reboot command
  session_.partIndex = 0;
  session_.partPercent = session_.overallPercent = 100;
}

}  // namespace qelsim
