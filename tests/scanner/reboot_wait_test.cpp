#include "scanner/reboot_wait.h"

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/messages.h"
#include "scanner/inquiry_pages.h"
#include "scanner/scan_library_binding.h"
#include "support/engine_fixture.h"
#include "support/sim_fixture.h"

namespace pellamar {
namespace {

using nlohmann::json;

// The first scanner of the fleet, open, and entered as the selected scanner the way the search
// enters it; the simulator runs on the test's clock.
class RebootTest : public EngineTest {
 protected:
  void Start(const std::vector<json>& fleet) {
    sim.reset();
    sim = std::make_unique<SimFixture>(SimFixture::Config(fleet), &clock);
    ASSERT_TRUE(sim->OpenFirstScanner(&id));
    engine().selectedScanner = 0;
    ScannerEntry& entry = engine().SelectedEntry();
    entry.connectionKind = ScanLibraryBinding::Instance().scanGetHardwareType(id);
    PageBuffer page{};
    entry.macAddressText = "00-00-00-00-00-00";
    if (QueryNetworkPage(ScanLibraryBinding::Instance(), id, page) &&
        !ParseNetworkPage(page).macText.empty()) {
      entry.macAddressText = ParseNetworkPage(page).macText;
    }
    ASSERT_TRUE(QueryIdentityPage(ScanLibraryBinding::Instance(), id, page));
    entry.serialNumber = IdentitySerialNumber(page);
    if (entry.serialNumber.empty()) entry.serialNumber = "- none -";
    engine().scannerOpen = 1;
    firstId = id;
  }

  // Reboots the scanner (command 0x83) and waits for it.
  int Reboot(uint32_t bootSeconds, const std::string& text = "Rebooting ...") {
    EXPECT_TRUE(sim->Command(id, 0x83));
    sim->ClearLog();
    window.Clear();
    start = clock.NowMilliseconds();
    simStart = sim->Describe()["nowMs"].get<uint64_t>();  // the simulator's own time base
    const int result = WaitForReboot(engine(), id, text, bootSeconds);
    elapsedMs = clock.NowMilliseconds() - start;
    return result;
  }

  // Times of the enumerations since the reboot, in ms from its start.
  std::vector<uint64_t> Looks() {
    std::vector<uint64_t> times;
    const json log = sim->Describe()["log"];
    for (const json& e : log) {
      if (e["op"] == "scanRescanScsiBus") times.push_back(e["timeMs"].get<uint64_t>() - simStart);
    }
    return times;
  }
  std::vector<WParam> Bar() { return window.Values(UM_PROGRESS); }
  int OpenCount(const std::string& name) { return sim->ScannerInfo(name)["open"]; }

