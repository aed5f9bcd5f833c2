// --list on a simulated fleet of mixed scanners: the search, the verdicts on a package, the table
// and the JSON document.
#include "terminal/scanner_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/engine_fixture.h"
#include "support/sim_fixture.h"
#include "terminal/listing_output.h"
#include "terminal/terminal_companion.h"

namespace pellamar {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// A fleet with one scanner of each kind the listing tells apart; the package (build 12500)
// supports the hardware types SUD and SUE only.
json MixedFleet() {
  // "old-model" is the scanner the listing leaves out because of its support level, so seven are
  // found and six listed. Builds 12500, 13000 and 12000 lie at, above and below the package's
  // 12500. "lab" has no network page, so its configured build does not reach the listing, which
  // shows 00000 and still offers the update.
  return SimFixture::Config({
      SimFixture::Named("desk", {{"serialNumber", "ZQ4100000017"},
                                 {"mac", "00-1B-2C-00-00-11"},
                                 {"firmware", {{"build", 12500}}}}),
      SimFixture::Named("old-model", {{"supportLevel", 5}}),
      SimFixture::Named("office", {{"connection", 4},
                                   {"reinitialises", false},
                                   {"serialNumber", "ZQ6200000103"},
                                   {"mac", "00-1B-2C-00-01-03"},
                                   {"network", {{"ip", "192.168.10.41"}, {"hostName", "scan-office-2"}}},
                                   {"firmware", {{"build", 13000}}}}),
      SimFixture::Named("lab", {{"serialNumber", ""},
                                {"network", nullptr},
                                {"mac", "00-1B-2C-00-00-42"},
                                {"firmware", {{"build", 12000}, {"suffix", "beta"}}}}),
      SimFixture::Named("foreign", {{"boardLetter", "F"}, {"productId", "00-SUF-B02"}}),
      SimFixture::Named("unset", {{"productId", "00"}}),
      SimFixture::Named("broken", {{"connection", 3}, {"firmware", {{"condition", "incomplete"}}}}),
  });
}

// Adds a replaceable simulated fleet to the engine, window, clock and prompts that come from
// EngineTest.
class ScannerListingTest : public EngineTest {
 protected:
  void UseFleet(const json& config) {
    // The old fleet is destroyed first. Assigning alone would build the new one while the old one
    // was still alive.
    sim_.reset();
    sim_ = std::make_unique<SimFixture>(config, &clock);
  }
  // Needs a fleet from UseFleet, since sim_ is empty before that. The file name is appended
  // directly, so the folder returned by WritePackage has to end in a separator.
  std::string Package() {
    return sim_->WritePackage("package", {{"hardware", {"SUD", "SUE"}}}) + "release.nfo";
  }

  std::unique_ptr<SimFixture> sim_;
};

TEST_F(ScannerListingTest, ListsEverySupportedScannerWithItsVerdict) {
  UseFleet(MixedFleet());
  const std::string package = Package();

  // The function passed last supplies the library path that the listing reports; the JSON test
  // leaves it out and gets null.
  const ScannerListing listing = ListScanners(engine(), package, [] { return "lib.so"; });

  EXPECT_TRUE(listing.libraryOpened);
  EXPECT_EQ(listing.libraryPath, "lib.so");
  // Counts the unsupported scanner as well, unlike the list itself.
  EXPECT_EQ(listing.found, 7);
  EXPECT_EQ(listing.packagePath, package);
  EXPECT_EQ(listing.packageBuild, "12500-main-3.22");
  struct Expected {
    const char* product;
    PackageVerdict verdict;
  };
  // Same order as the fleet, with "old-model" missing between "desk" and "office".
  const Expected expected[] = {
      {"desk", PackageVerdict::kCurrent},     {"office", PackageVerdict::kNewer},
      {"lab", PackageVerdict::kUpdate},       {"foreign", PackageVerdict::kUnsupported},
      {"unset", PackageVerdict::kUpdate},     {"broken", PackageVerdict::kUpdate},
  };
  // A wrong size ends the test before the loop can index past the end of the list.
  ASSERT_EQ(listing.scanners.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].product);
    // Numbers run from 1 over the listed scanners only: "office" is third in the fleet but gets
    // index 2.
    EXPECT_EQ(listing.scanners[i].index, static_cast<int>(i) + 1);
    EXPECT_EQ(listing.scanners[i].entry.productName, expected[i].product);
    EXPECT_EQ(listing.scanners[i].verdict, expected[i].verdict);
  }
  // One unsupported scanner does not spoil the result while the package suits others.
  EXPECT_EQ(ListingExitCode(listing), 0);
  // The library is closed again, and no scanner stays open.
  const json picture = sim_->Describe();
  // The simulator's own account is checked as well as the engine's flag, so a flag cleared without
  // closing the library would be noticed.
  EXPECT_FALSE(picture["library"]["open"].get<bool>()) << picture["library"];
  for (const json& scanner : picture["scanners"]) EXPECT_EQ(scanner["open"], 0) << scanner["name"];
  EXPECT_EQ(engine().libraryOpen, 0);
  EXPECT_EQ(engine().notifyWindow, &window) << "the engine's window is put back";
}

