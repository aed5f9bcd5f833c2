// The terminal companion run by the built program as a process without a display: bad long
// options, --help, --version, --list (--json) on a simulated fleet, and -a --scanner KEY.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/program_fixture.h"

namespace pellamar {
namespace {

using nlohmann::json;

class TerminalCompanionTest : public ProgramFixture {
 protected:
  // A fleet newer than the sample package: an automatic run takes its scanner, judges the
  // package and ends with 0 without writing anything (no restart, no real-time wait).
  void WriteNewerFleet() {
    const json newer = {{"build", 13000}};
    WriteFleet({Scanner("desk", {{"serialNumber", "ZQ4100000017"},
                                 {"mac", "00-1B-2C-00-00-11"},
                                 {"firmware", newer}}),
                Scanner("office", {{"connection", 4},
                                   {"serialNumber", "ZQ6200000103"},
                                   {"mac", "00-1B-2C-00-01-03"},
                                   {"network", {{"ip", "192.168.10.41"}, {"hostName", "scan-office-2"}}},
                                   {"firmware", newer}}),
                Scanner("lab", {{"serialNumber", "ZQ4100000042"},
                                {"mac", "00-1B-2C-00-00-42"},
                                {"firmware", newer}}),
                Scanner("old-model", {{"supportLevel", 5}, {"serialNumber", "ZQ0000000005"}})});
  }

  // The scanners the program reserved for a job, by name, from the simulator's command log as
  // the picture library saw it right after each close of the library.
  std::vector<std::string> ReservedScanners() {
    std::vector<std::string> names;
    for (const json& picture : Pictures()) {
      for (const json& entry : picture["afterClose"].value("log", json::array())) {
        if (entry.value("op", "") == "scanReserveUnit") names.push_back(entry.value("scanner", ""));
      }
    }
    return names;
  }
};

TEST_F(TerminalCompanionTest, BadLongOptionsEndWithAMessageAndCode2) {
  struct Row {
    std::vector<std::string> arguments;
    const char* message;
  };
  const Row rows[] = {
      {{"--lsit"}, "pellamar: Unknown option \"--lsit\".\nTry \"pellamar --help\".\n"},
      {{"-a", "--scanner"}, "pellamar: Option \"--scanner\" needs a value: --scanner KEY.\n"},
      {{"--scanner", "ZQ4100000017"},
       "pellamar: Option \"--scanner\" is used only in the automatic mode (-a, -d or -o) or with \"--history\".\n"},
      {{"--list", "-o"},
       "pellamar: Option \"--list\" cannot be combined with -a, -d, -o or part files.\n"},
      {{"--json"}, "pellamar: Option \"--json\" is used only with \"--list\" or \"--history\".\n"},
      {{"--list", "--package", "/nowhere/release.nfo"},
       "pellamar: --package: cannot read the package description \"/nowhere/release.nfo\".\n"},
  };
  WriteFleet({Scanner("desk")});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments.front());
    auto run = Start(row.arguments, folder());
    ASSERT_TRUE(run->Finish(SecondsFromNow(kRunSeconds))) << Describe(*run);
    EXPECT_EQ(run->exitCode(), 2) << Describe(*run);
    EXPECT_EQ(run->err().rfind(row.message, 0), 0u) << Describe(*run);
    EXPECT_EQ(run->out(), "") << Describe(*run);
  }
  EXPECT_TRUE(OpenResults().empty()) << "the library was never opened";
}

TEST_F(TerminalCompanionTest, HelpAndVersion) {
  auto help = Start({"--help"}, folder());
  ASSERT_TRUE(help->Finish(SecondsFromNow(kRunSeconds))) << Describe(*help);
  EXPECT_EQ(help->exitCode(), 0);
  EXPECT_EQ(help->out().rfind("Usage: pellamar [-a | -d | -o] [--scanner KEY] [part files]\n", 0), 0u)
      << help->out();
  EXPECT_EQ(help->err(), "");

  auto version = Start({"--version"}, folder());
  ASSERT_TRUE(version->Finish(SecondsFromNow(kRunSeconds))) << Describe(*version);
  EXPECT_EQ(version->exitCode(), 0);
  EXPECT_EQ(version->out(),
            std::string("Pellamar 3.22\nScanner library: ") + PELLAMAR_SIM_LIBRARY + "\n");
}

