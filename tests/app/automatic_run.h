// One generated command line run in-process as the program runs it: ReadProgramStart on the
// arguments, then (unless that ended the run in the terminal) the automatic mode on test services
// (virtual clock, in-memory profile, scripted prompts, the simulator behind a fault-injecting
// library, the terminal report into strings), run until it ends.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "download/update_records.h"
#include "engine/job_outcome.h"
#include "platform/update_history.h"

#include "app/automatic_run_model.h"
#include "app/command_line_case.h"
#include "platform/memory_profile.h"
#include "platform/virtual_clock.h"
#include "support/faulty_scan_library.h"
#include "support/scripted_prompts.h"
#include "support/sim_fixture.h"

namespace pellamar::test {

struct ObservedRun {
  bool windowsRan = false;  // ReadProgramStart left the run to the windows
  bool ended = false;       // the run ended by itself within the real-time guard
  int exitCode = -1;
  uint64_t virtualMs = 0;   // virtual time the run took
  double realSeconds = 0;
  std::string out;
  std::string err;
  std::vector<std::string> boxes;
  bool libraryOpened = false;       // the program called scanOpenLib
  bool workerRunningAtEnd = false;  // a worker still ran when the run had ended
  nlohmann::json before;            // the simulator's picture when the run started
  nlohmann::json atEnd;             // the simulator's picture when the run had ended
  nlohmann::json afterClose;        // and once the run had closed the library
  std::optional<JobOutcome> outcome;       // what the job reported, when one ran
  std::vector<UpdateRecord> records;       // the update history, newest first
};

// Builds the fleet, the package and the part files of one case; Run runs it once.
class AutomaticRun {
 public:
  explicit AutomaticRun(const CommandLineCase& c);
  ~AutomaticRun();
  AutomaticRun(const AutomaticRun&) = delete;
  AutomaticRun& operator=(const AutomaticRun&) = delete;

  // The arguments with the run's folders and keys in place.
  const std::vector<std::string>& Arguments() const { return arguments_; }
  const RunFolders& folders() const { return folders_; }
  // What lies at a path (relative ones from the run's current folder).
  PartFileFacts Facts(const std::string& path) const;
  // realGuardMs: the real time after which a run that has not ended is interrupted (the longest
  // runs take about a second, under the sanitizers too).
  ObservedRun Run(int realGuardMs = 20000);

 private:
  CommandLineCase case_;
  VirtualClock clock_;
  std::unique_ptr<SimFixture> sim_;
  std::unique_ptr<FaultyScanLibrary> lib_;
  MemoryProfile profile_;
  MemoryUpdateHistory history_;
  ScriptedPrompts prompts_;
  RunFolders folders_;
  std::string programFolder_;
  std::vector<std::string> arguments_;
};

}  // namespace pellamar::test
