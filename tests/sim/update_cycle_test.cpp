// Whole update cycles as the tool drives them, on the virtual clock: package description and
// verdict, download mode, name requests, parts, installation, reboot and the new build.
#include <gtest/gtest.h>

#include "platform/virtual_clock.h"
#include "sim/sim_codes.h"
#include "sim_driver.h"

namespace pellamar::simtest {
namespace {

// Takes a scanner through firmware updates in simulated time: the tests send commands and parts
// through the Driver, advance the clock by exact amounts and read the status record in between.
// The clock is a fixture member, so it outlives the SimFixture that each test creates with a
// pointer to it. A restart takes the scanner away for its boot time, so a test must advance the
// clock before it calls FindAgain and must go on with the identifier that returns.
class SimUpdateCycle : public testing::Test {
 protected:
  // Finds the scanner again after a restart, as the reboot wait does, and opens it.
  int32_t FindAgain() {
    // The rescan comes before the enumeration so that a scanner back from its restart is listed.
    // FindAgain does not wait: called too early, it fails the size check and answers -1.
    d.api.rescan();
    const auto ids = d.Enumerate();
    EXPECT_EQ(ids.size(), 1u);
    if (ids.empty()) return -1;
    EXPECT_EQ(d.api.open(ids[0]), 0);
    return ids[0];
  }
  bool Present() {
    d.api.rescan();
    return !d.Enumerate().empty();
  }

