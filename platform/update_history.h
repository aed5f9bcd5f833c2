// The update history: one JSON object a line in an append-only file, so that a program killed
// while it writes loses at most the line it was writing and never damages the earlier ones.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace pellamar {

// Where the history goes and comes from. Thread-safe: a worker appends while the user-interface
// thread may read.
class UpdateHistory {
 public:
  virtual ~UpdateHistory() = default;
  // Appends one line (a JSON object without line breaks) and flushes it to the file system.
  // False, with *error set, when it could not be written whole.
  virtual bool Append(const std::string& line, std::string* error) = 0;
  // Every line in order, oldest first, as written (a line cut short by a crash included: the
  // reader skips what does not parse). False, with *error set, when the history exists but cannot
  // be read; an absent history is empty.
  virtual bool ReadLines(std::vector<std::string>* lines, std::string* error) = 0;
};

// The history file at path (created with its folder at the first Append, readable by the user
// only). Each Append opens the file with O_APPEND and writes the line and its newline with one
// write, then syncs it; after a line cut short it starts a new line first.
class FileUpdateHistory final : public UpdateHistory {
 public:
  explicit FileUpdateHistory(std::string path);
  bool Append(const std::string& line, std::string* error) override;
  bool ReadLines(std::vector<std::string>* lines, std::string* error) override;
  const std::string& path() const { return path_; }

 private:
  const std::string path_;
  std::mutex mutex_;
};

// The history in memory, for tests.
class MemoryUpdateHistory final : public UpdateHistory {
 public:
  bool Append(const std::string& line, std::string* error) override;
  bool ReadLines(std::vector<std::string>* lines, std::string* error) override;
  // The next appends fail (a full disk).
  void FailAppends(bool fail);

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;  // guarded by mutex_
  bool fail_ = false;               // guarded by mutex_
};

// $XDG_STATE_HOME/pellamar/history.jsonl; without XDG_STATE_HOME (or with a relative one, which
// the base directory rules say to ignore) $HOME/.local/state/pellamar/history.jsonl. Empty when
// neither gives an absolute folder.
std::string DefaultHistoryPath();

}  // namespace pellamar
