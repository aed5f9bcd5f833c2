/*
 * Builds a scanner's first lasting state from its config and converts that state to JSON and back.
 * StateToJson writes the MAC through MacText with a dash, and StateFromJson relies on that fixed
 * layout to find the six bytes. The reader checks types before it converts and answers false at
 * the first mismatch. It writes into the caller's state as it goes, so after false that state may
 * be partly filled and should be dropped.
 */
#include "sim/scanner_state.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "sim/cp1252.h"

namespace qelsim {

using nlohmann::json;

// Fields not set here, such as the erase flags and the data file list, keep their member defaults.
ScannerState InitialState(const ScannerConfig& c) {
  ScannerState s;
  s.build = c.firmware.build;
  s.test = c.firmware.test;
  s.suffix = c.firmware.suffix;
  // Without an explicit build id the build number serves as its text, so build 1234 gives "1234".
  // The vendor below falls back in the same way to the inquiry vendor.
  s.buildId = c.firmware.buildId.empty() ? std::to_string(c.firmware.build) : c.firmware.buildId;
  s.previousBuildId = c.previousBuild;
  s.condition = c.firmware.condition;
  for (const PartConfig& p : c.parts) s.parts.push_back({p.name, p.build, p.text});
  s.productId = c.productId;
  s.mac = c.mac;
  s.serialNumber = c.serialNumber;
  s.vendor = c.vendor.empty() ? c.inquiryVendor : c.vendor;
  s.boardLetter = c.boardLetter;
  s.variant = c.variant;
  return s;
}

// The buffer fits exactly: six pairs of digits, five separators and the closing zero make 18.
// Bytes 0x0A and 0x1B with '-' start the text as "0A-1B".
std::string MacText(const std::array<uint8_t, 6>& mac, char separator) {
  char text[18];
  std::snprintf(text, sizeof text, "%02X%c%02X%c%02X%c%02X%c%02X%c%02X", mac[0], separator, mac[1],
                separator, mac[2], separator, mac[3], separator, mac[4], separator, mac[5]);
  return text;
}

bool MacIsZero(const std::array<uint8_t, 6>& mac) {
  for (uint8_t b : mac) {
    if (b != 0) return false;
  }
  return true;
}

// A boardLetter of 0 means none and is written as an empty string, which StateFromJson turns back
// into 0.
json StateToJson(const ScannerState& s) {
  json parts = json::array();
  for (const InstalledPart& p : s.parts) parts.push_back({{"name", p.name}, {"build", p.build}, {"text", p.text}});
  json files = json::array();
  for (const DataFileRecord& f : s.dataFiles) {
    files.push_back({{"name", f.name}, {"size", f.size}, {"crc32", f.crc32}});
  }
  return {{"build", s.build},
          {"test", s.test},
          {"suffix", s.suffix},
          {"buildId", s.buildId},
          {"previousBuildId", s.previousBuildId},
          {"condition", s.condition},
          {"parts", parts},
          {"productId", s.productId},
          {"mac", MacText(s.mac, '-')},
          {"serialNumber", s.serialNumber},
          {"vendor", s.vendor},
          // The letter is an 8-bit character; the file holds UTF-8.
          {"boardLetter", s.boardLetter ? Cp1252ToUtf8(std::string(1, s.boardLetter)) : std::string()},
          {"variant", s.variant},
          {"parameterBlocksErased", s.parameterBlocksErased},
          {"profilesErased", s.profilesErased},
          {"dataFiles", files}};
}

bool StateFromJson(const json& v, ScannerState& s) {
  // Every key must be there with its type: a record that is not ours counts as corrupt.
  if (!v.is_object()) return false;
  // contains() has to come first: operator[] on a const json must not be used with a key that is
  // absent.
  auto text = [&](const char* key, std::string& out) {
    if (!v.contains(key) || !v[key].is_string()) return false;
    out = v[key].get<std::string>();
    return true;
  };
  auto flag = [&](const char* key, bool& out) {
    if (!v.contains(key) || !v[key].is_boolean()) return false;
    out = v[key].get<bool>();
    return true;
  };
  // The unsigned test refuses negative numbers and fractions before they are converted to
  // uint32_t.
  if (!v.contains("build") || !v["build"].is_number_unsigned()) return false;
  s.build = v["build"].get<uint32_t>();
  std::string mac, board;
  if (!flag("test", s.test) || !text("suffix", s.suffix) || !text("buildId", s.buildId) ||
      !text("previousBuildId", s.previousBuildId) || !text("condition", s.condition) ||
      !text("productId", s.productId) || !text("mac", mac) || !text("serialNumber", s.serialNumber) ||
      !text("vendor", s.vendor) || !text("boardLetter", board) ||
      !flag("parameterBlocksErased", s.parameterBlocksErased) ||
      !flag("profilesErased", s.profilesErased)) {
    return false;
  }
  board = Utf8ToCp1252(board);
  // A MAC text is 17 characters long, which also keeps the reads below inside the string. The
  // board letter is measured after the conversion, as one letter may take several bytes in UTF-8.
  if (mac.size() != 17 || board.size() > 1) return false;
  // Each byte takes three characters with its separator, so byte i starts at i * 3 and the last
  // one is read from positions 15 and 16. sscanf needs an unsigned int as target; two hex digits
  // give at most 255, so the narrowing loses nothing.
  for (int i = 0; i < 6; ++i) {
    unsigned value = 0;
    if (std::sscanf(mac.c_str() + i * 3, "%2x", &value) != 1) return false;
    s.mac[i] = static_cast<uint8_t>(value);
  }
  s.boardLetter = board.empty() ? 0 : board[0];
  // The variant is a signed int, so negative values are accepted here, unlike the build numbers.
  if (!v.contains("variant") || !v["variant"].is_number_integer()) return false;
  s.variant = v["variant"].get<int>();
  if (!v.contains("parts") || !v["parts"].is_array()) return false;
  // The caller's state may already hold parts; without clearing, the record's parts would be added
  // behind them.
  s.parts.clear();
  for (const json& p : v["parts"]) {
    if (!p.is_object() || !p.contains("name") || !p["name"].is_string() || !p.contains("build") ||
        !p["build"].is_number_unsigned() || !p.contains("text") || !p["text"].is_string()) {
      return false;
    }
    s.parts.push_back({p["name"].get<std::string>(), p["build"].get<uint32_t>(), p["text"].get<std::string>()});
  }
  s.dataFiles.clear();
  // The one key that may be missing: the list then stays empty. When it is present, its entries
  // are checked as strictly as the parts.
  if (v.contains("dataFiles")) {
    if (!v["dataFiles"].is_array()) return false;
    for (const json& f : v["dataFiles"]) {
      if (!f.is_object() || !f.contains("name") || !f["name"].is_string() || !f.contains("size") ||
          !f["size"].is_number_unsigned() || !f.contains("crc32") || !f["crc32"].is_number_unsigned()) {
        return false;
      }
      s.dataFiles.push_back({f["name"].get<std::string>(), f["size"].get<uint64_t>(), f["crc32"].get<uint32_t>()});
    }
  }
  return true;
}

}  // namespace qelsim
