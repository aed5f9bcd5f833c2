// The service jobs of the window menu, in one table: what the menu shows, what the job runs and
// says, and how the update history names it. The window menu, the download job and the history
// read it; a new service job is a row here and a run function of its own.
#pragma once

#include <cstdint>
#include <span>

#include "engine/download_engine.h"
#include "engine/job_outcome.h"

namespace pellamar {

// Download thread, with the selected scanner open under scannerId. 1 = written (the scanner
// must restart); 0 = nothing to write; -1 = failed with messageText set; -2 = the user declined
// or cancelled its dialog. *changes gets what the scanner accepted, also on a failure.
using ServiceJobFunction = int (*)(DownloadEngine& engine, int32_t scannerId, JobChanges* changes);

// When the window menu offers a job.
enum class ServiceJobOffer : uint8_t {
  kProductIdEnabled,      // the product identity commands are enabled
  kAnyServiceEnabled,     // those, or the firmware part commands
};

struct ServiceJob {
  JobKind kind;
  const char* commandName;  // the menu item's object name, "modelSettings"
  const char* menuText;     // "&Change Model Settings"
  ServiceJobOffer offeredWhen;
  const char* selectedText;  // the message when the job starts
  const char* historyName;   // "model settings"
  ServiceJobFunction run;
  // A write takes effect only once the scanner has restarted: the job restarts it.
  bool restartsAfterWrite;
  // Shown in an information box after a write (before the restart, when there is one).
  const char* writtenText;
};

// The rows in menu order.
std::span<const ServiceJob> ServiceJobs();
// The row of a service kind; null for any other kind.
const ServiceJob* FindServiceJob(JobKind kind);

}  // namespace pellamar
