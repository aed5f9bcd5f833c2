/*
 * Holds the fixed texts for a job's ending and step, and the exit code an ending gives. The ending
 * names work in both directions from one table: JobEndingName gives the text written to the
 * history, and JobEndingNamed finds the ending again when the history is read.
 */
#include "engine/job_outcome.h"

#include <array>
#include <utility>

namespace pellamar {

namespace {

// Renaming an ending makes the ends already stored under the old name unreadable, so their jobs
// would show as interrupted. The array size must equal the number of rows, since a spare element
// would hold a null name.
constexpr std::array<std::pair<JobEnding, const char*>, 7> kEndingNames = {{
    {JobEnding::kCompleted, "completed"},
    {JobEnding::kIncomplete, "incomplete"},
    {JobEnding::kNothingToDo, "nothing to do"},
    {JobEnding::kDeclined, "declined"},
    {JobEnding::kCancelled, "cancelled"},
    {JobEnding::kCancelledAfterChange, "cancelled after change"},
    {JobEnding::kFailed, "failed"},
}};

}  // namespace

// Flags are set here but not cleared, so the changes of several steps add up.
void JobChanges::Add(const JobChanges& other) {
  firmware = firmware || other.firmware;
  settings = settings || other.settings;
  identity = identity || other.identity;
  erased = erased || other.erased;
  dataFiles = dataFiles || other.dataFiles;
}

const char* JobEndingName(JobEnding ending) {
  for (const auto& [value, name] : kEndingNames) {
    if (value == ending) return name;
  }
  return "failed";
}

std::optional<JobEnding> JobEndingNamed(const std::string& name) {
  for (const auto& [value, text] : kEndingNames) {
    if (name == text) return value;
  }
  return std::nullopt;
}

const char* JobStepName(JobStep step) {
  switch (step) {
    case JobStep::kNone: return "";
    case JobStep::kOpen: return "open";
    case JobStep::kFiles: return "files";
    case JobStep::kModelSettings: return "model settings";
    case JobStep::kServiceJob: return "service job";
    case JobStep::kFlashImageCheck: return "flash image check";
    case JobStep::kDescription: return "package description";
    case JobStep::kVersionCheck: return "version check";
    case JobStep::kDownloadMode: return "download mode";
    case JobStep::kTransfer: return "transfer";
    case JobStep::kInstallation: return "installation";
    case JobStep::kRestart: return "restart";
    case JobStep::kIdentityRestore: return "identity restore";
  }
  return "";
}

int ExitCodeOf(const JobOutcome& outcome) {
  // Declined, cancelled, incomplete and failed jobs all give 1; having nothing to do counts as
  // success.
  switch (outcome.ending) {
    case JobEnding::kCompleted:
    case JobEnding::kNothingToDo:
      return 0;
    default:
      return 1;
  }
}

}  // namespace pellamar