// The JSON document against its schema: every field present with its type, null where the
// scanner reports nothing.
TEST_F(ScannerListingTest, TheJsonDocumentFollowsSchema1) {
  UseFleet(MixedFleet());
  const json document = json::parse(ListingJson(ListScanners(engine(), Package()), "3.22"));

  EXPECT_EQ(document["schema"], 1);
  // The ordinary json type sorts its keys, so only ordered_json can show which one was written
  // first. An empty listing is enough for that.
  EXPECT_EQ(nlohmann::ordered_json::parse(ListingJson({}, "3.22")).begin().key(), "schema")
      << "schema comes first";
  EXPECT_EQ(document["program"], json({{"name", "Pellamar"}, {"version", "3.22"}}));
  EXPECT_TRUE(document["library"]["opened"].get<bool>());
  EXPECT_EQ(document["library"]["result"], 0);
  EXPECT_TRUE(document["library"]["path"].is_null()) << "no path asked for";
  EXPECT_EQ(document["package"]["build"], "12500-main-3.22");
  EXPECT_EQ(document["found"], 7);
  const json& scanners = document["scanners"];
  ASSERT_EQ(scanners.size(), 6u);
  for (const json& s : scanners) {
    SCOPED_TRACE(s.dump());
    // Two integers, six texts and five optional fields make the 13. A new field has to be added to
    // one of these groups and to this number.
    EXPECT_EQ(s.size(), 13u) << "no field more or less";
    EXPECT_TRUE(s["index"].is_number_integer());
    EXPECT_TRUE(s["connectionKind"].is_number_integer());
    for (const char* text : {"displayName", "vendor", "product", "build", "connection", "verdict"}) {
      EXPECT_TRUE(s[text].is_string()) << text;
    }
    for (const char* optional : {"productId", "serialNumber", "macAddress", "ipAddress", "hostName"}) {
      EXPECT_TRUE(s[optional].is_string() || s[optional].is_null()) << optional;
    }
  }
  // Both sides are parsed values, so neither the spacing nor the order of the fields matters.
  EXPECT_EQ(scanners[0], json::parse(R"({
      "index": 1, "displayName": "USB - desk", "vendor": "ZELMAR", "product": "desk",
      "productId": "00-SUD-A05", "build": "12500", "connection": "USB", "connectionKind": 1,
      "serialNumber": "ZQ4100000017", "macAddress": "00-1B-2C-00-00-11", "ipAddress": null,
      "hostName": null, "verdict": "current"})"));
  // A scanner on the network shows its host name in the display name. The table test leaves the
  // host name empty and gets the address there instead.
  EXPECT_EQ(scanners[1]["displayName"], "IP (scan-office-2) - office");
  EXPECT_EQ(scanners[1]["ipAddress"], "192.168.10.41");
  EXPECT_EQ(scanners[1]["hostName"], "scan-office-2");
  EXPECT_EQ(scanners[1]["verdict"], "newer");
  // No network page: the MAC address read from the scanner, no serial number, no product id.
  EXPECT_EQ(scanners[2]["macAddress"], "00-1B-2C-00-00-42");
  // An empty serial number becomes null rather than an empty text, so readers of the document have
  // one form for "not known".
  EXPECT_TRUE(scanners[2]["serialNumber"].is_null());
  EXPECT_TRUE(scanners[2]["productId"].is_null());
  EXPECT_EQ(scanners[2]["build"], "00000") << "no network page, no build";
  // Its product id contains SUF, which is not among the package's SUD and SUE.
  EXPECT_EQ(scanners[3]["verdict"], "unsupported");
  EXPECT_EQ(scanners[5]["connection"], "1394");
}

