// What a scanner keeps across power cycles: firmware, model and identity. Saved in the state file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "sim/config.h"

namespace qelsim {

struct InstalledPart {
  std::string name;
  uint32_t build = 0;
  std::string text;

  bool operator==(const InstalledPart&) const = default;
};

struct DataFileRecord {
  std::string name;
  uint64_t size = 0;
  uint32_t crc32 = 0;

  bool operator==(const DataFileRecord&) const = default;
};

// Texts are UTF-8.
struct ScannerState {
  uint32_t build = 0;
  bool test = false;
  std::string suffix;
  std::string buildId;
  std::string previousBuildId;
  std::string condition = "complete";
  std::vector<InstalledPart> parts;
  std::string productId;
  std::array<uint8_t, 6> mac{};
  std::string serialNumber;
  std::string vendor;
  char boardLetter = 0;
  int variant = 0;
  bool parameterBlocksErased = false;
  bool profilesErased = false;
  std::vector<DataFileRecord> dataFiles;  // the last few received, newest last

  bool operator==(const ScannerState&) const = default;
};

constexpr size_t kKeptDataFiles = 16;

ScannerState InitialState(const ScannerConfig& config);
nlohmann::json StateToJson(const ScannerState& state);
// False when `value` is not a state record this simulator wrote.
bool StateFromJson(const nlohmann::json& value, ScannerState& state);

std::string MacText(const std::array<uint8_t, 6>& mac, char separator);
bool MacIsZero(const std::array<uint8_t, 6>& mac);

}  // namespace qelsim
