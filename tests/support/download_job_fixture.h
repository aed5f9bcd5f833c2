// A download job run the way the user interface runs it.
#pragma once

#include <memory>

#include <nlohmann/json.hpp>

#include "support/engine_fixture.h"
#include "support/sim_fixture.h"

namespace pellamar {

// Use with TEST_F. Search() builds the simulator's fleet on the test's clock, opens the library
// and searches it into the scanner table (on the test thread, as the workers would); RunJob()
// starts DownloadThread with StartWorker on a scanner of the table and waits for its end message.
// The prompts answer as scripted (by default OK, and No to questions); the job's scanner library
// is scanLibrary (the simulator through ScanLib unless a test puts a FaultyScanLibrary there
// before the first Search).
class DownloadJobTest : public EngineTest {
 protected:
  // A fresh engine, simulator and search; selectedScannerCount 1 as in the main dialog.
  void Search(const nlohmann::json& config = SimFixture::Config({SimFixture::Scanner("scanner-1")}));
  // Sets selectedScanner and runs the job with the job fields as the test set them. The end
  // message, or an empty record (with a test failure) when none came within the safety time-out.
  RecordedMessage RunJob(int scanner = 0);
  // A package for the fleet (SimFixture::WritePackage) chosen as the main dialog chooses it.
  void ChoosePackage(const nlohmann::json& shape = nlohmann::json::object());

  // The simulator's picture of a scanner.
  nlohmann::json Info(const std::string& name = "scanner-1") const { return sim->ScannerInfo(name); }

  std::unique_ptr<SimFixture> sim;
};

}  // namespace pellamar
