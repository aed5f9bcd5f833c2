// The update history's records of one job: a start line before the job touches the scanner and
// an end line when it is over, joined by the job's id. A start without its end is an update that
// was interrupted.
#pragma once

#include <optional>
#include <string>

#include "engine/download_engine.h"
#include "engine/job_outcome.h"

namespace pellamar {

// Download thread; one object per job. Does nothing when the engine has no history.
class JobHistory {
 public:
  explicit JobHistory(DownloadEngine& engine) : engine_(engine) {}

  // Records the job the engine is about to run on its selected scanner. A history that cannot be
  // written is said in the message area; the job goes on.
  void Started();
  // Records the end as the outcome tells it: how it ended, whether it changed the scanner, its
  // text, the step a job that did not complete stopped at, and the scanner's build after the
  // job when known.
  void Ended(const JobOutcome& outcome);

 private:
  void Append(const std::string& line);

  DownloadEngine& engine_;
  std::string id_;
};

// The job kind as the history names it: "package", "part files", "flash image", "data files", or
// the service job's name ("model settings", "product identity", "erase parameter blocks").
std::string JobKindName(JobKind kind);

}  // namespace pellamar