// Without a display and without Qt: the fleet as JSON, the package judged, the library closed.
TEST_F(TerminalCompanionTest, ListJsonRunsWithoutADisplayAndClosesTheLibrary) {
  WriteNewerFleet();
  const std::string package = WritePackage("pkg");

  RunOptions throughPicture;
  throughPicture.throughPictureLibrary = true;
  auto run = Start({"--list", "--json", "--package", package}, folder(), throughPicture);
  ASSERT_TRUE(run->Finish(SecondsFromNow(kRunSeconds))) << Describe(*run);
  EXPECT_EQ(run->exitCode(), 0) << Describe(*run);
  EXPECT_EQ(run->err(), "") << "nothing of Qt, no box";

  const json document = json::parse(run->out(), nullptr, false);
  ASSERT_FALSE(document.is_discarded()) << run->out();
  EXPECT_EQ(document["schema"], 1);
  EXPECT_EQ(document["library"]["path"], PELLAMAR_PICTURE_LIBRARY);
  EXPECT_EQ(document["package"]["path"], package + "/release.nfo");
  EXPECT_EQ(document["found"], 4);
  std::vector<std::string> serials;
  for (const json& scanner : document["scanners"]) {
    serials.push_back(scanner["serialNumber"]);
    EXPECT_EQ(scanner["verdict"], "newer");
  }
  EXPECT_EQ(serials, (std::vector<std::string>{"ZQ4100000017", "ZQ6200000103", "ZQ4100000042"}));

  // Opened once and closed again.
  EXPECT_EQ(OpenResults(), (std::vector<int>{0}));
  const std::vector<json> pictures = Pictures();
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_FALSE(pictures[0]["afterClose"]["library"].value("open", true));
}

TEST_F(TerminalCompanionTest, ListTableAndItsExitCodeWithoutScanners) {
  WriteFleet({Scanner("old-model", {{"supportLevel", 5}})});
  auto run = Start({"--list"}, folder());
  ASSERT_TRUE(run->Finish(SecondsFromNow(kRunSeconds))) << Describe(*run);
  EXPECT_EQ(run->exitCode(), 1);
  EXPECT_EQ(run->out(), "No supported scanners found!\nFound 1 unsupported scanner(s).\n");
}

// Each kind of key takes its scanner (and no other), letter case and MAC separators aside.
TEST_F(TerminalCompanionTest, ScannerKeyTakesTheNamedScanner) {
  WriteNewerFleet();
  const std::string package = WritePackage("pkg");
  struct Row {
    const char* key;
    const char* scanner;
  };
  const Row rows[] = {
      {"zq4100000042", "lab"},
      {"00:1b:2c:00:00:42", "lab"},
      {"192.168.10.41", "office"},
      {"SCAN-OFFICE-2", "office"},
      {"ZQ4100000017", "desk"},
  };
  RunOptions throughPicture;
  throughPicture.throughPictureLibrary = true;
  size_t before = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    auto run = Start({"-a", "--scanner", row.key}, package, throughPicture);
    ASSERT_TRUE(run->Finish(SecondsFromNow(kRunSeconds))) << Describe(*run);
    EXPECT_EQ(run->exitCode(), 0) << Describe(*run);
    const std::vector<std::string> reserved = ReservedScanners();
    ASSERT_GT(reserved.size(), before) << Describe(*run);
    EXPECT_EQ(std::vector<std::string>(reserved.begin() + static_cast<long>(before), reserved.end()),
              std::vector<std::string>(reserved.size() - before, row.scanner));
    before = reserved.size();
  }
}

TEST_F(TerminalCompanionTest, AScannerKeyThatNamesNoScannerEndsWith1) {
  WriteNewerFleet();
  const std::string package = WritePackage("pkg");
  // The unsupported scanner's serial number: it never enters the table.
  for (const char* key : {"ZQ0000000005", "no-such-scanner"}) {
    SCOPED_TRACE(key);
    auto run = Start({"-a", "--scanner", key}, package);
    ASSERT_TRUE(run->Finish(SecondsFromNow(kRunSeconds))) << Describe(*run);
    EXPECT_EQ(run->exitCode(), 1) << Describe(*run);
    EXPECT_TRUE(HoldsInOrder(run->out(),
                             {"Searching for scanners ...",
                              std::string("No supported scanner has the serial number, MAC "
                                          "address, IP address or host name \"") +
                                  key + "\"."}))
        << Describe(*run);
    EXPECT_EQ(run->out().find("Open device"), std::string::npos) << Describe(*run);
  }
}

// A job that fails on the scanner the key named ends with its own reason; the key did name a
// scanner, so nothing says otherwise.
TEST_F(TerminalCompanionTest, AFailedJobOnTheNamedScannerShowsOnlyItsReason) {
  WriteFleet({Scanner("desk", {{"faults", {{{"op", "scanWriteBuffer"}, {"buffer", 133},
                                            {"call", 2}, {"deviceError", 7}}}}})});
  const std::string package = WritePackage("pkg");
  auto run = Start({"-a", "--scanner", "ZQ4100000017"}, package);
  ASSERT_TRUE(run->Finish(SecondsFromNow(kRunSeconds))) << Describe(*run);
  EXPECT_EQ(run->exitCode(), 1) << Describe(*run);
  EXPECT_TRUE(HoldsInOrder(run->out(), {"Open device ...", "Invalid firmware part file (main.qel)!"}))
      << Describe(*run);
  EXPECT_EQ(run->out().find("No supported scanner has"), std::string::npos) << Describe(*run);
}

}  // namespace
}  // namespace pellamar