  std::unique_ptr<SimFixture> sim;
  int32_t id = 0;
  int32_t firstId = 0;
  uint64_t start = 0;
  uint64_t simStart = 0;
  uint64_t elapsedMs = 0;
};

TEST_F(RebootTest, FirstLookAndBarFollowTheBootTime) {
  struct Row {
    uint32_t bootSeconds;  // handed to the wait
    int scannerBoot;       // how long the scanner is really gone
    uint64_t firstLookMs;
    uint64_t backMs;  // the look that finds it
  };
  const Row rows[] = {{0, 20, 9000, 20000}, {50, 50, 59000, 59000}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bootSeconds);
    Start({SimFixture::Scanner("scanner-1",
                               {{"bootSeconds", row.scannerBoot}, {"newIdOnReboot", true}})});
    EXPECT_EQ(Reboot(row.bootSeconds), kRebootBack) << engine().messageText;
    EXPECT_EQ(elapsedMs, row.backMs);
    const auto looks = Looks();
    ASSERT_FALSE(looks.empty());
    EXPECT_EQ(looks.front(), row.firstLookMs);
    EXPECT_EQ(looks.back(), row.backMs);
    // Once a second the bar moves on; it is full once per bootSeconds + 10 and starts again.
    const uint32_t cycle = row.bootSeconds + 10;
    std::vector<WParam> expected;
    for (uint32_t k = 1; k * 1000 <= row.backMs; ++k)
      expected.push_back(((k - 1) % cycle + 1) * 100 / cycle);
    expected.push_back(0);
    EXPECT_EQ(Bar(), expected);
    EXPECT_EQ(window.Messages(UM_PROGRESS_STEP).back().wparam, 99u);
    const auto shown = window.Messages(UM_SHOW_MESSAGE);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Rebooting ...");
    EXPECT_EQ(shown[0].wparam, 0u);
    // Back under a new identifier, and open.
    EXPECT_NE(id, firstId);
    EXPECT_EQ(engine().scannerOpen, 1);
    EXPECT_EQ(OpenCount("scanner-1"), 1);
  }
}

TEST_F(RebootTest, EmptyTextLeavesTheMessage) {
  Start({SimFixture::Scanner("scanner-1", {{"bootSeconds", 5}})});
  EXPECT_EQ(Reboot(0, ""), kRebootBack);
  EXPECT_EQ(window.Count(UM_SHOW_MESSAGE), 0u);
  EXPECT_EQ(id, firstId);
}

TEST_F(RebootTest, CancelEndsTheWaitWithinASecond) {
  Start({SimFixture::Scanner("scanner-1")});
  window.On(UM_PROGRESS, [this](const RecordedMessage& m) {
    if (m.wparam == 30) engine().cancelEvent.Set();
    return 0;
  });
  EXPECT_EQ(Reboot(0), kRebootCancelled);
  EXPECT_EQ(elapsedMs, 3000u);
  EXPECT_EQ(engine().scannerOpen, 0);
  EXPECT_EQ(OpenCount("scanner-1"), 0);
  EXPECT_EQ(Bar().back(), 0u);
}

TEST_F(RebootTest, GivesUpAfter300SecondsAfterOneLastLook) {
  Start({SimFixture::Scanner("scanner-1", {{"neverReturns", true}})});
  EXPECT_EQ(Reboot(0), kRebootTimeout);
  EXPECT_EQ(engine().messageText, "Reboot time-out!");
  EXPECT_EQ(elapsedMs, 300000u);
  const auto looks = Looks();
  EXPECT_EQ(looks.size(), 292u);  // each second from 9 s to 299 s, then the last look at 300 s
  EXPECT_EQ(looks.back(), 300000u);
  EXPECT_EQ(engine().scannerOpen, 0);

  // Boot seconds beyond the limit leave only the last look, which finds a scanner that is back.
  Start({SimFixture::Scanner("scanner-1", {{"bootSeconds", 100}})});
  EXPECT_EQ(Reboot(300), kRebootBack);
  EXPECT_EQ(elapsedMs, 300000u);
  EXPECT_EQ(Looks(), std::vector<uint64_t>{300000});
  EXPECT_EQ(engine().scannerOpen, 1);
}

TEST_F(RebootTest, IdentityChecksAndTheirLetterCase) {
  struct Row {
    const char* name;
    json changes;        // of the scanner
    const char* mac;     // the entry's; null: as found
    const char* serial;  // the entry's; null: as found
    bool lowerCase;      // the entry's texts as found, in lower case
    int32_t flash;       // flashImageMode
    int32_t partsJob;    // a part files job (with flash: a flash image job)
    int macResult;
    int serialResult;
  };
  const json none = json::object();
  const Row rows[] = {
      {"as found", none, nullptr, nullptr, false, 0, 0, 0, 0},
      {"lower case", none, nullptr, nullptr, true, 0, 0, 0, -1},
      {"others", none, "00-1B-2C-00-00-01", "ZQ9999999999", false, 0, 0, -1, -1},
      // A flash image job knows the scanner by its identity, or by none once the image is in;
      // never by another scanner's.
      {"flash image", none, "00-1B-2C-00-00-01", "ZQ9999999999", false, 1, 1, -1, -1},
      {"flash image, as found", none, nullptr, nullptr, false, 1, 1, 0, 0},
      {"flash image, identity erased", {{"mac", "00-00-00-00-00-00"}, {"serialNumber", ""}},
       "00-1B-2C-00-00-01", "ZQ9999999999", false, 1, 1, 0, 0},
      {"flash image, no network page and identity erased",
       {{"network", nullptr}, {"mac", "00-00-00-00-00-00"}, {"serialNumber", ""}},
       "00-1B-2C-00-00-01", "ZQ9999999999", false, 1, 1, 0, 0},
      {"erased identity, no flash image", {{"mac", "00-00-00-00-00-00"}, {"serialNumber", ""}},
       "00-1B-2C-00-00-01", "ZQ9999999999", false, 0, 1, -1, -1},
      // The flag left by an earlier flash image job: this job is no flash image job.
      {"flash image mode, not a parts job", none, "00-1B-2C-00-00-01", "ZQ9999999999", false, 1,
       0, -1, -1},
      {"part files", none, "00-1B-2C-00-00-01", "ZQ9999999999", false, 0, 1, -1, -1},
      {"no network page", {{"network", nullptr}}, "00-00-00-00-00-00", nullptr, false, 0, 0, 0, 0},
      {"no network page, known MAC",
       {{"network", nullptr}},
       "00-1B-2C-00-00-01",
       nullptr,
       false,
       0,
       0,
       -1,
       0},
      {"no serial number", {{"serialNumber", ""}}, nullptr, "- none -", false, 0, 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Start({SimFixture::Scanner("scanner-1", row.changes)});
    ScannerEntry& entry = engine().SelectedEntry();
    if (row.mac != nullptr) entry.macAddressText = row.mac;
    if (row.serial != nullptr) entry.serialNumber = row.serial;
    if (row.lowerCase) {
      for (char& c : entry.macAddressText) c = static_cast<char>(std::tolower(c));
      for (char& c : entry.serialNumber) c = static_cast<char>(std::tolower(c));
    }
    engine().flashImageMode = row.flash;
    engine().job = row.partsJob == 0 ? JobKind::kPackage
                   : row.flash != 0  ? JobKind::kFlashImage
                                     : JobKind::kPartFiles;
    EXPECT_EQ(MacAddressMatches(engine(), id), row.macResult) << entry.macAddressText;
    EXPECT_EQ(SerialNumberMatches(engine(), id), row.serialResult) << entry.serialNumber;
  }
}

TEST_F(RebootTest, FindScannerAgainTakesOnlyTheSameScanner) {
  json target = SimFixture::Scanner("target");
  json sameOnNetwork = SimFixture::NetworkScanner("same-on-network", "10.0.0.7", "scan7");
  sameOnNetwork["mac"] = target["mac"];
  sameOnNetwork["serialNumber"] = target["serialNumber"];
  Start({target, SimFixture::Scanner("other"), sameOnNetwork});
  const int32_t targetId = id;
  ASSERT_EQ(ScanLibraryBinding::Instance().scanCloseScanner(id), 0);
  engine().scannerOpen = 0;

  int32_t found = -5;
  EXPECT_EQ(FindScannerAgain(engine(), found), 0);
  EXPECT_EQ(found, targetId);
  EXPECT_EQ(engine().scannerOpen, 1);
  EXPECT_EQ(OpenCount("target"), 1);
  EXPECT_EQ(OpenCount("other"), 0);

  // Not found: the identifier is left alone. Another connection kind is never opened.
  engine().SelectedEntry().serialNumber = "ZQ9999999999";
  engine().scannerOpen = 0;
  sim->ClearLog();
  found = -5;
  EXPECT_EQ(FindScannerAgain(engine(), found), -1);
  EXPECT_EQ(found, -5);
  EXPECT_EQ(engine().scannerOpen, 0);
  EXPECT_EQ(OpenCount("other"), 0);
  int networkOpens = 0;
  const json log = sim->Describe()["log"];
  for (const json& e : log)
    networkOpens += e["op"] == "scanOpenScanner" && e.value("scanner", "") == "same-on-network";
  EXPECT_EQ(networkOpens, 0);
}

}  // namespace
}  // namespace pellamar
