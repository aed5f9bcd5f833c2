// The fleet description read from the config file (or the built-in default fleet).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qelsim {

// Most scanners a config may describe: more than the tool's table holds, so that fleets beyond
// its limit can be tried.
constexpr size_t kMaxFleet = 1000;

// Makes the call-th call (1-based) of `op` answer `result`, and the following times - 1 calls too
// (times 0: for ever). Counted per scanner and operation, and per buffer or page code when given.
struct FaultKnob {
  std::string op;
  int32_t buffer = -1;  // buffer identifier or page code; -1 = any
  uint32_t call = 1;
  uint32_t times = 1;
  int32_t result = -1;
  int32_t asc = 0x2400;
  uint8_t deviceError = 0;  // put into byte 0 of the next status record
};

struct NetworkConfig {
  bool present = false;
  std::optional<std::string> build;      // else the running build
  std::optional<std::string> suffix;     // else the running build's suffix
  std::optional<std::string> productId;  // else the model
  std::optional<std::string> macText;    // else the MAC address bytes as text
  std::optional<std::string> vendor;     // else the current vendor
  std::optional<std::string> product;    // else the inquiry product
  std::string ip;
  std::string hostName;
  char macSeparator = '-';
  std::optional<uint16_t> flags;         // else bit 4 set when the scanner does not reinitialise
};

struct PartConfig {
  std::string name;
  uint32_t build = 0;
  std::string text;
};

struct FirmwareConfig {
  uint32_t build = 10000;
  bool test = false;
  std::string suffix;
  std::string buildId;       // empty: the build number as text
  std::string condition = "complete";  // "complete", "incomplete" or "invalid"
};

struct ScannerConfig {
  std::string name;
  int32_t connection = 1;
  std::string inquiryVendor = "ZELMAR";
  std::string inquiryProduct = "QS-4100";
  std::string identityPage = "C0";  // "C0", "FF" or "none"
  int identityLength = 180;
  int supportLevel = 7;
  int support146 = 0;
  int variant = 1;
  char boardLetter = 'D';
  std::string serialNumber;
  int serialWriteKeeps = 12;  // characters of a written serial number the scanner keeps
  NetworkConfig network;
  std::array<uint8_t, 6> mac{};
  bool macWritable = true;
  std::string productId = "00";
  std::vector<std::string> vendors;
  int vendorEntrySize = 24;
  std::string vendor;  // empty: the inquiry vendor
  FirmwareConfig firmware;
  std::vector<PartConfig> parts;
  std::string previousBuild;
  int bootSeconds = 20;
  bool reinitialises = true;
  bool newIdOnReboot = false;
  double installSecondsPerPart = 6;
  bool reportsInstallProgress = true;
  bool reportsOverallPercent = true;
  int readiness = 0;
  bool wantsDateRecord = true;
  std::string namePrefix;  // put before every requested part name, e.g. "fw\\"
  std::vector<FaultKnob> faults;
  bool neverReturns = false;
  int installStallsAt = -1;       // overall percent where installation stops; -1 = never
  double warmingUpSeconds = 0;    // readiness 3 for so long after the fleet starts; < 0 for ever
  bool reservedElsewhere = false;
  int powerCutAt = -1;         // overall install percent where the power goes; -1 = never
  uint32_t pulledAtCall = 0;   // the call to this scanner from which its cable is out; 0 = never
};

struct LibraryConfig {
  int openBusyCount = 0;
  int32_t openResult = 0;
  std::vector<FaultKnob> faults;
};

struct SimConfig {
  double timeScale = 1.0;
  std::string accessCode = "QEL-MAC-ACCESS-CODE1";
  LibraryConfig library;
  std::vector<ScannerConfig> scanners;
};

struct ConfigProblem {
  int line = 0;  // 0 when unknown
  std::string reason;
};

// Parses and checks a config text. False with `problem` set when it does not parse or names an
// impossible value; `config` is then unspecified.
bool ParseConfig(const std::string& text, SimConfig& config, ConfigProblem& problem);

// The built-in fleet's config text.
const char* DefaultFleetText();

// The operations fault knobs may name.
bool IsKnownOperation(const std::string& op);

}  // namespace qelsim
