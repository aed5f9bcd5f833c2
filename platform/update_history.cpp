/*
 * Stores history lines in a file or in memory behind one interface, and works out a default path
 * for the file. FileUpdateHistory opens the file anew in each call and keeps no descriptor; its
 * mutex orders the threads that share the object, while O_APPEND and the single write deal with
 * other programs. MemoryUpdateHistory keeps a vector instead and can be told to fail.
 */
#include "platform/update_history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

namespace pellamar {
namespace {

std::string SystemError(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// A folder named by an environment variable, when it is absolute.
std::string AbsoluteFolder(const char* variable) {
  const char* value = std::getenv(variable);
  // An empty value fails this test too, because its first character is the terminating zero.
  if (value == nullptr || value[0] != '/') return {};
  return value;
}

}  // namespace

FileUpdateHistory::FileUpdateHistory(std::string path) : path_(std::move(path)) {}

bool FileUpdateHistory::Append(const std::string& line, std::string* error) {
  // An embedded line break would make ReadLines return one entry as two.
  if (line.find('\n') != std::string::npos) {
    *error = "a history line holds a line break";
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
  // A bare file name has no parent folder to create.
  if (!folder.empty()) {
    std::filesystem::create_directories(folder, ec);
    if (ec) {
      *error = "cannot create " + folder.string() + ": " + ec.message();
      return false;
    }
  }
  // Read access is needed for the pread of the last byte below. Mode 0600 matters only when this
  // call creates the file.
  const int fd = ::open(path_.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = SystemError("cannot open", path_);
    return false;
  }
  // A line cut short by a crash gets its line end first, so that the new line stands on its own.
  std::string text;
  struct stat info {};
  // Stays a line end when the file is empty or its last byte cannot be read, so no extra break is
  // written then.
  char last = '\n';
  if (::fstat(fd, &info) == 0 && info.st_size > 0 && ::pread(fd, &last, 1, info.st_size - 1) == 1 &&
      last != '\n') {
    text.push_back('\n');
  }
  text.append(line);
  text.push_back('\n');
  // One write keeps the line whole against other writers; a short one is an error, not retried,
  // since a second write could be interleaved with another program's line.
  const ssize_t written = ::write(fd, text.data(), text.size());
  bool ok = written == static_cast<ssize_t>(text.size());
  if (!ok) *error = written < 0 ? SystemError("cannot write", path_) : "short write to " + path_;
  // The written bytes may so far be only in the system's cache, so Append reports success only
  // after the sync.
  if (ok && ::fsync(fd) != 0) {
    *error = SystemError("cannot sync", path_);
    ok = false;
  }
  ::close(fd);
  return ok;
}

bool FileUpdateHistory::ReadLines(std::vector<std::string>* lines, std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  lines->clear();
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    if (errno == ENOENT) return true;
    *error = SystemError("cannot read", path_);
    return false;
  }
  // getline also yields a last piece without a line end, which is how a line cut short reaches the
  // caller.
  std::string line;
  while (std::getline(in, line)) lines->push_back(line);
  if (in.bad()) {
    *error = "cannot read " + path_;
    return false;
  }
  return true;
}

bool MemoryUpdateHistory::Append(const std::string& line, std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Refused before lines_ changes, so a failed append leaves no trace.
  if (fail_) {
    *error = "no space left on device";
    return false;
  }
  lines_.push_back(line);
  return true;
}

bool MemoryUpdateHistory::ReadLines(std::vector<std::string>* lines, std::string*) {
  std::lock_guard<std::mutex> lock(mutex_);
  *lines = lines_;
  return true;
}

void MemoryUpdateHistory::FailAppends(bool fail) {
  std::lock_guard<std::mutex> lock(mutex_);
  fail_ = fail;
}

std::string DefaultHistoryPath() {
  std::string folder = AbsoluteFolder("XDG_STATE_HOME");
  if (folder.empty()) {
    const std::string home = AbsoluteFolder("HOME");
    if (home.empty()) return {};
    // With HOME "/home/user" the result is "/home/user/.local/state/pellamar/history.jsonl".
    folder = home + "/.local/state";
  }
  return folder + "/pellamar/history.jsonl";
}

}  // namespace pellamar
