/*
 * Keeps scanner records in one JSON file that several processes share. Load, Save and Clear each
 * take the write lock before touching the file, and ReadLocked, WriteLocked and MoveAside count on
 * it being held. Saving reads the file again and merges, so records of other scanners written
 * meanwhile survive. Content that cannot be used is renamed aside and read as empty.
 */
#include "sim/state_file.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "sim/file_lock.h"

namespace qelsim {

namespace {

using nlohmann::json;
// Written into the file and required when reading: after a change of this number, existing files
// are moved aside instead of read.
constexpr int kFormat = 1;

// write() may take fewer bytes than asked, so the loop goes on from `done`; a call interrupted by
// a signal is repeated.
bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string DefaultStatePath() {
  const char* explicitPath = std::getenv("QEL_SCAN_SIM_STATE");
  if (explicitPath != nullptr && explicitPath[0] != '\0') return explicitPath;
  std::string base;
  const char* xdg = std::getenv("XDG_STATE_HOME");
  // A relative path here is ignored, like an empty one.
  if (xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home != nullptr ? home : "/tmp") + "/.local/state";
  }
  return base + "/pellamar-sim/state.json";
}

// Takes the write lock although it reads, because ReadLocked may rename the file. The folder is
// created before Lock(), since the lock file lies in it.
std::map<std::string, ScannerRecord> StateFile::Load() {
  FileLock lock(path_ + ".write.lock");
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
  lock.Lock();
  return ReadLocked();
}

bool StateFile::Save(const std::map<std::string, ScannerRecord>& records) {
  FileLock lock(path_ + ".write.lock");
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
  lock.Lock();
  std::map<std::string, ScannerRecord> all = ReadLocked();
  // With A and B in the file and only B given, A stays as read and B is replaced.
  for (const auto& [name, record] : records) all[name] = record;
  return WriteLocked(all);
}

bool StateFile::Clear() {
  FileLock lock(path_ + ".write.lock");
  lock.Lock();
  std::error_code ec;
  // Removing a file that does not exist sets no error, so clearing twice succeeds.
  std::filesystem::remove(path_, ec);
  return !ec;
}

std::map<std::string, ScannerRecord> StateFile::ReadLocked() {
  std::map<std::string, ScannerRecord> records;
  std::ifstream in(path_, std::ios::binary);
  if (!in) return records;
  std::stringstream text;
  text << in.rdbuf();
  in.close();
  const json root = json::parse(text.str(), nullptr, false);
  if (root.is_discarded()) {
    MoveAside("it is not valid JSON");
    return {};
  }
  // The contains() tests come before the lookups: operator[] on a const json must not be given a
  // missing key.
  if (!root.is_object() || !root.contains("format") || root["format"] != kFormat ||
      !root.contains("scanners") || !root["scanners"].is_object()) {
    MoveAside("it is not a state file of this simulator");
    return {};
  }
  for (const auto& [name, value] : root["scanners"].items()) {
    ScannerRecord record;
    bool ok = StateFromJson(value, record.state);
    // A session's times can only be placed with the clock stamp saved beside them, so a session
    // without a valid one counts as damage. One damaged record discards the whole file's records.
    if (ok && value.contains("session")) {
      ScannerSession session;
      ok = SessionFromJson(value["session"], session) && value.contains("clock") &&
           StampFromJson(value["clock"], record.stamp);
      record.session = session;
    }
    if (!ok) {
      MoveAside("the record of \"" + name + "\" is damaged");
      return {};
    }
    records[name] = record;
  }
  return records;
}

bool StateFile::WriteLocked(const std::map<std::string, ScannerRecord>& records) {
  json root = {{"format", kFormat}, {"scanners", json::object()}};
  for (const auto& [name, record] : records) {
    json entry = StateToJson(record.state);
    if (record.session) {
      entry["session"] = SessionToJson(*record.session);
      entry["clock"] = StampToJson(record.stamp);
    }
    root["scanners"][name] = std::move(entry);
  }
  const std::string text = root.dump(2) + "\n";
  const std::string temporary = path_ + ".tmp." + std::to_string(::getpid());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // Synced before the rename, so that path_ does not come to name a file whose data never reached
  // the disk.
  bool ok = fd >= 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
  // close() stands first in the condition, so the descriptor is closed even after a failed write.
  if (fd >= 0) ok = (::close(fd) == 0) && ok;
  ok = ok && std::rename(temporary.c_str(), path_.c_str()) == 0;
  if (!ok) {
    std::fprintf(stderr, "qel-sim: cannot write the state file %s\n", path_.c_str());
    std::remove(temporary.c_str());
    return false;
  }
  // The rename itself becomes durable with the folder.
  const int dir = ::open(std::filesystem::path(path_).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

void StateFile::MoveAside(const std::string& reason) {
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string aside = path_ + ".corrupt-" + stamp;
  // A second file set aside within the same second gets "-2", the next one "-3".
  for (int n = 2; std::filesystem::exists(aside); ++n) {
    aside = path_ + ".corrupt-" + stamp + "-" + std::to_string(n);
  }
  if (std::rename(path_.c_str(), aside.c_str()) == 0) {
    std::fprintf(stderr, "qel-sim: the state file %s is unusable (%s); moved to %s, the fleet starts from its config\n",
                 path_.c_str(), reason.c_str(), aside.c_str());
  } else {
    std::fprintf(stderr, "qel-sim: the state file %s is unusable (%s) and cannot be moved aside; it is ignored\n",
                 path_.c_str(), reason.c_str());
  }
}

}  // namespace qelsim
