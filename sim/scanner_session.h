// What a scanner is doing, beside its firmware: download mode, the package it judged, the parts
// it has received, an installation or a restart under way. Saved in the state file as it changes,
// so that a new host process finds the scanner as the old one left it.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "sim/config.h"
#include "sim/package_description.h"
#include "sim/part_receiver.h"

namespace qelsim {

// A part received intact and waiting for the install command.
struct StagedPart {
  PartHeader header;
  bool flash = false;
  char hardware[2] = {0, 0};

  bool operator==(const StagedPart&) const = default;
};

// Times are milliseconds of the simulator clock of the process that saved them; the state file
// puts a ClockStamp beside them so that another process can move them onto its own clock.
struct ScannerSession {
  static constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

  uint8_t downloadState = 0;
  bool packageMode = false;  // download mode entered for a described package
  uint8_t error = 0;         // device error of the last judgement, until the next command
  uint8_t pendingError = 0;  // device error for the next status record only
  uint8_t readiness = 0;
  bool serialArmed = false;
  bool unplugged = false;  // its cable is out: not listed, every call fails
  // The power cut and cable knobs go off once for a scanner, not again in the next process.
  bool powerCutDone = false;
  bool cablePulledDone = false;

  // Package description and the parts it makes the scanner ask for.
  std::string lastDescription;
  std::optional<PackageDescription> package;
  uint8_t verdict = 0;
  bool wantsDate = false;
  std::vector<std::string> toRequest;
  std::set<std::string> received;
  std::set<std::string> missing;  // requests that got no data; not asked for again
  std::string currentRequest;
  bool awaitingPart = false;  // currentRequest was answered and no chunk has come since
  std::vector<StagedPart> staged;

  // Installation.
  bool installing = false;
  int64_t installStartMs = 0;
  std::vector<StagedPart> installingParts;
  std::optional<PackageDescription> installingPackage;
  uint8_t partIndex = 0;
  uint8_t partPercent = 0;
  uint8_t overallPercent = 0;

  // A restart: gone until backAtMs (kNever: for good).
  bool away = false;
  int64_t backAtMs = 0;
  bool backInDownloadMode = false;

  // The last date record.
  std::string dateHex;
  std::string dateText;
  std::string timeText;

  bool operator==(const ScannerSession&) const = default;
};

// Where a saving process's clock stood: its identity (one per process and simulator instance),
// its time and the wall clock at that moment.
struct ClockStamp {
  std::string clockId;
  int64_t simMs = 0;
  int64_t wallMs = 0;
};

// The session as it is saved: while installing, the progress follows from the start and the
// clock and is left out.
ScannerSession AsSaved(const ScannerSession& session);
// A scanner just powered on: normal operation, nothing received.
ScannerSession FreshSession(const ScannerConfig& config);
nlohmann::json SessionToJson(const ScannerSession& session);
// False when `value` is not a session this simulator wrote.
bool SessionFromJson(const nlohmann::json& value, ScannerSession& session);
nlohmann::json StampToJson(const ClockStamp& stamp);
bool StampFromJson(const nlohmann::json& value, ClockStamp& stamp);
// Moves the session's times by `shift` milliseconds (onto another clock).
void ShiftSessionTimes(ScannerSession& session, int64_t shift);

}  // namespace qelsim