TEST_F(ScannerListingTest, TheTableHasALinePerScannerAndSaysWhatWasLeftOut) {
  // "office" has an empty host name here, so its address stands both in the display name and in
  // the last column.
  UseFleet(SimFixture::Config(
      {SimFixture::Named("desk", {{"serialNumber", "ZQ4100000017"}, {"mac", "00-1B-2C-00-00-11"}}),
       SimFixture::Named("old-model", {{"supportLevel", 5}}),
       SimFixture::Named("office", {{"connection", 4},
                                    {"serialNumber", "ZQ6200000103"},
                                    {"mac", "00-1B-2C-00-01-03"},
                                    {"network", {{"ip", "192.168.10.41"}, {"hostName", ""}}},
                                    {"firmware", {{"build", 12500}}}})}));
  const std::string package = sim_->WritePackage("package") + "release.nfo";

  EXPECT_EQ(ListingTable(ListScanners(engine(), "")),
            "#  Scanner                      Build  Connection  Serial number  MAC address        "
            "IP address or host name\n"
            "1  USB - desk                   12000  USB         ZQ4100000017   00-1B-2C-00-00-11  -\n"
            "2  IP (192.168.10.41) - office  12500  IP          ZQ6200000103   00-1B-2C-00-01-03  "
            "192.168.10.41\n"
            "Found 1 unsupported scanner(s).\n");
  // With a package the address column is no longer the last one and is padded too: "-" is filled
  // up to the 23 characters of its heading plus two blanks. Build 12000 is below 12500 and would
  // be updated, while 12500 is already there.
  EXPECT_EQ(ListingTable(ListScanners(engine(), package)),
            "Package: " + package + " (build 12500-main-3.22)\n"
            "#  Scanner                      Build  Connection  Serial number  MAC address        "
            "IP address or host name  Package\n"
            "1  USB - desk                   12000  USB         ZQ4100000017   00-1B-2C-00-00-11  "
            "-                        would be updated\n"
            "2  IP (192.168.10.41) - office  12500  IP          ZQ6200000103   00-1B-2C-00-01-03  "
            "192.168.10.41            already at this firmware\n"
            "Found 1 unsupported scanner(s).\n");
}

// A scanner's texts cannot forge lines of the table nor send commands to the terminal: their
// line ends and other control characters show as '?', one each.
TEST_F(ScannerListingTest, TheTableShowsControlCharactersOfScannersAsQuestionMarks) {
  // The name carries a line end followed by text that looks like a second row, and the serial
  // number carries an escape sequence.
  UseFleet(SimFixture::Config({SimFixture::Named(
      "d\r\n2  USB - x", {{"serialNumber", "ZQ\x1b[2J17"}, {"mac", "00-1B-2C-00-00-11"}})}));

  const std::string table = ListingTable(ListScanners(engine(), ""));
  // One line end for the heading and one for the single scanner. A third would mean that the name
  // had broken its row in two.
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 2) << table;
  EXPECT_NE(table.find("1  USB - d??2  USB - x  12000  USB         ZQ?[2J17"),
            std::string::npos)
      << table;
  EXPECT_EQ(table.find('\x1b'), std::string::npos);
  EXPECT_EQ(table.find('\r'), std::string::npos);
}

