// Two automatic runs of the built program at the same time on one simulated fleet. The first is
// stopped by the gate library at a chosen call while the second runs to its end, so the overlap
// is the same at every run of the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/program_fixture.h"
#include "e2e/user_files.h"

namespace pellamar {
namespace {

using nlohmann::json;

class TwoProgramsTest : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    std::filesystem::create_directories(folder() + "/config/Zelmar");
    std::ofstream(Profile()) << "[Recent%20Firmware%20Packages]\nFile1=/srv/fw/release.nfo\n"
                                "File2=/srv/old/release.nfo\n\n[Settings]\n"
                                "Last%20FW%20Part=/srv/parts\n";
  }

  std::string Profile() const { return folder() + "/config/Zelmar/Pellamar.conf"; }

  Gate MakeGate(const std::string& name, const std::string& call) {
    const std::string gateFolder = folder() + "/gate-" + name;
    std::filesystem::create_directories(gateFolder);
    return {gateFolder, call};
  }

  // The first run, stopped at the gate's call.
  std::unique_ptr<ChildProcess> StartHeld(const std::string& workingFolder, const Gate& gate) {
    return Start({"-a"}, workingFolder,
                 {.throughGateLibrary = true, .environment = gate.Environment()});
  }

  // The simulator's state file still parses, and no process found it broken (a broken one is
  // renamed to "<state>.corrupt-<date>-<time>").
  void ExpectStateIntact() {
    std::ifstream state(folder() + "/state.json");
    EXPECT_FALSE(json::parse(state, nullptr, false).is_discarded()) << "state.json does not parse";
    for (const auto& entry : std::filesystem::directory_iterator(folder())) {
      EXPECT_EQ(entry.path().filename().string().find(".corrupt-"), std::string::npos)
          << entry.path();
    }
  }

  void ExpectUpdatedOnce(const std::string& name) {
    const json scanner = ShownScanner(name);
    EXPECT_EQ(scanner.value("build", 0), 12500) << scanner.dump(2);
    // Updated twice, the previous build would be the package's own.
    EXPECT_EQ(scanner.value("previousBuildId", ""), "12000") << scanner.dump(2);
    EXPECT_EQ(scanner.value("condition", ""), "complete") << scanner.dump(2);
  }

  // Hardware type SUF, so a package for SUD does not fit it (and the other way round): each run
  // takes the scanner its package fits.
  static json BoardF(const std::string& name) {
    return Scanner(name, {{"productId", "00-SUF-B02"},
                          {"boardLetter", "F"},
                          {"variant", 2},
                          {"serialNumber", "ZQ6200000103"},
                          {"mac", "00-1B-2C-00-01-03"}});
  }
};

TEST_F(TwoProgramsTest, TwoRunsOnTwoScannersBothSucceed) {
  WriteFleet({Scanner("board-d"), BoardF("board-f")});
  const std::string packageD = WritePackage("pkg-d", {{"hardware", {"SUD"}}});
  const std::string packageF = WritePackage("pkg-f", {{"hardware", {"SUF"}}});
  const std::string profileBefore = FileDigest(Profile());

  // The first run stops inside its download, with board-d open, just before it reserves it;
  // the second searches, finds board-d not fitting its package, and updates board-f meanwhile.
  const Gate gate = MakeGate("d", "scanReserveUnit:1");
  const Deadline deadline = SecondsFromNow(kRunSeconds);
  auto first = StartHeld(packageD, gate);
  ASSERT_TRUE(gate.WaitReached(deadline)) << Describe(*first);
  auto second = Start({"-a"}, packageF);
  ASSERT_TRUE(second->Finish(deadline)) << "time-out\n" << Describe(*second);
  gate.Open();
  ASSERT_TRUE(first->Finish(deadline)) << "time-out\n" << Describe(*first);

  for (const ChildProcess* run : {first.get(), second.get()}) {
    EXPECT_EQ(run->exitCode(), 0) << Describe(*run);
    EXPECT_TRUE(HoldsInOrder(run->out(), {"Open device ...", "Download completed successfully."}))
        << Describe(*run);
  }
  // Each process wrote its scanner's record into the shared state file; neither lost the other's.
  ExpectUpdatedOnce("board-d");
  ExpectUpdatedOnce("board-f");
  ExpectStateIntact();
  EXPECT_EQ(FileDigest(Profile()), profileBefore);
}

TEST_F(TwoProgramsTest, TwoRunsOnOneScannerOneUpdatesTheOtherEndsWithItsReservationText) {
  struct Row {
    const char* name;
    const char* gateCall;  // where the first run holds
    // The second run's text: its message area on standard output, or a box on standard error.
    std::string expectedOut;
    std::string expectedErr;
  };
  const Row rows[] = {
      {"the first holds the scanner", "scanReserveLib:1",
       "The selected scanner has been reserved by another scanner application!", ""},
      {"the first holds the scanner and the driver", "scanWriteBuffer/133:1", "",
       "Scanner driver is reserved by another application."},
  };
  int index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteFleet({Scanner("front-desk")});
    std::filesystem::remove(folder() + "/state.json");
    const std::string package = WritePackage("pkg-" + std::to_string(index));
    const std::string profileBefore = FileDigest(Profile());

    const Gate gate = MakeGate(std::to_string(index++), row.gateCall);
    const Deadline deadline = SecondsFromNow(kRunSeconds);
    auto first = StartHeld(package, gate);
    ASSERT_TRUE(gate.WaitReached(deadline)) << Describe(*first);
    auto second = Start({"-a"}, package);
    ASSERT_TRUE(second->Finish(deadline)) << "time-out\n" << Describe(*second);
    gate.Open();
    ASSERT_TRUE(first->Finish(deadline)) << "time-out\n" << Describe(*first);

    EXPECT_EQ(first->exitCode(), 0) << Describe(*first);
    EXPECT_TRUE(HoldsInOrder(first->out(), {"Download completed successfully."}))
        << Describe(*first);
    EXPECT_EQ(second->exitCode(), 1) << Describe(*second);
    if (!row.expectedOut.empty()) {
      EXPECT_TRUE(HoldsInOrder(second->out(), {"Open device ...", row.expectedOut}))
          << Describe(*second);
    }
    if (!row.expectedErr.empty()) {
      EXPECT_NE(second->err().find(row.expectedErr), std::string::npos) << Describe(*second);
    }
    EXPECT_EQ(second->out().find("Download completed successfully."), std::string::npos)
        << Describe(*second);
    EXPECT_EQ(second->out().find("Downloading file:"), std::string::npos) << Describe(*second);

    ExpectUpdatedOnce("front-desk");
    ExpectStateIntact();
    EXPECT_EQ(FileDigest(Profile()), profileBefore);
  }
}

}  // namespace
}  // namespace pellamar
