// Generated scanner fleets for property tests: the simulator's config for 1 to 6 scanners of every
// connection kind, on builds older than, equal to and newer than the sample package's, with and
// without the network page, with unset models, scanners that restart in download mode and ones
// that keep their connection, and at a low rate one of the simulator's fault knobs.
#pragma once

#include <rapidcheck.h>

#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace pellamar::test {

// The build of the package SimFixture::WritePackage writes by default.
inline constexpr int kPackageBuild = 12500;

// What the generator chose for one scanner, for the model and for readable failure reports.
struct FleetScanner {
  std::string name;
  int connection = 1;          // 1 USB, 2 SCSI, 3 IEEE 1394, 4 network, 5 USB (second kind)
  int build = 12000;           // running build and the build of its parts
  bool networkPage = true;     // answers the network page
  bool modelSet = true;        // false: product id "00", the model is not set
  bool reinitialises = true;   // restarts when switched to download mode
  std::string fault;           // "" or a fault knob: "refusedChunk", "failingCall", "neverReturns"
};

struct Fleet {
  std::vector<FleetScanner> scanners;
  // The simulator config (SimFixture's format) for these scanners.
  nlohmann::json Config() const;
  // One line per scanner, for a failure report.
  std::string Describe() const;
};

// RapidCheck shows a fleet in a failure report as Describe() does.
void showValue(const Fleet& fleet, std::ostream& os);

// A fleet of 1 to 6 scanners with distinct names ("scanner-1" ...). faultPercent: the chance of a
// fault knob on each scanner.
rc::Gen<Fleet> GenFleet(int faultPercent = 5);

// The simulator config of one generated scanner.
nlohmann::json ScannerConfig(const FleetScanner& scanner);

}  // namespace pellamar::test