  VirtualClock clock;
  Driver d;
};

TEST_F(SimUpdateCycle, PackageWithProgressReports) {
  nlohmann::json s = SimFixture::Scanner("a");  // reinitialises, 10 s boot, 2 s per part
  SimFixture sim(SimFixture::Config({s}), &clock);
  const std::string package = sim.WritePackage();
  int32_t id = d.OpenFirst();
  ASSERT_EQ(d.api.reserveUnit(id), 0);
  ASSERT_TRUE(d.api.reserveLib());

  Status st = d.Describe(id, package);
  EXPECT_EQ(st[0], 0);
  EXPECT_EQ(Be32(&st[1]), 12000u);
  EXPECT_EQ(Be32(&st[6]), 12500u);
  EXPECT_EQ(st[11], 1) << "scanner older";
  EXPECT_EQ(st[12], 0);
  EXPECT_EQ(st[19], 1) << "wants the date record";
  EXPECT_EQ(st[22], 2) << "main.qel and scan.qel";
  EXPECT_EQ(st[24], 1);
  EXPECT_EQ(st[27], 10);

  // 22 bytes: the date text with two zeros fills the first 13, then come the eight characters of
  // the time and a final zero.
  const std::vector<uint8_t> date = {'J', 'a', 'n', ' ', '0', '5', ' ', '2', '0', '2', '4', 0, 0,
                                     '0', '9', ':', '0', '7', ':', '0', '3', 0};
  ASSERT_EQ(d.Send(id, 0x8A, date), 0);
  EXPECT_EQ(d.StatusOf(id)[19], 0);
  EXPECT_EQ(sim.ScannerInfo("a")["dateRecord"]["date"], "Jan 05 2024");

  // Into download mode: the scanner reinitialises and is gone for its boot time.
  d.api.releaseUnit(id);
  ASSERT_EQ(d.Command(id, 0x81, 1), 0);
  d.api.close(id);
  EXPECT_FALSE(Present());
  // One millisecond short of the 10 s boot the scanner must still be gone; the next millisecond
  // brings it back.
  clock.AdvanceBy(9999);
  EXPECT_FALSE(Present());
  clock.AdvanceBy(1);
  id = FindAgain();
  EXPECT_EQ(d.api.reserveUnit(id), 0);
  EXPECT_EQ(d.StatusOf(id)[12], 1);

  EXPECT_EQ(d.SendRequestedParts(id, package), (std::vector<std::string>{"main.qel", "scan.qel"}));

  ASSERT_EQ(d.Command(id, 0x82), 0);
  st = d.StatusOf(id);
  EXPECT_EQ(st[12], 3);
  EXPECT_EQ(st[21], 0);
  EXPECT_EQ(st[22], 2);
  EXPECT_EQ(st[25], 0);
  // Two parts of 2 s each make 4 s. After 1 s part 0 is at 50 percent and the whole at 25; after 3
  // s part 1 is at 50 and the whole at 75.
  clock.AdvanceBy(1000);
  st = d.StatusOf(id);
  EXPECT_EQ(st[21], 0);
  EXPECT_EQ(st[25], 50);
  EXPECT_EQ(st[26], 25);
  clock.AdvanceBy(2000);
  st = d.StatusOf(id);
  EXPECT_EQ(st[21], 1);
  EXPECT_EQ(st[25], 50);
  EXPECT_EQ(st[26], 75);
  clock.AdvanceBy(1000);
  EXPECT_EQ(d.StatusOf(id)[12], 1) << "installed, waiting for the reboot";

  d.api.releaseUnit(id);
  ASSERT_EQ(d.Command(id, 0x83), 0);
  // The reboot command takes the scanner away at once, so the old identifier answers kNoDevice
  // until the boot time has passed.
  EXPECT_EQ(d.ReadStatus(id, st), qelsim::kNoDevice);
  clock.AdvanceBy(10000);
  id = FindAgain();
  st = d.StatusOf(id);
  EXPECT_EQ(st[0], 0);
  EXPECT_EQ(st[12], 0);
  EXPECT_EQ(Be32(&st[1]), 12500u);

  const auto info = sim.ScannerInfo("a");
  EXPECT_EQ(info["build"], 12500);
  EXPECT_EQ(info["buildId"], "12500-main-3.22");
  EXPECT_EQ(info["previousBuildId"], "12000");
  EXPECT_EQ(info["parts"][0]["build"], 12500);
  EXPECT_EQ(info["parts"][1]["build"], 12500);
  // One restart for entering download mode and one for the reboot after the installation.
  EXPECT_EQ(info["restarts"], 2);
}

TEST_F(SimUpdateCycle, InstallationWithoutProgressReportsAndOverallPercent) {
  struct Row {
    bool progress, overall;
    uint8_t byte24, byte26;
  };
  // Byte 24 tells whether progress is reported, and byte 26 holds the overall percentage. With
  // progress off, byte 26 stays 0 even though the overall percentage is on; with only the overall
  // percentage off, it is 255.
  for (const Row& row : {Row{false, true, 0, 0}, Row{true, false, 1, 255}}) {
    nlohmann::json s = SimFixture::NetworkScanner("n", "10.0.0.9", "n9");  // stays present
    s["reportsInstallProgress"] = row.progress;
    s["reportsOverallPercent"] = row.overall;
    SimFixture sim(SimFixture::Config({s}), &clock);
    const std::string package = sim.WritePackage();
    const int32_t id = d.OpenFirst();
    d.Describe(id, package);
    ASSERT_EQ(d.Command(id, 0x81, 1), 0);
    // This scanner stays present, so the same identifier goes on working without a clock advance
    // or a new open.
    EXPECT_EQ(d.StatusOf(id)[12], 1) << "no reinitialisation";
    d.SendRequestedParts(id, package);
    ASSERT_EQ(d.Command(id, 0x82), 0);
    clock.AdvanceBy(1000);
    Status st = d.StatusOf(id);
    EXPECT_EQ(st[12], 3);
    EXPECT_EQ(st[24], row.byte24);
    EXPECT_EQ(st[26], row.byte26);
    clock.AdvanceBy(3000);
    EXPECT_EQ(d.StatusOf(id)[12], 1);
    // Each row builds its own fixture, so the library is closed before the next one replaces the
    // config.
    d.api.closeLib();
  }
}

TEST_F(SimUpdateCycle, FlashImagePartFilesChangeHardwareAndWipeIdentity) {
  nlohmann::json s = SimFixture::Scanner("f");
  s["reinitialises"] = false;
  SimFixture sim(SimFixture::Config({s}), &clock);
  const std::string folder = sim.WritePackage(
      "flash", {{"build", 12600}, {"parts", {{{"name", "flash-012600.qel"}, {"size", 140000}, {"flash", "FB"}}}}});
  int32_t id = d.OpenFirst();
  ASSERT_EQ(d.Command(id, 0x80), 0);
  ASSERT_EQ(d.Command(id, 0x86), 0);
  ASSERT_EQ(d.Command(id, 0x87), 0);
  // Send splits at 65534 bytes, so an image of 140000 goes out in three writes: 65534, 65534 and
  // 8932.
  ASSERT_EQ(d.Send(id, 0x85, ReadFile(folder + "flash-012600.qel")), 0);
  Status st = d.StatusOf(id);
  EXPECT_EQ(st[0], 0);
  ASSERT_EQ(d.Command(id, 0x82), 0);
  // A single part installs in 2 s, and without reinitialisation this is the first time the clock
  // has to move.
  clock.AdvanceBy(2000);
  EXPECT_EQ(d.StatusOf(id)[12], 1);
  ASSERT_EQ(d.Command(id, 0x83), 0);
  clock.AdvanceBy(10000);
  id = FindAgain();

  uint8_t page[255];
  ASSERT_EQ(d.api.page(id, page, 255, 0xC0), 0);
  EXPECT_EQ(page[179], 'F');
  EXPECT_EQ(page[66], 2);
  EXPECT_EQ(page[129], 0) << "serial number erased";
  // The first byte starts as 1 so that the zero address expected below has to come from the read.
  uint8_t mac[6] = {1};
  ASSERT_EQ(d.api.readBuffer(id, mac, 1, 0xF4, 0, 6), 0);
  EXPECT_EQ(std::vector<uint8_t>(mac, mac + 6), std::vector<uint8_t>(6, 0));
  ASSERT_EQ(d.api.page(id, page, 255, 0xC7), 0);
  EXPECT_EQ(Text(page + 4, 10), "12600") << "the build the tool compares with the image name";
  EXPECT_EQ(Text(page + 44, 16), "00-SUF-B05");
  EXPECT_EQ(Text(page + 100, 18), "- none -");
}

TEST_F(SimUpdateCycle, ComesBackUnderANewIdentifierWhenConfigured) {
  nlohmann::json s = SimFixture::Scanner("n");
  s["newIdOnReboot"] = true;
  SimFixture sim(SimFixture::Config({s}), &clock);
  const int32_t id = d.OpenFirst();
  ASSERT_EQ(d.Command(id, 0x83), 0);
  clock.AdvanceBy(10000);
  // FindAgain also expects exactly one scanner, so the old identifier must be gone from the list
  // and not merely joined by a new one.
  const int32_t again = FindAgain();
  EXPECT_NE(again, id);
  uint8_t inquiry[36];
  EXPECT_EQ(d.api.inquiry(id, inquiry, 36), qelsim::kNoDevice);
  EXPECT_EQ(d.api.inquiry(again, inquiry, 36), 0);
}

TEST_F(SimUpdateCycle, RebootDuringInstallationLeavesFirmwareIncomplete) {
  SimFixture sim(SimFixture::Config({SimFixture::NetworkScanner("n", "10.0.0.9", "n9")}), &clock);
  const std::string package = sim.WritePackage();
  int32_t id = d.OpenFirst();
  d.Describe(id, package);
  ASSERT_EQ(d.Command(id, 0x81, 1), 0);
  d.SendRequestedParts(id, package);
  ASSERT_EQ(d.Command(id, 0x82), 0);
  // One second into a 4 s installation, so not even the first part is finished when the reboot
  // comes.
  clock.AdvanceBy(1000);
  ASSERT_EQ(d.Command(id, 0x83), 0);
  clock.AdvanceBy(10000);
  id = FindAgain();
  // Describing the same package again gives verdict 3 where an untouched older scanner gives 1.
  // The build still reads 12000, and both parts are requested again.
  const Status st = d.Describe(id, package);
  EXPECT_EQ(st[11], 3) << "incomplete";
  EXPECT_EQ(Be32(&st[1]), 12000u);
  EXPECT_EQ(st[22], 2) << "asks for every part again";
}

}  // namespace
}  // namespace pellamar::simtest
