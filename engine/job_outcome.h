// What one download job did to its scanner: the one account of a job that every face reads (the
// windows' end texts, the wizard's result, the update history, the terminal and the exit code).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/job_kind.h"

namespace pellamar {

// How the job ended.
enum class JobEnding : uint8_t {
  kCompleted,             // did what it was for (an update: restarted in normal operation)
  kIncomplete,            // firmware installed and restarted, but the scanner still lacks part
                          // of the package
  kNothingToDo,           // the scanner needed nothing (it runs that build already, or a newer
                          // one), or a service job had nothing to write
  kDeclined,              // the user said No, or cancelled a dialog, before anything was sent
  kCancelled,             // cancelled before anything was changed
  kCancelledAfterChange,  // cancelled once the scanner was changed (an update installed, its
                          // restart not awaited)
  kFailed,                // failed at step, for the reason in text
};

// Where a job that did not complete stopped.
enum class JobStep : uint8_t {
  kNone,
  kOpen,              // opening, reserving and checking the scanner
  kFiles,             // the files the job is to send
  kModelSettings,     // the model settings step
  kServiceJob,        // the service job's own step
  kFlashImageCheck,   // the flash image's hardware type
  kDescription,       // sending the package description and the date record
  kVersionCheck,      // the scanner's verdict on the package
  kDownloadMode,      // switching the scanner to download mode
  kTransfer,          // sending the files
  kInstallation,      // installing the parts
  kRestart,           // the restart after the change, and the scanner's state after it
  kIdentityRestore,   // writing back MAC address and serial number after a flash image
};

// What the job changed on the scanner: each is set when the scanner accepted the write.
struct JobChanges {
  bool firmware = false;   // installation started (parts, a flash image)
  bool settings = false;   // model settings or MAC address written
  bool identity = false;   // vendor identification or serial number written, MAC address restored
  bool erased = false;     // parameter blocks and profiles erased
  bool dataFiles = false;  // data files written

  bool Any() const { return firmware || settings || identity || erased || dataFiles; }
  void Add(const JobChanges& other);
};

// The scanner as it was when the job started. Texts it does not report are empty.
struct JobScanner {
  std::string name;
  int32_t connection = 0;
  std::string serialNumber;
  std::string macAddress;
  std::string ipAddress;
  std::string hostName;
};

struct JobOutcome {
  JobKind kind = JobKind::kPackage;
  JobScanner scanner;
  std::string buildBefore;
  // Read from the scanner after its restart (or the build before, for a job that never switched
  // it to download mode); empty when unknown.
  std::optional<std::string> buildAfter;
  JobChanges changes;
  // A flash image job wrote these back after the image.
  bool macAddressRestored = false;
  bool serialNumberRestored = false;
  JobEnding ending = JobEnding::kFailed;
  // Where a job that failed, was declined or was cancelled stopped; kNone otherwise.
  JobStep step = JobStep::kNone;
  // The reason of a failure; otherwise the text the job ended with (may be empty).
  std::string text;
  // The scanners must be searched again: the job restarted or changed the scanner.
  bool searchAgain = false;

  bool changed() const { return changes.Any(); }
};

// The update history's name of an ending: "completed", "incomplete", "nothing to do",
// "declined", "cancelled", "cancelled after change", "failed".
const char* JobEndingName(JobEnding ending);
// The ending of a history name; empty for a name that is none of them.
std::optional<JobEnding> JobEndingNamed(const std::string& name);
// "open", "transfer", ...; empty for kNone.
const char* JobStepName(JobStep step);

// The automatic mode's exit code of a job: 0 when the scanner ends up as the job meant it to
// (completed, or nothing to do), 1 otherwise.
int ExitCodeOf(const JobOutcome& outcome);

}  // namespace pellamar
