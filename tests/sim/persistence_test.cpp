// The state file: what survives a reload, atomic writes, a corrupt file moved aside, and reset.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/virtual_clock.h"
#include "sim/sim_control.h"
#include "sim_driver.h"
#include "sim_process.h"

namespace pellamar::simtest {
namespace {

// Changes scanners through the driver and then checks what the state file kept, by reloading, by a
// reset from a second process or by reading the JSON on disk. The config gives the starting values
// and the state file lays the recorded changes over them, so a reset or an unusable file leads
// back to the config. Slurp and FilesIn look at the state folder directly, past the driver.
std::string Slurp(const std::string& path) {
  // Binary mode keeps the bytes as they are on disk, so the comparison with the damaged text is
  // exact.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Sorted because the directory iterator gives no fixed order. It throws if the folder does not
// exist.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SimPersistence, ChangesSurviveAReload) {
  VirtualClock clock;
  SimFixture sim(SimFixture::Config({SimFixture::NetworkScanner("p", "10.0.0.3", "p3")}), &clock);
  const std::string package = sim.WritePackage();
  Driver d;
  int32_t id = d.OpenFirst();
  d.StartInstallation(id, package);
  // Carries the installation past its end in virtual time, without a real wait.
  clock.AdvanceBy(10000);
  const uint8_t prepare[4] = {0, 1, 0, 0};
  ASSERT_EQ(d.api.sendDiagnostic(id, prepare, 4), 0);
  ASSERT_EQ(d.Send(id, 0x29, {'S', 'E', 'R', 'I', 'A', 'L', '0', '0', '0', '0', '0', '9'}), 0);
  // Payload 1 shows up as parameterBlocksErased; the tests below send 2 for profilesErased.
  ASSERT_EQ(d.Send(id, 0x3F, {1}), 0);
  // The zeros after the nine letters end the text, so it reads back as "OEM NORTH" without
  // padding.
  std::vector<uint8_t> vendor(24, 0);
  std::memcpy(vendor.data(), "OEM NORTH", 9);
  ASSERT_EQ(d.Send(id, 0x91, vendor), 0);

  Reload(sim);
  id = d.OpenFirst();
  const Status st = d.StatusOf(id);
  EXPECT_EQ(Be32(&st[1]), 12500u);
  EXPECT_EQ(st[12], 1) << "a new process finds the scanner still waiting for its reboot";
  const auto info = sim.ScannerInfo("p");
  EXPECT_EQ(info["buildId"], "12500-main-3.22");
  EXPECT_EQ(info["parts"][0]["build"], 12500);
  EXPECT_EQ(info["serialNumber"], "SERIAL000009");
  EXPECT_EQ(info["vendor"], "OEM NORTH");
  EXPECT_TRUE(info["parameterBlocksErased"]);

  // Reads the file itself, since the checks above would not show where the values came from.
  const auto file = nlohmann::json::parse(Slurp(sim.statePath()));
  EXPECT_EQ(file["scanners"]["p"]["serialNumber"], "SERIAL000009");
  for (const std::string& name : FilesIn(sim.folder() + "/state")) {
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << "no temporary file left: " << name;
  }
}

TEST(SimPersistence, ResetReturnsToTheConfig) {
  SimFixture sim(SimFixture::Config({SimFixture::Scanner("r")}));
  Driver d;
  int32_t id = d.OpenFirst();
  ASSERT_EQ(d.Send(id, 0x3F, {2}), 0);
  EXPECT_TRUE(sim.ScannerInfo("r")["profilesErased"]);
  sim.ResetState();
  // A reset from this process takes effect at once, without closing or opening anything.
  EXPECT_FALSE(sim.ScannerInfo("r")["profilesErased"]);

  // A reset by another process is seen at the next open.
  id = d.Enumerate().at(0);
  ASSERT_EQ(d.api.open(id), 0);
  // Sets the flag again, so that the reset by the other process has something to clear.
  ASSERT_EQ(d.Send(id, 0x3F, {2}), 0);
  d.api.closeLib();
  Companion reset(sim, {"reset"});
  ASSERT_EQ(reset.Wait(), 0);
  d.OpenFirst();
  EXPECT_FALSE(sim.ScannerInfo("r")["profilesErased"]);
}

TEST(SimPersistence, UnusableStateFileIsMovedAsideNotOverwritten) {
  // Each text fails at a later stage: the first does not parse, the second parses but is no
  // object, and the third has the right shape with a text where the build number belongs.
  const std::string damaged[] = {
      "{ \"format\": 1, \"scanners\": { \"c\": ",           // cut off mid-write
      "[1, 2, 3]",                                            // not ours
      "{ \"format\": 1, \"scanners\": { \"c\": { \"build\": \"x\" } } }",  // damaged record
  };
  for (const std::string& text : damaged) {
    SCOPED_TRACE(text);
    nlohmann::json s = SimFixture::Scanner("c");
    SimFixture sim(SimFixture::Config({s}));
    std::filesystem::create_directories(sim.folder() + "/state");
    { std::ofstream(sim.statePath()) << text; }
    Driver d;
    // The capture has to surround OpenFirst, because the state file is read and the message
    // printed during that call.
    testing::internal::CaptureStderr();
    const int32_t id = d.OpenFirst();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("moved to " + sim.statePath() + ".corrupt-"), std::string::npos) << err;
    EXPECT_EQ(sim.ScannerInfo("c")["build"], 12000) << "from the config";
    // Without this change there might be no new state file for the last check to parse.
    ASSERT_EQ(d.Send(id, 0x3F, {1}), 0);  // writes a fresh state file

    std::string aside;
    for (const std::string& name : FilesIn(sim.folder() + "/state")) {
      if (name.find(".corrupt-") != std::string::npos) aside = name;
    }
    ASSERT_FALSE(aside.empty());
    // The damaged text has to survive unchanged, so that its content is not lost.
    EXPECT_EQ(Slurp(sim.folder() + "/state/" + aside), text);
    EXPECT_TRUE(nlohmann::json::parse(Slurp(sim.statePath()))["scanners"]["c"]["parameterBlocksErased"]);
  }
}

TEST(SimPersistence, TwoProcessesKeepEachOthersRecords) {
  SimFixture sim(SimFixture::Config({SimFixture::Scanner("mine"), SimFixture::Scanner("theirs")}));
  Driver d;
  const auto ids = d.OpenAndEnumerate();
  ASSERT_EQ(d.api.open(ids[0]), 0);
  // The first change creates the state file, which the test then edits as the other process would.
  ASSERT_EQ(d.Send(ids[0], 0x3F, {1}), 0);
  // The other process changes its scanner's record in the same file.
  std::string text = Slurp(sim.statePath());
  auto file = nlohmann::json::parse(text);
  // Copying our own record gives a well-formed one; the new serial number then tells the two
  // apart.
  file["scanners"]["theirs"] = file["scanners"]["mine"];
  file["scanners"]["theirs"]["serialNumber"] = "THEIRS000001";
  { std::ofstream(sim.statePath(), std::ios::trunc) << file.dump(); }
  // This process has not been told about the edit. If it wrote out only what it remembered, the
  // other record's serial number would be lost here.
  ASSERT_EQ(d.Send(ids[0], 0x3F, {2}), 0);
  file = nlohmann::json::parse(Slurp(sim.statePath()));
  EXPECT_EQ(file["scanners"]["theirs"]["serialNumber"], "THEIRS000001");
  EXPECT_TRUE(file["scanners"]["mine"]["profilesErased"]);
}

}  // namespace
}  // namespace pellamar::simtest
