// A download job run the way the user interface runs it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/engine_fixture.h"
#include "support/faulty_scan_library.h"
#include "support/sim_fixture.h"

namespace pellamar {

// How often item occurs in items (steps of the command log, texts, boxes).
inline size_t CountOf(const std::vector<std::string>& items, const std::string& item) {
  return static_cast<size_t>(std::count(items.begin(), items.end(), item));
}

// Holds the fault-injecting library; a base class of its own so that it outlives the engine
// (bases are destroyed after the classes built on them).
struct FaultyLibraryHolder {
  std::unique_ptr<FaultyScanLibrary> faultyLibrary;
};

// Use with TEST_F. Search() builds the simulator's fleet on the test's clock, opens the library
// and searches it into the scanner table (on the test thread, as the workers would); RunJob()
// starts DownloadThread with StartWorker on a scanner of the table and waits for its end message.
// The prompts answer as scripted (by default OK, and No to questions); the job's scanner library
// is scanLibrary (the simulator through ScanLibraryBinding unless a test puts a FaultyScanLibrary
// there before the first Search, e.g. through Faulty()).
class DownloadJobTest : protected FaultyLibraryHolder, public EngineTest {
 protected:
  // A fresh engine, simulator and search; selectedScannerCount 1 as in the main dialog.
  void Search(const nlohmann::json& config = SimFixture::Config({SimFixture::Scanner("scanner-1")}));
  // Sets selectedScanner and runs the job with the job fields as the test set them. The end
  // message, or an empty record (with a test failure) when none came within the safety time-out.
  // The worker has returned when it answers.
  RecordedMessage RunJob(int scanner = 0);
  // A package for the fleet (SimFixture::WritePackage) chosen as the main dialog chooses it.
  void ChoosePackage(const nlohmann::json& shape = nlohmann::json::object());
  // A part-files job of the files named (paths) as the service menu sets it up.
  void ChooseParts(const std::vector<std::string>& paths);
  // A flash image job: the image (a path ending in "flash-NNNNNN.qel") and further parts.
  void ChooseFlashImage(const std::vector<std::string>& paths);

  // The FaultyScanLibrary in front of the simulator. The first call puts one there, which
  // becomes the engine's library at the next Search (so call this before it); from then on every
  // Search builds a fresh one, without switches. Switches are armed when set: set them after
  // Search (through a Faulty() called after it) to leave the search alone.
  FaultyScanLibrary& Faulty();

  // The simulator's picture of a scanner.
  nlohmann::json Info(const std::string& name = "scanner-1") const { return sim->ScannerInfo(name); }
  // The simulator's command log (since the search) in short: buffer writes and reads as "W83"
  // and "R80" (hexadecimal identifier), every other call by its operation ("scanCloseScanner").
  std::vector<std::string> Steps() const;
  // The texts of the boxes shown since the last Search (prompts.BoxTexts() keeps them all).
  std::vector<std::string> Boxes();
  // What the last job reported.
  const JobOutcome& Outcome() { return engine().jobOutcome; }

  std::unique_ptr<SimFixture> sim;

 private:
  size_t boxesBefore_ = 0;
};

}  // namespace pellamar
