/*
 * Keeps numbered log entries in a bounded queue and turns them into JSON; Hex prepares bytes as
 * text for such entries.
 */
#include "sim/command_log.h"

#include <nlohmann/json.hpp>

namespace qelsim {

std::string Hex(const uint8_t* data, size_t size) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

// Numbering starts at 1 and goes on after Clear; the 4001st entry pushes out number 1.
void CommandLog::Add(LogEntry entry) {
  entry.seq = ++seq_;
  entries_.push_back(std::move(entry));
  if (entries_.size() > kCapacity) entries_.pop_front();
}

void CommandLog::Clear() { entries_.clear(); }

nlohmann::json CommandLog::ToJson() const {
  nlohmann::json list = nlohmann::json::array();
  for (const LogEntry& e : entries_) {
    nlohmann::json j = {{"seq", e.seq}, {"timeMs", e.timeMs}, {"op", e.op}, {"length", e.length},
                        {"result", e.result}};
    // Keys without content are left out; buffer 0 is a real identifier and stays.
    if (!e.scanner.empty()) j["scanner"] = e.scanner;
    if (e.buffer >= 0) j["buffer"] = e.buffer;
    if (!e.data.empty()) j["data"] = e.data;
    list.push_back(std::move(j));
  }
  return list;
}

}  // namespace qelsim
