// The state file: one record per scanner name, kept between runs and shared by processes.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "sim/scanner_session.h"
#include "sim/scanner_state.h"

namespace qelsim {

// One scanner's record: firmware, and what it was doing when last saved (none in a record
// written before sessions were kept: the scanner is then freshly powered on).
struct ScannerRecord {
  ScannerState state;
  std::optional<ScannerSession> session;
  ClockStamp stamp;
};

// Each call takes the file's write lock (a lock file beside it) for its duration, so two
// processes never interleave a read-merge-write. Not thread-safe otherwise.
class StateFile {
 public:
  explicit StateFile(std::string path) : path_(std::move(path)) {}

  // The records in the file; none when it does not exist. A file that does not parse, or holds a
  // record this simulator did not write, is renamed aside (reported on standard error, never
  // overwritten) and counts as empty.
  std::map<std::string, ScannerRecord> Load();
  // Writes the given records over theirs, keeping the others. Atomic: temporary file in the same
  // folder, flush and sync, rename. False (reported on standard error) when it cannot be written.
  bool Save(const std::map<std::string, ScannerRecord>& records);
  // Removes every record (the fleet then starts from its config).
  bool Clear();

  const std::string& path() const { return path_; }

 private:
  std::map<std::string, ScannerRecord> ReadLocked();
  bool WriteLocked(const std::map<std::string, ScannerRecord>& records);
  void MoveAside(const std::string& reason);

  std::string path_;
};

// The state file path from QEL_SCAN_SIM_STATE, else $XDG_STATE_HOME (or ~/.local/state) +
// "/pellamar-sim/state.json".
std::string DefaultStatePath();

}  // namespace qelsim
