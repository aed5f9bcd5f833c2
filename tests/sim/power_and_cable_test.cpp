// A scanner whose power goes during an installation (incomplete firmware, repaired by the next
// update) and one whose cable is pulled for good until the test plugs it back in.
#include <gtest/gtest.h>

#include "platform/virtual_clock.h"
#include "sim/sim_codes.h"
#include "sim_driver.h"
#include "sim_process.h"

namespace pellamar::simtest {
namespace {

TEST(SimPowerCut, LeavesIncompleteFirmwareThatTheNextUpdateRepairs) {
  VirtualClock clock;
  nlohmann::json s = SimFixture::NetworkScanner("n", "10.0.0.9", "n9");
  s["powerCutAt"] = 50;
  SimFixture sim(SimFixture::Config({s}), &clock);
  const std::string package = sim.WritePackage();
  Driver d;
  int32_t id = d.OpenFirst();
  d.StartInstallation(id, package);
  clock.AdvanceBy(1000);
  EXPECT_EQ(d.StatusOf(id)[12], 3);
  clock.AdvanceBy(1000);  // half of the installation
  Status st;
  EXPECT_EQ(d.ReadStatus(id, st), qelsim::kNoDevice) << "switched off";
  clock.AdvanceBy(10000);  // the power is back: it boots what its flash holds

  Reload(sim);
  id = d.OpenFirst();
  st = d.Describe(id, package);
  EXPECT_EQ(st[12], 0) << "normal operation";
  EXPECT_EQ(Be32(&st[1]), 12000u);
  EXPECT_EQ(st[11], 3) << "the verdict: incomplete firmware";
  EXPECT_EQ(st[22], 2) << "asks for every part again";
  EXPECT_EQ(sim.ScannerInfo("n")["condition"], "incomplete");

  // The knob goes off once for the scanner: the next update, in a new process, goes through.
  ASSERT_EQ(d.Command(id, 0x81, 1), 0);
  d.SendRequestedParts(id, package);
  ASSERT_EQ(d.Command(id, 0x82), 0);
  clock.AdvanceBy(4000);
  EXPECT_EQ(d.StatusOf(id)[12], 1);
  const nlohmann::json info = sim.ScannerInfo("n");
  EXPECT_EQ(info["condition"], "complete");
  EXPECT_EQ(info["build"], 12500);
}

TEST(SimPulledCable, ScannerVanishesFromItsCallOnUntilPluggedBackIn) {
  VirtualClock clock;
  nlohmann::json gone = SimFixture::NetworkScanner("gone", "10.0.0.7", "g7");
  gone["pulledAtCall"] = 4;  // open, 0x80, 0x86 go through; the status read does not
  SimFixture sim(SimFixture::Config({gone, SimFixture::NetworkScanner("stays", "10.0.0.8", "s8")}), &clock);
  Driver d;
  auto ids = d.OpenAndEnumerate();
  ASSERT_EQ(ids.size(), 2u);
  const int32_t id = ids[0];
  ASSERT_EQ(d.api.open(id), 0);
  ASSERT_EQ(d.api.reserveUnit(id), 0);  // the 2nd call
  ASSERT_EQ(d.Command(id, 0x86), 0);
  Status st;
  EXPECT_EQ(d.ReadStatus(id, st), qelsim::kNoDevice);
  EXPECT_EQ(d.api.lastAsc(id), qelsim::kAscCommunicationFailure);
  clock.AdvanceBy(3600 * 1000);
  EXPECT_EQ(d.Command(id, 0x83), qelsim::kNoDevice) << "for good";
  EXPECT_EQ(d.Enumerate().size(), 1u) << "no longer listed";
  EXPECT_EQ(sim.ScannerInfo("gone")["unitReserved"], false) << "its reservation went with it";

  // A new process does not find it either; a plug from outside brings it back as it was.
  Reload(sim);
  EXPECT_EQ(d.OpenAndEnumerate().size(), 1u);
  d.api.closeLib();
  Companion plug(sim, {"plug", "gone"});
  EXPECT_EQ(plug.Line(), "gone plugged in");
  EXPECT_EQ(plug.Wait(), 0);
  ids = d.OpenAndEnumerate();
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(sim.ScannerInfo("gone")["downloadState"], 1) << "still in download mode";

  // The control does the same in this process.
  EXPECT_EQ(SimFixture::Function<qelSimPlug_fn>("qelSimPlug")("gone", 0), 0);
  EXPECT_EQ(d.Enumerate().size(), 1u);
  EXPECT_EQ(SimFixture::Function<qelSimPlug_fn>("qelSimPlug")("gone", 1), 0);
  EXPECT_EQ(d.Enumerate().size(), 2u);
  EXPECT_EQ(SimFixture::Function<qelSimPlug_fn>("qelSimPlug")("nobody", 1), qelsim::kNoDevice);
}

}  // namespace
}  // namespace pellamar::simtest
