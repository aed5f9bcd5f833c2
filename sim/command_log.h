// A bounded log of the commands the simulator received, for tests and for `qel-sim show`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace qelsim {

struct LogEntry {
  uint64_t seq = 0;
  uint64_t timeMs = 0;
  std::string op;
  std::string scanner;   // name; empty for library operations
  int32_t buffer = -1;   // buffer identifier, page code or data type; -1 when none
  int32_t length = 0;
  int32_t result = 0;
  std::string data;      // hex of the bytes of a small write
};

// Keeps the newest kCapacity entries; memory does not grow with the amount of data sent.
class CommandLog {
 public:
  static constexpr size_t kCapacity = 4000;
  static constexpr int32_t kDataBytes = 64;  // writes up to this length keep their bytes

  void Add(LogEntry entry);
  void Clear();
  nlohmann::json ToJson() const;
  uint64_t total() const { return seq_; }

 private:
  std::deque<LogEntry> entries_;
  uint64_t seq_ = 0;
};

std::string Hex(const uint8_t* data, size_t size);

}  // namespace qelsim
