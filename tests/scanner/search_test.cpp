/*
 * Checks which scanners a whole search puts in the engine's table, what each entry holds, and when
 * the search ends early. The fixture's Search builds a simulated fleet, opens the library, runs
 * SearchThread on a worker and returns its end message; the tests then read the engine's table,
 * the progress messages recorded by the window and the simulator's log of calls. In that end
 * message wparam is 1 for a search that ran to its end and 0 for a cancelled one, while lparam
 * counts the scanners enumerated, which can exceed those in the table. The last two tests need no
 * fleet: they hand filled page buffers straight to the page parsers.
 */
#include "scanner/search_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/messages.h"
#include "engine/worker.h"
#include "scanner/inquiry_pages.h"
#include "scanner/open_library_thread.h"
#include "scanner/scan_library_binding.h"
#include "support/engine_fixture.h"
#include "support/sim_fixture.h"

namespace pellamar {
namespace {

using nlohmann::json;

class SearchTest : public EngineTest {
 protected:
  // Opens the library on a fresh engine and fleet, then runs a whole search on a worker thread;
  // answers the end message. `prepare` sets engine fields before the search.
  RecordedMessage Search(json config, const std::function<void(DownloadEngine&)>& prepare = {}) {
    // Tests that loop over rows call Search repeatedly. Assigning the new simulator directly would
    // construct it while the old one still exists, so the old one goes first, before the engine is
    // reset.
    sim_.reset();
    DownloadEngine& e = ResetEngine();
    sim_ = std::make_unique<SimFixture>(std::move(config), &clock);
    OpenLibraryThread(e);
    EXPECT_EQ(e.libraryOpen, 1);
    // Runs with the library open but before the logs are cleared, so library calls made in here do
    // not show up in Calls.
    if (prepare) prepare(e);
    sim_->ClearLog();
    // An end message left from an earlier search would satisfy the wait below at once, so the
    // window is emptied before the worker starts.
    window.Clear();
    StartWorker(e, SearchThread);
    EXPECT_TRUE(window.WaitFor(UM_SEARCH_DONE));
    auto ends = window.Messages(UM_SEARCH_DONE);
    // If the wait timed out there is no message to return; a default one lets the caller's own
    // checks go on instead of reading the back of an empty vector.
    return ends.empty() ? RecordedMessage{} : ends.back();
  }

  std::vector<std::string> ProductNames() {
    std::vector<std::string> names;
    for (int i = 0; i < engine().scannerCount; ++i) names.push_back(engine().scanners[i].productName);
    return names;
  }

  // The UM_PROGRESS values; each moves both bars (lparam 1).
  std::vector<WParam> Progress() {
    const std::vector<WParam> values = window.Values(UM_PROGRESS);
    EXPECT_EQ(window.Values(UM_PROGRESS, 1), values) << "both bars follow";
    return values;
  }

  // Operations the simulator logged for one scanner.
  std::vector<std::string> Calls(const std::string& scanner) {
    std::vector<std::string> calls;
    const json picture = sim_->Describe();
    // Log entries that name no scanner read as an empty string here and are skipped. The
    // enumeration call that returned a scanner counts as one of its calls.
    for (const json& entry : picture["log"]) {
      if (entry.value("scanner", "") == scanner) calls.push_back(entry["op"]);
    }
    return calls;
  }

