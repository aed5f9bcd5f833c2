// In-process tests against the scanner simulator (the library named by PELLAMAR_SIM_LIBRARY).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/clock.h"

namespace pellamar {

// Gives each test its own fleet: writes `config` (the simulator's JSON config, see
// sim/README.md) and a fresh state file into a temporary folder, points QEL_SCAN_LIBRARY at the
// simulator, empties its command log and hands the simulator these files and the clock (a
// VirtualClock in tool tests; null for the real clock). The fleet is built at the next
// scanOpenLib, by ScanLibraryBinding or directly.
//
// The simulator stays loaded for the whole process through a handle of the fixture's own, so its
// controls and its state survive ScanLibraryBinding's scanCloseLib. One SimFixture at a time;
// create and destroy it on the test thread while no worker runs. The clock must outlive the
// fixture.
//
// The destructor closes the library (through ScanLibraryBinding when it is loaded), detaches the
// clock and removes the folder.
class SimFixture {
 public:
  explicit SimFixture(nlohmann::json config = Config({Scanner("scanner-1")}), Clock* clock = nullptr);
  ~SimFixture();
  SimFixture(const SimFixture&) = delete;
  SimFixture& operator=(const SimFixture&) = delete;

  // A USB scanner that the tool supports and can find again after a reboot: model 00-SUD-A05,
  // build 12000 with parts main.qel and scan.qel, a MAC address and serial number derived from
  // the name, a network page without address, a vendor list, 10 s boot time, 2 s per part.
  static nlohmann::json Scanner(const std::string& name);
  // The same with `changes` over its top-level keys, each replaced whole (json::update).
  static nlohmann::json Scanner(const std::string& name, const nlohmann::json& changes);
  // Scanner(name) whose inquiry product identification is its name, with `overrides` merged in
  // (json::merge_patch: nested objects are merged, null removes a key).
  static nlohmann::json Named(const std::string& name,
                              const nlohmann::json& overrides = nlohmann::json::object());
  // The same scanner on the network, with address and host name; it does not reinitialise.
  static nlohmann::json NetworkScanner(const std::string& name, const std::string& ip,
                                       const std::string& hostName);
  static nlohmann::json Config(std::vector<nlohmann::json> scanners);

  const std::string& folder() const { return folder_; }
  const std::string& configPath() const { return configPath_; }
  const std::string& statePath() const { return statePath_; }

  // Rewrites the config; the simulator reads it at the next scanOpenLib that finds it closed.
  void WriteConfig(const nlohmann::json& config);
  // The simulator's picture: "library", "scanners" (state, download state, requests, received
  // parts, package, date record ...) and the command "log" (see sim/README.md).
  nlohmann::json Describe() const;
  // The Describe() entry of one scanner; an empty object when there is none.
  nlohmann::json ScannerInfo(const std::string& name) const;
  void ClearLog() const;
  // The scanWriteBuffer and scanReadBuffer entries of the command log, in order.
  std::vector<nlohmann::json> BufferCalls() const;
  // The same as short texts: "W88:7" (7 bytes written to buffer 0x88), "R80" (buffer 0x80 read).
  std::vector<std::string> BufferExchanges() const;
  // Clears the state file; the fleet starts again from the config.
  void ResetState() const;

  // Writes a package into folder()/subfolder and answers that folder with a trailing '/'. `layout`
  // shapes it (sim/README.md); empty: build 12500 with main.qel, scan.qel and flash-012500.qel.
  std::string WritePackage(const std::string& subfolder = "package",
                           const nlohmann::json& layout = nlohmann::json::object()) const;

  // Through ScanLibraryBinding, as the tool does: opens the library and the first scanner it
  // enumerates, and stores that scanner's id in *id. False, with a test failure naming the step,
  // when a step fails.
  bool OpenFirstScanner(int32_t* id) const;
  // Through ScanLibraryBinding: writes the command record {0, second} to buffer `bufferId` of
  // scanner `id` (0x80 starts an update session, 0x86 download mode, 0x83 a reboot). True when
  // accepted.
  bool Command(int32_t id, int32_t bufferId, uint8_t second = 0) const;

  // An entry point or control of the simulator; null when absent.
  static void* Symbol(const char* name);
  template <typename Fn>
  static Fn Function(const char* name) {
    return reinterpret_cast<Fn>(Symbol(name));
  }

 private:
  std::string folder_;
  std::string configPath_;
  std::string statePath_;
};

}  // namespace pellamar
