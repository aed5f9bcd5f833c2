// What a job says it did to a scanner, against the simulator's own account of that scanner: the
// truth invariant of the sequence and automatic-run properties.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "download/update_records.h"
#include "engine/job_outcome.h"

namespace pellamar {

// A scanner's Describe() entry reduced to what it keeps across a restart: its firmware, identity,
// settings, erased blocks and the data files it received.
nlohmann::json KeptState(const nlohmann::json& scanner);

// Writes to the named scanner that it accepted and that change what it keeps (model record, MAC
// address, vendor, serial number, erase, installation, data files), counted in the command log of
// a Describe() picture; -1 when the log overflowed and cannot tell.
long AcceptedStateWrites(const nlohmann::json& picture, const std::string& scanner);
// The same for the chunks of part files the scanner accepted.
long AcceptedPartChunks(const nlohmann::json& picture, const std::string& scanner);

// What a job said of its scanner; for several jobs on one scanner (a repeat pass), the last one's
// ending and build after, and whether any of them changed it.
struct JobAccount {
  JobKind kind = JobKind::kPackage;
  JobEnding ending = JobEnding::kFailed;
  bool changed = false;
  std::optional<std::string> buildAfter;

  static JobAccount Of(const JobOutcome& outcome);
};

// Empty when the account agrees with the named scanner in the pictures before and after the job
// (whose command log holds the job's calls) and with the writes it accepted; otherwise the first
// disagreement, readable. packageBuild: the build a completed package job must leave.
//  - the scanner's kept state changed exactly when the outcome says "changed" (a write that put
//    back the value already there changes nothing the simulator can show, but was a write);
//  - a completed update installed something (part files: sent at least one), and a cancel
//    before any change changed nothing;
//  - a completed update leaves the scanner running in normal operation (a package's build with
//    complete firmware; a flash image's build);
//  - a build after the job, when told, is the scanner's.
std::string JobTruthViolation(const JobAccount& account, const std::string& scanner,
                              const nlohmann::json& before, const nlohmann::json& after,
                              int packageBuild);

// Empty when the update history's record of the job tells what the outcome tells: how it ended,
// whether it changed the scanner, and the build after it.
std::string RecordTruthViolation(const JobOutcome& outcome, const UpdateRecord& record);

}  // namespace pellamar
