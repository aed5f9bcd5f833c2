// The search at the edges of what scanners answer: more scanners than the table holds, texts that
// fill their fields without a terminating zero.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/messages.h"
#include "engine/worker.h"
#include "scanner/open_library_thread.h"
#include "scanner/search_thread.h"
#include "support/engine_fixture.h"
#include "support/sim_fixture.h"

namespace pellamar {
namespace {

using nlohmann::json;

class SearchBoundsTest : public EngineTest {
 protected:
  // Opens the library on a fresh engine and fleet and runs a whole search; answers the end
  // message. `packageBeside`: a sample package (build 12500, boards D and F) beside the program.
  RecordedMessage Search(const json& config, bool packageBeside = false) {
    sim_.reset();
    DownloadEngine& e = ResetEngine();
    sim_ = std::make_unique<SimFixture>(config, &clock);
    OpenLibraryThread(e);
    EXPECT_EQ(e.libraryOpen, 1);
    if (packageBeside) {
      e.packageBesideProgram = 1;
      e.packageFolder = sim_->WritePackage();
    }
    sim_->ClearLog();
    window.Clear();
    StartWorker(e, SearchThread);
    EXPECT_TRUE(window.WaitFor(UM_SEARCH_DONE));
    auto ends = window.Messages(UM_SEARCH_DONE);
    return ends.empty() ? RecordedMessage{} : ends.back();
  }

  // The simulator's log entries for one scanner ("" : every entry).
  std::vector<json> Log(const std::string& scanner = "") {
    std::vector<json> entries;
    const json picture = sim_->Describe();
    for (const json& entry : picture["log"]) {
      if (scanner.empty() || entry.value("scanner", "") == scanner) entries.push_back(entry);
    }
    return entries;
  }

  std::unique_ptr<SimFixture> sim_;
};

TEST_F(SearchBoundsTest, FleetBeyondTheTableFillsItAndStopsAtTheHundredth) {
  std::vector<json> scanners;
  for (int i = 0; i < 101; ++i) {
    json s = SimFixture::Scanner("s" + std::to_string(i));
    s["inquiry"]["product"] = "s" + std::to_string(i);
    scanners.push_back(s);
  }
  RecordedMessage end = Search(SimFixture::Config(scanners));
  EXPECT_EQ(end.wparam, 1u);
  EXPECT_EQ(end.lparam, 100) << "the enumeration count reached, not the fleet's size";
  ASSERT_EQ(engine().scannerCount, 100);
  EXPECT_EQ(engine().scanners[0].productName, "s0");
  EXPECT_EQ(engine().scanners[99].productName, "s99");
  // The first enumeration call and 99 more; the 101st scanner is never asked for nor touched.
  size_t enumerations = 0;
  for (const json& entry : Log()) enumerations += entry["op"] == "scanGetNextScanner";
  EXPECT_EQ(enumerations, 100u);
  EXPECT_TRUE(Log("s100").empty());
}

TEST_F(SearchBoundsTest, NetworkTextsFillingTheirRoomsEndAtTheFieldEdges) {
  // Every text as long as its room, so no zero byte ends it; each in its own letter, so a text
  // that ran on would pick up its neighbour's letters (or the flag word after the host name).
  json s = SimFixture::NetworkScanner("full", "", "");
  s["network"] = {{"build", std::string(10, 'b')},     {"ip", std::string(30, 'i')},
                  {"productId", std::string(16, 'p')}, {"suffix", std::string(40, 's')},
                  {"macText", std::string(18, 'm')},   {"vendor", std::string(32, 'v')},
                  {"product", std::string(32, 'n')},   {"hostName", std::string(65, 'h')},
                  {"flags", 0x0104}};
  RecordedMessage end = Search(SimFixture::Config({s}));
  EXPECT_EQ(end.lparam, 1);
  ASSERT_EQ(engine().scannerCount, 1);
  const ScannerEntry& entry = engine().scanners[0];
  EXPECT_EQ(entry.build, std::string(10, 'b'));
  EXPECT_EQ(entry.buildWithSuffix, std::string(10, 'b') + "-" + std::string(40, 's'));
  EXPECT_EQ(entry.ipAddress, std::string(30, 'i'));
  EXPECT_EQ(entry.productId, std::string(16, 'p'));
  EXPECT_EQ(entry.macAddressText, std::string(18, 'm'));
  EXPECT_EQ(entry.macSeparator, u'm');
  EXPECT_EQ(entry.vendorName, std::string(32, 'v'));
  EXPECT_EQ(entry.productName, std::string(32, 'n'));
  EXPECT_EQ(entry.hostName, std::string(65, 'h'));
  EXPECT_EQ(entry.networkFlags, 0x0104);
  EXPECT_EQ(entry.displayNameWithBuild, "IP (" + std::string(65, 'h') + ") - " + std::string(32, 'n') +
                                            " (Build-" + entry.buildWithSuffix + ")");
}

TEST_F(SearchBoundsTest, PackageCheckTakesASixteenCharacterProductIdAsSet) {
  // The product id fills its 16 bytes with no terminator; the MAC text follows at once. Read up
  // to the field's edge it has 16 characters, so the scanner is judged (it runs the package's
  // build: verdict "same") rather than taken as unset ("older", sent nothing).
  json s = SimFixture::Scanner("model");
  s["productId"] = "00-SUD-A05-12345";
  s["firmware"]["build"] = 12500;
  RecordedMessage end = Search(SimFixture::Config({s}), true);
  EXPECT_EQ(end.lparam, 1);
  ASSERT_EQ(engine().scannerCount, 1);
  EXPECT_EQ(engine().scanners[0].firmwareStatus, kFirmwareSame);
  std::vector<int> written;
  for (const json& entry : Log("model")) {
    if (entry["op"] == "scanWriteBuffer") written.push_back(entry["buffer"]);
  }
  EXPECT_EQ(written, (std::vector<int>{0x80, 0x84})) << "a session start, then the description";
  EXPECT_EQ(prompts.BoxCount(), 0u);
}

}  // namespace
}  // namespace pellamar