TEST_F(ScannerListingTest, ExitCodeAndTextWhenNothingCanBeUpdated) {
  struct Row {
    const char* name;
    json config;
    bool package;
    int exitCode;
    // Left empty where the row checks only the exit code.
    std::string table;
  };
  // The third row has a scanner that is supported in itself but not by the package, and that gives
  // 1 as well. The row with the failing library has to stay last, because the check after the loop
  // reads the most recent message box.
  const Row rows[] = {
      {"no scanner", SimFixture::Config({}), false, 1, "No supported scanners found!\n"},
      {"only unsupported ones", SimFixture::Config({SimFixture::Named("a", {{"supportLevel", 5}})}),
       false, 1, "No supported scanners found!\nFound 1 unsupported scanner(s).\n"},
      {"the package supports none",
       SimFixture::Config({SimFixture::Named("f", {{"boardLetter", "F"}, {"productId", "00-SUF-B02"}})}),
       true, 1, ""},
      {"the library cannot be opened",
       {{"library", {{"openResult", -118}}}, {"scanners", json::array()}}, false, 1, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Comes before the listing because Package writes into the current fleet's folder, and a fleet
    // left from the row before would give wrong results.
    UseFleet(row.config);
    const ScannerListing listing = ListScanners(engine(), row.package ? Package() : "");
    EXPECT_EQ(ListingExitCode(listing), row.exitCode);
    if (!row.table.empty()) {
      EXPECT_EQ(ListingTable(listing), row.table);
    }
  }
  // The library's refusal was shown as the search shows it.
  EXPECT_EQ(prompts.BoxTexts().back(), "Unable to open scanner library! (rc=-118)");
}

// Covers the order of the search: a named package first, then the current folder, then the
// program's folder.
TEST(ListedPackagePathTest, TakesTheNamedPackageOrTheOneBesideTheProgram) {
  const fs::path root = fs::temp_directory_path() / ("pellamar-listed-" + std::to_string(getpid()));
  fs::create_directories(root / "pkg");
  fs::create_directories(root / "program");
  // Holds no package description, so a search starting here has to fall back on the program's
  // folder.
  fs::create_directories(root / "elsewhere");
  std::ofstream(root / "pkg" / "release.nfo") << "#BUILD=12500\n";
  std::ofstream(root / "program" / "release.nfo") << "#BUILD=12400\n";
  const fs::path saved = fs::current_path();
  fs::current_path(root / "elsewhere");
  // The closing slash is needed, as the expected path is this text with the file name put straight
  // after it.
  const std::string program = (root / "program").string() + "/";

  std::string error;
  // A folder stands for the description inside it, and naming that file directly gives the same
  // path.
  EXPECT_EQ(ListedPackagePath((root / "pkg").string(), program, &error),
            (root / "pkg" / "release.nfo").string());
  EXPECT_EQ(ListedPackagePath((root / "pkg" / "release.nfo").string(), program, &error),
            (root / "pkg" / "release.nfo").string());
  EXPECT_EQ(error, "");
  EXPECT_EQ(ListedPackagePath(std::nullopt, program, &error), program + "release.nfo");
  // Finding nothing is no error when no package was named: the path is empty, and the later check
  // shows that no message was set.
  EXPECT_EQ(ListedPackagePath(std::nullopt, "", &error), "");
  fs::current_path(root / "pkg");
  // The path comes back relative, so it holds only while the current folder stays the same.
  EXPECT_EQ(ListedPackagePath(std::nullopt, program, &error), "release.nfo") << "the current folder first";
  EXPECT_EQ(error, "");

  // A named package that cannot be read gives a message instead of falling back, even though the
  // current folder holds a usable description.
  EXPECT_EQ(ListedPackagePath((root / "missing").string(), program, &error), "");
  EXPECT_EQ(error, "--package: cannot read the package description \"" + (root / "missing").string() +
                       "\".");
  // Leaves the scratch folder before it is deleted, so that later tests in this process still have
  // a valid current folder.
  fs::current_path(saved);
  fs::remove_all(root);
}

}  // namespace
}  // namespace pellamar
