// The state file: one record per scanner name, kept between runs and shared by processes.
#pragma once

#include <map>
#include <string>

#include "sim/scanner_state.h"

namespace qelsim {

// Each call takes the file's write lock (a lock file beside it) for its duration, so two
// processes never interleave a read-merge-write. Not thread-safe otherwise.
class StateFile {
 public:
  explicit StateFile(std::string path) : path_(std::move(path)) {}

  // The records in the file; none when it does not exist. A file that does not parse, or holds a
  // record this simulator did not write, is renamed aside (reported on standard error, never
  // overwritten) and counts as empty.
  std::map<std::string, ScannerState> Load();
  // Writes the given records over theirs, keeping the others. Atomic: temporary file in the same
  // folder, flush and sync, rename. False (reported on standard error) when it cannot be written.
  bool Save(const std::map<std::string, ScannerState>& records);
  // Removes every record (the fleet then starts from its config).
  bool Clear();

  const std::string& path() const { return path_; }

 private:
  std::map<std::string, ScannerState> ReadLocked();
  bool WriteLocked(const std::map<std::string, ScannerState>& records);
  void MoveAside(const std::string& reason);

  std::string path_;
};

// The state file path from QEL_SCAN_SIM_STATE, else $XDG_STATE_HOME (or ~/.local/state) +
// "/pellamar-sim/state.json".
std::string DefaultStatePath();

}  // namespace qelsim
