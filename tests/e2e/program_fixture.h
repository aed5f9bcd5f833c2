// End-to-end runs of the built program against the simulator, each test in a folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/child_process.h"

namespace pellamar {

// How a run is started.
struct RunOptions {
  // QEL_SCAN_LIBRARY names the picture library (tests/e2e/picture_scan_lib.c) in front of the
  // simulator, which records every scanOpenLib's result and the simulator's picture at every
  // scanCloseLib.
  bool throughPictureLibrary = false;
  // QT_QPA_PLATFORM=offscreen given, so that a run other than an automatic one goes ahead
  // without a display (as in a test of widgets).
  bool offscreenGiven = false;
  // QEL_SCAN_LIBRARY names the gate library (tests/e2e/gate_scan_lib.c) in front of the
  // simulator, steered by PELLAMAR_GATE_* and PELLAMAR_FILL entries in `environment`.
  bool throughGateLibrary = false;
  // Further "NAME=value" entries for the program's environment; each replaces the fixture's own
  // entry of that name.
  std::vector<std::string> environment = {};
};

// Every run and every qel-sim call gets: no display (so the program goes offscreen), the
// simulator (or the picture library in front of it) as QEL_SCAN_LIBRARY, the fleet config and a
// state file in the test's folder, and a profile and runtime folder there too, so nothing of the
// user's is read or written.
class ProgramFixture : public ::testing::Test {
 protected:
  // Real time any one run may take before it is killed and the test fails.
  static constexpr int kRunSeconds = 120;

  void SetUp() override;
  void TearDown() override;

  // A USB scanner on build 12000 (parts main.qel and scan.qel) that switches to download mode
  // without restarting and boots at once: the program's only real-time waits are its own (8 s
  // after the reboot command before it looks for the scanner again). `changes` replace top-level
  // keys.
  static nlohmann::json Scanner(const std::string& name,
                                const nlohmann::json& changes = nlohmann::json::object());
  // Writes the fleet config: these scanners, simulator time 50 times real time, and the library
  // knobs when given.
  void WriteFleet(const std::vector<nlohmann::json>& scanners,
                  const nlohmann::json& library = nlohmann::json::object());
  // `qel-sim package` into folder()/name with the layout (empty: the sample package); answers
  // the package folder.
  std::string WritePackage(const std::string& name,
                           const nlohmann::json& layout = nlohmann::json::object());
  // `qel-sim show --json`: the fleet as a new process sees it (what the state file keeps).
  nlohmann::json Show();
  nlohmann::json ShownScanner(const std::string& name);

  // Starts the program with these arguments in `workingFolder`.
  std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& arguments,
                                      const std::string& workingFolder, RunOptions options = {});
  // What the picture library recorded so far, oldest first: the pictures, one per scanCloseLib
  // ({"atClose", "afterClose", "result"}), and the results of scanOpenLib.
  std::vector<nlohmann::json> Pictures();
  std::vector<int> OpenResults();
  // Waits until `run` has been told once that the library is busy, then sends it SIGINT: it
  // must end with 1, not by the signal, and without waiting out its further tries.
  void InterruptWhileTheLibraryIsBusy(ChildProcess& run);

  const std::string& folder() const { return folder_; }

 private:
  std::vector<std::string> Environment(RunOptions options) const;
  std::vector<nlohmann::json> Recorded();

  std::string folder_;
};

// Text for a failure message: the run's exit and both outputs.
std::string Describe(const ChildProcess& run);

// True when the lines of `output` hold `expected` in this order (other lines may lie between).
bool HoldsInOrder(const std::string& output, const std::vector<std::string>& expected);

}  // namespace pellamar
