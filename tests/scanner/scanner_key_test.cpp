#include "scanner/scanner_key.h"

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

// An entry as the search leaves it for a network scanner that reports everything.
ScannerEntry NetworkEntry() {
  ScannerEntry entry;
  entry.serialNumber = "ZQ6200000103";
  entry.serialNumberPresent = 1;
  entry.macAddressText = "00-1B-2C-00-01-03";
  entry.ipAddress = "192.168.10.41";
  entry.hostName = "Scan-Office-2";
  return entry;
}

// An entry of a scanner that reports nothing: the search's placeholders.
ScannerEntry SilentEntry() {
  ScannerEntry entry;
  entry.serialNumber = kNoneText;
  entry.macAddressText = kNoMacAddressText;
  entry.ipAddress = "0.0.0.0";
  entry.hostName = kNoneText;
  return entry;
}

TEST(ScannerKeyTest, MatchesEachKindOfKeyIgnoringLetterCase) {
  struct Row {
    const char* key;
    bool matches;
  };
  const Row rows[] = {
      {"ZQ6200000103", true},       {"zq6200000103", true},     {"ZQ620000010", false},
      {"00-1B-2C-00-01-03", true},  {"00:1b:2c:00:01:03", true}, {"00.1B.2C.00.01.03", true},
      {"00-1B-2C-00-01-04", false}, {"001B2C000103", false},     {"192.168.10.41", true},
      {"192.168.10.4", false},      {"scan-office-2", true},     {"SCAN-OFFICE-2", true},
      {"", false},
  };
  const ScannerEntry entry = NetworkEntry();
  for (const Row& row : rows) EXPECT_EQ(MatchesScannerKey(entry, row.key), row.matches) << row.key;
}

TEST(ScannerKeyTest, PlaceholdersAreNoValuesAndNeverMatch) {
  ScannerEntry entry = SilentEntry();
  EXPECT_EQ(SerialNumberOf(entry), "");
  EXPECT_EQ(MacAddressOf(entry), "");
  EXPECT_EQ(IpAddressOf(entry), "");
  EXPECT_EQ(HostNameOf(entry), "");
  for (const char* key : {kNoneText, kNoMacAddressText, "0.0.0.0", "00:00:00:00:00:00"}) {
    EXPECT_FALSE(MatchesScannerKey(entry, key)) << key;
  }
  // Without a MAC text on the network page, the address read from the scanner counts.
  entry.macAddress = {0x00, 0x1B, 0x2C, 0xAB, 0x00, 0x07};
  entry.macAddressValid = 1;
  EXPECT_EQ(MacAddressOf(entry), "00-1B-2C-AB-00-07");
  EXPECT_TRUE(MatchesScannerKey(entry, "00:1b:2c:ab:00:07"));
  entry.macAddressText = kNoneText;
  EXPECT_TRUE(MatchesScannerKey(entry, "00-1B-2C-AB-00-07"));
}

// The search with a key: only the scanner it names enters the table, also in the automatic mode,
// which otherwise takes the first scanner and ends at an unsupported one.
class KeyedSearchTest : public EngineTest {
 protected:
  // Searches the fleet with this key and mode; answers the product names of the table.
  std::vector<std::string> Search(const std::string& key, bool automatic) {
    sim_.reset();
    DownloadEngine& e = ResetEngine();
    sim_ = std::make_unique<SimFixture>(
        SimFixture::Config({SimFixture::Named("unsupported", {{"supportLevel", 5}}),
                            SimFixture::Named("desk", {{"serialNumber", "ZQ4100000017"}}),
                            SimFixture::Named("office", {{"connection", 4},
                                                         {"network", {{"ip", "192.168.10.41"},
                                                                      {"hostName", "scan-office-2"}}}}),
                            SimFixture::Named("lab", {{"mac", "00-1B-2C-00-00-42"}})}),
        &clock);
    e.automaticMode = automatic ? 1 : 0;
    e.scannerKey = key;
    OpenLibraryThread(e);
    window.Clear();
    StartWorker(e, SearchThread);
    EXPECT_TRUE(window.WaitFor(UM_SEARCH_DONE));
    std::vector<std::string> names;
    for (int i = 0; i < e.scannerCount; ++i) names.push_back(e.scanners[i].productName);
    return names;
  }

  std::unique_ptr<SimFixture> sim_;
};

TEST_F(KeyedSearchTest, OnlyTheNamedScannerEntersTheTable) {
  struct Row {
    const char* key;
    bool automatic;
    std::vector<std::string> names;
  };
  const Row rows[] = {
      {"zq4100000017", true, {"desk"}},
      {"00:1B:2C:00:00:42", true, {"lab"}},
      {"192.168.10.41", true, {"office"}},
      {"SCAN-OFFICE-2", false, {"office"}},
      {"nobody", true, {}},
      // Without a key the automatic search ends at the unsupported first scanner.
      {"", true, {}},
      {"", false, {"desk", "office", "lab"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.key) + (row.automatic ? " -a" : ""));
    EXPECT_EQ(Search(row.key, row.automatic), row.names);
  }
}

}  // namespace
}  // namespace pellamar