  std::unique_ptr<SimFixture> sim_;
};

TEST_F(SearchTest, OnlySupportedScannersEnterTheTable) {
  // Each scanner between the first and the last varies one property. Level 6 enters with
  // support146 at 8 but not at 0, and level 5 stays out even with 8. The "FF" identity page is as
  // good as the usual one, while having neither page keeps a scanner out. "last" shows that the
  // refusals before it do not end the search.
  const json fleet = SimFixture::Config({
      SimFixture::Named("lvl7"),
      SimFixture::Named("lvl6-146", {{"supportLevel", 6}, {"support146", 8}}),
      SimFixture::Named("lvl6", {{"supportLevel", 6}, {"support146", 0}}),
      SimFixture::Named("lvl5-146", {{"supportLevel", 5}, {"support146", 8}}),
      SimFixture::Named("page-ff", {{"identityPage", "FF"}}),
      SimFixture::Named("no-page", {{"identityPage", "none"}}),
      SimFixture::Named("kind-7", {{"connection", 7}}),
      SimFixture::Named("no-inquiry", {{"faults", {{{"op", "scanInquiry"}, {"call", 1}, {"result", -1}}}}}),
      SimFixture::Named("no-open", {{"faults", {{{"op", "scanOpenScanner"}, {"call", 1}, {"result", -151}}}}}),
      SimFixture::Named("last"),
  });
  RecordedMessage end = Search(fleet);
  EXPECT_EQ(end.wparam, 1u);
  // All ten were enumerated, although only four enter the table.
  EXPECT_EQ(end.lparam, 10);
  EXPECT_EQ(ProductNames(), (std::vector<std::string>{"lvl7", "lvl6-146", "page-ff", "last"}));
  // One 0 at the start, then one step of 20 per scanner, refused or not. The fifth scanner reaches
  // 100, the sixth starts over at 0 and the tenth ends at 80.
  EXPECT_EQ(Progress(), (std::vector<WParam>{0, 20, 40, 60, 80, 100, 0, 20, 40, 60, 80}));
  // Every scanner the search opened is closed again.
  for (const json& scanner : fleet["scanners"]) {
    EXPECT_EQ(sim_->ScannerInfo(scanner["name"])["open"], 0) << scanner["name"];
  }
  // An unsuitable connection kind is dropped on the hardware type alone, before any open, so there
  // is no close either.
  EXPECT_EQ(Calls("kind-7"), (std::vector<std::string>{"scanGetNextScanner", "scanGetHardwareType"}));
}

TEST_F(SearchTest, EntriesTakeEveryFieldFromTheScannersAnswers) {
  json plain = SimFixture::Named("usb-plain", {{"network", nullptr},
                                   {"inquiry", {{"product", "QS-4100"}}},
                                   {"serialNumber", "ZQ0000000001"},
                                   {"mac", "00-00-00-00-00-00"},
                                   {"variant", 2}});
  json host = SimFixture::NetworkScanner("net-host", "10.1.2.3", "scan-b");
  // The patch merges into the nested objects, so the IP address and host name set by
  // NetworkScanner survive. Build 12345 with suffix "beta" has to come out as "12345-beta", and
  // the ":" separator has to appear both in the MAC text and in macSeparator.
  host.merge_patch({{"firmware", {{"build", 12345}}},
                    {"mac", "00-1B-2C-00-00-22"},
                    {"network",
                     {{"suffix", "beta"},
                      {"macSeparator", ":"},
                      {"vendor", "OEM NORTH"},
                      {"product", "QS-9000 Net"},
                      {"flags", 0x0104}}}});
  json noHost = SimFixture::NetworkScanner("net-nohost", "10.1.2.4", "");
  noHost["mac"] = "00-1B-2C-00-00-33";
  // A host name that merely repeats the IP address counts as none: the entry stores "- none -" and
  // the display name shows the address.
  json sameHost = SimFixture::NetworkScanner("net-same", "10.1.2.5", "10.1.2.5");
  sameHost["mac"] = "00-1B-2C-00-00-44";
  // Texts that fill their whole fields: inquiry vendor and product, the 12-character serial.
  json full = SimFixture::Named("scsi-ff", {{"connection", 2},
                                {"identityPage", "FF"},
                                {"serialNumber", "ABCDEFGHIJKL"},
                                {"inquiry", {{"vendor", "VENDOR12"}, {"product", "ABCDEFGHIJKLMNOP"}}},
                                {"network", nullptr},
                                {"mac", "00-1B-2C-00-00-55"}});
  // With an identity page of only 176 bytes the board and variant letters stay 0, while the MAC
  // address is still found valid. The empty serial number becomes "- none -" with its present flag
  // at 0.
  json shortPage = SimFixture::Named("1394-short", {{"connection", 3},
                                        {"identityLength", 176},
                                        {"serialNumber", ""},
                                        {"inquiry", {{"product", "QS-4100"}}},
                                        {"network", nullptr},
                                        {"mac", "00-1B-2C-00-00-66"}});
  // Connection kind 5 is displayed as USB just like kind 1, but connectionKind keeps the 5.
  json secondUsb = SimFixture::Named("usb2", {{"connection", 5},
                                  {"readiness", 10},
                                  {"inquiry", {{"product", "QS-4100"}}},
                                  {"network", nullptr},
                                  {"serialNumber", "Z2"},
                                  {"mac", "00-00-00-00-00-00"}});
  RecordedMessage end =
      Search(SimFixture::Config({plain, host, noHost, sameHost, full, shortPage, secondUsb}));
  ASSERT_EQ(end.lparam, 7);
  ASSERT_EQ(engine().scannerCount, 7);

  // Members stand in the order in which the rows below list their values; the rows follow the
  // order of the fleet, since entries are compared by index.
  struct Expected {
    std::string displayNameWithBuild;
    std::string vendorName;
    std::string ipAddress;
    std::string hostName;
    std::string macAddressText;
    char16_t macSeparator;
    int32_t macAddressValid;
    std::string serialNumber;
    int32_t serialNumberPresent;
    std::string productId;
    std::string build;
    int32_t connectionKind;
    uint16_t networkFlags;
    uint8_t boardLetter;
    uint8_t variantLetter;
  };
  const std::string noMac = "00-00-00-00-00-00";
  const std::vector<Expected> rows = {
      {"USB - QS-4100 (Build-00000)", "ZELMAR", "0.0.0.0", "- none -", noMac, u'-', 0,
       "ZQ0000000001", 1, "<unknown>", "00000", 1, 0, 'D', 'B'},
      {"IP (scan-b) - QS-9000 Net (Build-12345-beta)", "OEM NORTH", "10.1.2.3", "scan-b",
       "00:1B:2C:00:00:22", u':', 1, host["serialNumber"], 1, "00-SUD-A05", "12345", 4, 0x0104,
       'D', 'A'},
      {"IP (10.1.2.4) - QS-4100 (Build-12000)", "ZELMAR", "10.1.2.4", "- none -",
       "00-1B-2C-00-00-33", u'-', 1, noHost["serialNumber"], 1, "00-SUD-A05", "12000", 4, 4, 'D',
       'A'},
      {"IP (10.1.2.5) - QS-4100 (Build-12000)", "ZELMAR", "10.1.2.5", "- none -",
       "00-1B-2C-00-00-44", u'-', 1, sameHost["serialNumber"], 1, "00-SUD-A05", "12000", 4, 4,
       'D', 'A'},
      {"SCSI - ABCDEFGHIJKLMNOP (Build-00000)", "VENDOR12", "0.0.0.0", "- none -", noMac, u'-', 1,
       "ABCDEFGHIJKL", 1, "<unknown>", "00000", 2, 0, 0, 0},
      {"1394 - QS-4100 (Build-00000)", "ZELMAR", "0.0.0.0", "- none -", noMac, u'-', 1, "- none -",
       0, "<unknown>", "00000", 3, 0, 0, 0},
      {"USB - QS-4100 (Build-00000)", "ZELMAR", "0.0.0.0", "- none -", noMac, u'-', 0, "Z2", 1,
       "<unknown>", "00000", 5, 0, 'D', 'A'},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const ScannerEntry& entry = engine().scanners[i];
    const Expected& row = rows[i];
    EXPECT_EQ(entry.displayNameWithBuild, row.displayNameWithBuild);
    // The short name is the long one cut before its build part: "USB - QS-4100 (Build-00000)"
    // gives "USB - QS-4100".
    EXPECT_EQ(entry.displayName, row.displayNameWithBuild.substr(0, row.displayNameWithBuild.find(" (Build-")));
    EXPECT_EQ(entry.vendorName, row.vendorName);
    EXPECT_EQ(entry.ipAddress, row.ipAddress);
    EXPECT_EQ(entry.hostName, row.hostName);
    EXPECT_EQ(entry.macAddressText, row.macAddressText);
    EXPECT_EQ(entry.macSeparator, row.macSeparator);
    // The flag and the text have different sources. The SCSI scanner has a valid address (flag 1)
    // but no network page, so its text stays at the all-zero placeholder.
    EXPECT_EQ(entry.macAddressValid, row.macAddressValid);
    EXPECT_EQ(entry.serialNumber, row.serialNumber);
    EXPECT_EQ(entry.serialNumberPresent, row.serialNumberPresent);
    EXPECT_EQ(entry.productId, row.productId);
    EXPECT_EQ(entry.build, row.build);
    EXPECT_EQ(entry.connectionKind, row.connectionKind);
    EXPECT_EQ(entry.networkFlags, row.networkFlags);
    EXPECT_EQ(entry.boardLetter, row.boardLetter);
    EXPECT_EQ(entry.variantLetter, row.variantLetter);
    EXPECT_EQ(entry.wizardChecked, 0);
  }
  EXPECT_EQ(engine().scanners[1].buildWithSuffix, "12345-beta");
  EXPECT_EQ(engine().scanners[1].productName, "QS-9000 Net");
  EXPECT_EQ(engine().scanners[4].productName, "ABCDEFGHIJKLMNOP");
  // The six bytes are the same address as the text "00:1B:2C:00:00:22", without separators.
  EXPECT_EQ(engine().scanners[1].macAddress, (std::array<uint8_t, 6>{0, 0x1B, 0x2C, 0, 0, 0x22}));
  EXPECT_EQ(engine().scanners[0].macAddress, (std::array<uint8_t, 6>{}));
  // The restore flags follow the last scanner examined.
  EXPECT_EQ(engine().restoreSerialNumber, 1);
  // "usb2" was examined last, with serial number "Z2" and an all-zero MAC address, so the valid
  // MAC addresses of the scanners before it do not count.
  EXPECT_EQ(engine().restoreMacAddress, 0);
  // The second USB kind answering 10 to the readiness read gets a unit-ready test.
  std::vector<std::string> calls = Calls("usb2");
  EXPECT_NE(std::find(calls.begin(), calls.end(), "scanTestUnitReady"), calls.end());
}

TEST_F(SearchTest, RestoreFlagsFollowTheLastScannerExamined) {
  const json noMac = {{"mac", "00-00-00-00-00-00"}};
  const json noSerial = {{"serialNumber", ""}};
  const json neither = {{"mac", "00-00-00-00-00-00"}, {"serialNumber", ""}};
  struct Row {
    const char* name;
    json first;
    json last;
    int32_t restoreMac;
    int32_t restoreSerial;
  };
  // In each row the first scanner has exactly what the last one lacks, so flags taken from the
  // first, or gathered over both, would give other values. An empty object leaves the fleet's
  // defaults, which have both a MAC address and a serial number.
  const Row rows[] = {
      {"last has neither", json::object(), neither, 0, 0},
      {"last has both", neither, json::object(), 1, 1},
      {"last has only the MAC address", noMac, noSerial, 1, 0},
      {"last has only the serial number", noSerial, noMac, 0, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Search(SimFixture::Config({SimFixture::Named("first", row.first), SimFixture::Named("last", row.last)}));
    ASSERT_EQ(ProductNames(), (std::vector<std::string>{"first", "last"}));
    EXPECT_EQ(engine().restoreMacAddress, row.restoreMac);
    EXPECT_EQ(engine().restoreSerialNumber, row.restoreSerial);
  }
}

TEST_F(SearchTest, ScannerFoundOpenIsExaminedWithoutOpeningAndClosedAfterwards) {
  const json fleet = SimFixture::Config({SimFixture::Named("a"), SimFixture::Named("held"), SimFixture::Named("c")});
  // ASSERT_EQ returns from the function it stands in, here only this lambda: if the open failed,
  // the search would still run.
  RecordedMessage end = Search(fleet, [&](DownloadEngine&) {
    // Opened by this process before the search, so the enumeration reports it open.
    ASSERT_EQ(ScanLibraryBinding::Instance().scanOpenScanner(sim_->ScannerInfo("held")["id"]), 0);
  });
  EXPECT_EQ(end.lparam, 3);
  EXPECT_EQ(ProductNames(), (std::vector<std::string>{"a", "held", "c"}));
  const auto has = [](const std::vector<std::string>& calls, const char* op) {
    return std::find(calls.begin(), calls.end(), op) != calls.end();
  };
  const std::vector<std::string> held = Calls("held");
  // The open made in the preparation was cleared from the log, so an open found here could only be
  // the search's own.
  EXPECT_FALSE(has(held, "scanOpenScanner"));
  EXPECT_TRUE(has(held, "scanInquiry"));
  EXPECT_TRUE(has(held, "scanCloseScanner"));
  EXPECT_TRUE(has(Calls("a"), "scanOpenScanner"));
  // The search closes "held" too, although it did not open it: no scanner stays open after a
  // search.
  for (const char* name : {"a", "held", "c"}) EXPECT_EQ(sim_->ScannerInfo(name)["open"], 0) << name;
}

TEST_F(SearchTest, AutomaticModeAndPartFilesStopEarly) {
  const json unsupported = {{"supportLevel", 5}};
  struct Row {
    const char* name;
    bool automatic;
    bool parts;
    bool firstSupported;
    std::vector<std::string> found;
    LParam enumerated;
  };
  // The automatic mode ends with the first scanner, supported or not. Part files end the search at
  // an unsupported first scanner but otherwise take the whole fleet. The interactive search passes
  // over the unsupported one and goes on, so it enumerates three and keeps two.
  const std::vector<Row> rows = {
      {"automatic, supported first", true, false, true, {"first"}, 1},
      {"automatic, unsupported first", true, false, false, {}, 1},
      {"part files, unsupported first", false, true, false, {}, 1},
      {"part files, supported first", false, true, true, {"first", "second", "third"}, 3},
      {"interactive, unsupported first", false, false, false, {"second", "third"}, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    json fleet = SimFixture::Config({SimFixture::Named("first", row.firstSupported ? json::object() : unsupported),
                                     SimFixture::Named("second"), SimFixture::Named("third")});
    RecordedMessage end = Search(fleet, [&](DownloadEngine& e) {
      e.automaticMode = row.automatic;
      e.commandLineParts = row.parts;
    });
    EXPECT_EQ(end.wparam, 1u);
    EXPECT_EQ(end.lparam, row.enumerated);
    EXPECT_EQ(ProductNames(), row.found);
  }
}

TEST_F(SearchTest, TableHoldsAtMostOneHundredScanners) {
  // The simulator offers at most 100 scanners: the search must stop with the 100th, without
  // asking the enumeration for another one.
  std::vector<json> scanners;
  for (int i = 0; i < 100; ++i) scanners.push_back(SimFixture::Named("s" + std::to_string(i)));
  RecordedMessage end = Search(SimFixture::Config(scanners));
  EXPECT_EQ(end.wparam, 1u);
  EXPECT_EQ(end.lparam, 100);
  EXPECT_EQ(engine().scannerCount, 100);
  EXPECT_EQ(engine().scanners[99].productName, "s99");
  const json picture = sim_->Describe();
  size_t enumerations = 0;
  // The comparison adds 1 for a match and 0 otherwise. The first call yields "s0" and the
  // hundredth "s99"; a 101st would mean that the search asked again with a full table.
  for (const json& entry : picture["log"]) enumerations += entry["op"] == "scanGetNextScanner";
  EXPECT_EQ(enumerations, 100u);
}

TEST_F(SearchTest, CancelEndsTheSearchWithAnEmptyTable) {
  RecordedMessage end =
      Search(SimFixture::Config({SimFixture::Named("a"), SimFixture::Named("b", {{"supportLevel", 1}}), SimFixture::Named("c"), SimFixture::Named("d")}),
             [&](DownloadEngine& e) {
               // The request comes while "b" is examined; it is seen after the next added one.
               window.On(UM_PROGRESS, [&e](const RecordedMessage& m) {
                 // Progress runs 0 at the start, 20 for "a" and 40 for "b". As "b" is unsupported,
                 // the search moves on to "c" (60), fills its entry at index 1 and only then
                 // notices the request, so "d" is never reached.
                 if (m.wparam == 40) RequestCancel(e);
                 return 0;
               });
             });
  // The 0 marks the cancel, and the count is 0 as well, although three scanners had been
  // enumerated.
  EXPECT_EQ(end.wparam, 0u);
  EXPECT_EQ(end.lparam, 0);
  EXPECT_EQ(engine().scannerCount, 0);
  EXPECT_EQ(Progress(), (std::vector<WParam>{0, 20, 40, 60}));
  EXPECT_EQ(engine().scanners[1].productName, "c");  // filled, but not counted
  EXPECT_TRUE(Calls("d").empty());
  EXPECT_FALSE(IsWorkerRunning(engine()));
}

TEST_F(SearchTest, ClosedLibraryFindsNothing) {
  // Search has already checked that the library opened, so it is closed again here, both in the
  // library itself and in the engine's flag.
  RecordedMessage end = Search(SimFixture::Config({SimFixture::Named("a")}), [](DownloadEngine& e) {
    ScanLibraryBinding::Instance().scanCloseLib();
    e.libraryOpen = 0;
  });
  // Finding nothing is a completed search, not a cancelled one: wparam stays 1, and the single
  // progress value is the initial 0.
  EXPECT_EQ(end.wparam, 1u);
  EXPECT_EQ(end.lparam, 0);
  EXPECT_EQ(engine().scannerCount, 0);
  EXPECT_EQ(Progress(), std::vector<WParam>{0});
}

TEST_F(SearchTest, PackageBesideTheProgramKeepsTheScannersItFits) {
  json fits = SimFixture::Named("fits");
  json otherBoard = SimFixture::Named("other-board", {{"boardLetter", "E"}});
  // A product id of "00" counts as unset, so this scanner cannot be judged against the package.
  json unsetModel = SimFixture::Named("unset-model", {{"productId", "00"}});
  json config = SimFixture::Config({fits, otherBoard, unsetModel});
  RecordedMessage end = Search(config, [&](DownloadEngine& e) {
    e.packageBesideProgram = 1;
    e.packageFolder = sim_->WritePackage();  // build 12500 for boards D and F
  });
  // "other-board" was enumerated and counted, but the package has nothing for board E, so it does
  // not enter the table.
  EXPECT_EQ(end.lparam, 3);
  EXPECT_EQ(ProductNames(), (std::vector<std::string>{"fits", "unset-model"}));
  EXPECT_EQ(engine().scanners[0].firmwareStatus, kFirmwareOlder);
  // Never judged: offered the update, not taken for "already updated".
  EXPECT_EQ(engine().scanners[1].firmwareStatus, kFirmwareOlder);
  EXPECT_EQ(prompts.BoxCount(), 0u);
  std::vector<std::string> calls = Calls("unset-model");
  // No write buffer call at all: the package's description was never sent to the scanner whose
  // model is unset.
  EXPECT_EQ(std::find(calls.begin(), calls.end(), "scanWriteBuffer"), calls.end());
}

TEST(ScannerPagesTest, NetworkTextsStayWithinTheirFields) {
  // Every field filled to its edge without a terminator, each with its own letter.
  PageBuffer page{};
  struct Field {
    size_t at;
    size_t room;
    char letter;
  };
  // The fields adjoin without gaps: 4 + 10 = 14, 14 + 30 = 44, and so on up to 182 + 65 = 247,
  // where the flags begin. A parser reading past one field would therefore pick up the next one's
  // letter.
  const Field fields[] = {{4, 10, 'b'},  {14, 30, 'i'},  {44, 16, 'p'},  {60, 40, 's'},
                          {100, 18, 'm'}, {118, 32, 'v'}, {150, 32, 'n'}, {182, 65, 'h'}};
  for (const Field& f : fields) std::fill_n(page.begin() + f.at, f.room, f.letter);
  page[1] = kNetworkPage;
  // The flags are stored with the high byte first: 0x12 followed by 0x34 reads as 0x1234.
  page[247] = 0x12;
  page[248] = 0x34;
  NetworkPage parsed = ParseNetworkPage(page);
  EXPECT_EQ(parsed.build, std::string(10, 'b'));
  EXPECT_EQ(parsed.ipAddress, std::string(30, 'i'));
  EXPECT_EQ(parsed.productId, std::string(16, 'p'));
  EXPECT_EQ(parsed.suffix, std::string(40, 's'));
  EXPECT_EQ(parsed.macText, std::string(18, 'm'));
  EXPECT_EQ(parsed.vendor, std::string(32, 'v'));
  EXPECT_EQ(parsed.product, std::string(32, 'n'));
  EXPECT_EQ(parsed.hostName, std::string(65, 'h'));
  EXPECT_EQ(parsed.flags, 0x1234);

  // 8-bit texts come out as UTF-8.
  page[14] = 0xE9;
  // The zero ends the text after one byte, although the old letters still follow it. That byte,
  // 0xE9, is the code point U+00E9, which takes two bytes in UTF-8.
  page[15] = 0;
  EXPECT_EQ(ParseNetworkPage(page).ipAddress, "\xC3\xA9");
}

TEST(ScannerPagesTest, SerialNumberIsTwelveCharactersAtMost) {
  PageBuffer page{};
  // The filler surrounds the serial number, so a thirteenth character or a wrong start would show
  // as an "x". It also overwrites the page code in byte 1, which is why the code is set after each
  // fill.
  page.fill('x');
  std::fill_n(page.begin() + 129, 12, 'C');
  page[1] = kIdentityPage;
  EXPECT_EQ(IdentitySerialNumber(page), std::string(12, 'C'));
  page.fill('x');
  // On the alternative page the serial number starts three bytes later, at 132 instead of 129.
  // Reading it from 129 would give three "x" and nine "F".
  std::fill_n(page.begin() + 132, 12, 'F');
  page[1] = kIdentityPageAlternative;
  EXPECT_EQ(IdentitySerialNumber(page), std::string(12, 'F'));
  // A zero in the first position makes the serial number empty, whatever follows it.
  page[132] = 0;
  EXPECT_EQ(IdentitySerialNumber(page), "");
}

}  // namespace
}  // namespace pellamar
