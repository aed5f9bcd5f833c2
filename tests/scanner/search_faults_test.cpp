// The search against faults that the fleet alone does not produce, through a fault-injecting
// library in front of the simulator.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/messages.h"
#include "engine/worker.h"
#include "scanner/open_library_thread.h"
#include "scanner/scan_library_binding.h"
#include "scanner/search_thread.h"
#include "support/engine_fixture.h"
#include "support/faulty_scan_library.h"
#include "support/sim_fixture.h"

namespace pellamar {
namespace {

using nlohmann::json;

// Runs whole searches in which a chosen library call is refused, and compares the resulting table
// with the opens and closes made on the way. The constructor installs lib as the scan library; a
// test then plants its fault with Fail and calls Search, which builds the fleet, opens the
// library, clears the recorded calls and waits for the worker's end message. OpenCloseByScanner
// reads the calls recorded since that clearing, so it has to follow Search.
class SearchFaultsTest : public EngineTest {
 protected:
  SearchFaultsTest() { scanLibrary = &lib; }

  RecordedMessage Search(const json& config, bool packageBeside = false) {
    sim = std::make_unique<SimFixture>(config, &clock);
    OpenLibraryThread(engine());
    EXPECT_EQ(engine().libraryOpen, 1);
    if (packageBeside) {
      engine().packageBesideProgram = 1;
      engine().packageFolder = sim->WritePackage();  // for boards D and F
    }
    // Drops the calls made while opening the library, so counts and sequences cover the search
    // alone; a fault planted before this point still takes effect.
    lib.ClearLog();
    window.Clear();
    StartWorker(engine(), SearchThread);
    EXPECT_TRUE(window.WaitFor(UM_SEARCH_DONE));
    auto ends = window.Messages(UM_SEARCH_DONE);
    return ends.empty() ? RecordedMessage{} : ends.back();
  }

  // For each scanner identifier: opens and closes in the order the search made them.
  std::map<int32_t, std::string> OpenCloseByScanner() {
    std::map<int32_t, std::string> sequence;
    for (const ScanCall& call : lib.Calls()) {
      // A refused open is recorded like a granted one, so it leaves an "o" with no "c" after it.
      if (call.op == "scanOpenScanner") sequence[call.id] += "o";
      if (call.op == "scanCloseScanner") sequence[call.id] += "c";
    }
    return sequence;
  }

  FaultyScanLibrary lib{ScanLibraryBinding::Instance()};
  std::unique_ptr<SimFixture> sim;
};

TEST_F(SearchFaultsTest, EveryScannerOpenedIsClosedOnceWhateverWayItLeaves) {
  const json fleet = SimFixture::Config({
      SimFixture::Named("added"),
      SimFixture::Named("inquiry-fails"),                        // the second inquiry is refused below
      SimFixture::Named("unsupported", {{"supportLevel", 5}}),
      SimFixture::Named("other-board", {{"boardLetter", "E"}}),
      SimFixture::Named("no-pages", {{"identityPage", "none"}}),
      SimFixture::Named("added-too"),
  });
  // Scanners are asked in fleet order, so the second inquiry is the one for "inquiry-fails", which
  // is already open by then and still has to be closed.
  lib.Fail("scanInquiry", -1, /*nth=*/2);
  const RecordedMessage end = Search(fleet, /*packageBeside=*/true);

  EXPECT_EQ(end.wparam, 1u);
  EXPECT_EQ(end.lparam, 6);
  ASSERT_EQ(engine().scannerCount, 2);
  EXPECT_EQ(engine().scanners[0].productName, "added");
  EXPECT_EQ(engine().scanners[1].productName, "added-too");
  EXPECT_EQ(lib.Log("scanInquiry")[1].back(), '!');
  const std::map<int32_t, std::string> sequence = OpenCloseByScanner();
  EXPECT_EQ(sequence.size(), 6u);
  // One open, then one close: a scanner left open would read "o", one closed twice "occ".
  for (const auto& [id, calls] : sequence) EXPECT_EQ(calls, "oc") << "scanner " << id;
}

TEST_F(SearchFaultsTest, ScannerThatCannotBeOpenedIsNeitherExaminedNorClosed) {
  lib.Fail("scanOpenScanner", -151, /*nth=*/1);
  const RecordedMessage end = Search(SimFixture::Config({SimFixture::Named("busy"), SimFixture::Named("free")}));
  EXPECT_EQ(end.lparam, 2);
  ASSERT_EQ(engine().scannerCount, 1);
  EXPECT_EQ(engine().scanners[0].productName, "free");
  const std::map<int32_t, std::string> sequence = OpenCloseByScanner();
  ASSERT_EQ(sequence.size(), 2u);
  EXPECT_EQ(sequence.begin()->second, "o");  // the refused open, and nothing after it
  EXPECT_EQ(std::next(sequence.begin())->second, "oc");
  EXPECT_EQ(lib.Count("scanInquiry"), 1u);
}

}  // namespace
}  // namespace pellamar
