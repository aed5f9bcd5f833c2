// A scanner outlives the process that drives it: a new process (the fleet built again from the
// state file) finds it where the old one left it, at every step of an update cycle, and an
// installation goes on by itself on the simulator's clock.
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/virtual_clock.h"
#include "sim/sim_codes.h"
#include "sim_driver.h"
#include "sim_process.h"

namespace pellamar::simtest {
namespace {

// What a host can tell about the scanner, and what the simulator keeps of its session.
std::string Seen(const SimFixture& sim, const std::string& name) {
  const nlohmann::json s = sim.ScannerInfo(name);
  return "present " + s["present"].dump() + " download " + s["downloadState"].dump() + " installing " +
         s["installing"].dump() + " staged " + s["stagedParts"].dump() + " requested " +
         s["requested"].dump() + " build " + s["build"].dump() + " previous " + s["previousBuildId"].dump() +
         " condition " + s["condition"].dump() + " package " + s.value("package", nlohmann::json()).dump();
}

class SimSession : public testing::Test {
 protected:
  // Opens the library and the scanner when it is there (after a restart or in a new process).
  void Attach() {
    d.api.openLib();
    const auto ids = d.Enumerate();
    id = ids.empty() ? -1 : ids[0];
    if (id >= 0) {
      EXPECT_EQ(d.api.open(id), 0);
    }
  }
  void SendPart(const std::string& expected) {
    ASSERT_EQ(d.NextName(id), expected);
    ASSERT_EQ(d.Send(id, 0x85, ReadFile(package + expected)), 0);
    ASSERT_EQ(d.StatusOf(id)[0], 0);
  }

  // The update cycle of a scanner that reinitialises (10 s boot, 2 s per part), step by step.
  std::vector<std::function<void()>> Steps() {
    return {
        [&] { EXPECT_EQ(d.Describe(id, package)[11], 1); },
        [&] { ASSERT_EQ(d.Command(id, 0x81, 1), 0); },  // gone for its boot time
        [&] { clock.AdvanceBy(10000); Attach(); },
        [&] { SendPart("main.qel"); },
        [&] { SendPart("scan.qel"); },
        [&] { ASSERT_EQ(d.Command(id, 0x82), 0); },
        [&] { clock.AdvanceBy(1000); },
        [&] { clock.AdvanceBy(3000); },  // installed, waits for the reboot
        [&] { ASSERT_EQ(d.Command(id, 0x83), 0); },
        [&] { clock.AdvanceBy(10000); Attach(); },
    };
  }

  VirtualClock clock;
  Driver d;
  std::string package;
  int32_t id = -1;
};

TEST_F(SimSession, ANewProcessFindsTheScannerWhereTheOldOneLeftIt) {
  // The uninterrupted cycle: what the scanner looks like after each step.
  std::vector<std::string> expected;
  std::string end;
  {
    SimFixture sim(SimFixture::Config({SimFixture::Scanner("a")}), &clock);
    package = sim.WritePackage();
    Attach();
    for (const auto& step : Steps()) {
      step();
      expected.push_back(Seen(sim, "a"));
    }
    end = expected.back();
  }
  EXPECT_NE(end.find("download 0 installing false"), std::string::npos) << end;
  EXPECT_NE(end.find("build 12500 previous \"12000\" condition \"complete\""), std::string::npos) << end;

  // The host ends after step k; a new process goes on from there.
  for (size_t k = 0; k + 1 < expected.size(); ++k) {
    SCOPED_TRACE("new process after step " + std::to_string(k));
    SimFixture sim(SimFixture::Config({SimFixture::Scanner("a")}), &clock);
    package = sim.WritePackage();
    Attach();
    const auto steps = Steps();
    for (size_t i = 0; i <= k; ++i) steps[i]();
    Reload(sim);
    Attach();
    EXPECT_EQ(Seen(sim, "a"), expected[k]);
    for (size_t i = k + 1; i < steps.size(); ++i) steps[i]();
    EXPECT_EQ(Seen(sim, "a"), end);
  }
}

// The state file with every record's clock stamp changed: saved by another process, `agoMs` of
// wall time ago.
void SavedByAnotherProcess(const SimFixture& sim, int64_t agoMs) {
  std::ifstream in(sim.statePath());
  nlohmann::json file = nlohmann::json::parse(in);
  in.close();
  const int64_t wall = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch()).count();
  for (auto& [name, record] : file["scanners"].items()) {
    record["clock"]["clockId"] = "another process";
    record["clock"]["wallMs"] = wall - agoMs;
  }
  std::ofstream(sim.statePath(), std::ios::trunc) << file.dump();
}

TEST(SimSessionClock, AnInstallationGoesOnInANewProcess) {
  struct Row {
    const char* what;
    bool virtualClock;
    int64_t agoMs;
    uint8_t downloadState;
  };
  // One hour per part; the fleet runs at real speed.
  const Row rows[] = {
      {"saved just now, real clock: still installing", false, 0, 3},
      {"saved three hours ago, real clock: installed", false, 3 * 3600 * 1000, 1},
      {"another process's clock handed in by a test: no time passed", true, 3 * 3600 * 1000, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    VirtualClock clock;
    nlohmann::json s = SimFixture::NetworkScanner("n", "10.0.0.9", "n9");
    s["installSecondsPerPart"] = 3600;
    SimFixture sim(SimFixture::Config({s}), row.virtualClock ? &clock : nullptr);
    const std::string package = sim.WritePackage();
    Driver d;
    int32_t id = d.OpenFirst();
    d.StartInstallation(id, package);
    d.api.closeLib();
    SavedByAnotherProcess(sim, row.agoMs);
    Reload(sim);
    id = d.OpenFirst();
    const Status st = d.StatusOf(id);
    EXPECT_EQ(st[12], row.downloadState);
    EXPECT_EQ(Be32(&st[1]), row.downloadState == 1 ? 12500u : 12000u);
    if (row.virtualClock) {
      clock.AdvanceBy(2 * 3600 * 1000);
      EXPECT_EQ(d.StatusOf(id)[12], 1) << "installed on the test's clock";
    }
    d.api.closeLib();
  }
}

// A process of its own (qel-sim show) on the real clock finishes the installation this one
// started once its time is up, and saves it.
TEST(SimSessionClock, AnotherProcessFindsTheInstallationOver) {
  nlohmann::json s = SimFixture::NetworkScanner("n", "10.0.0.9", "n9");
  s["installSecondsPerPart"] = 1;
  nlohmann::json config = SimFixture::Config({s});
  config["timeScale"] = 1000;  // the two parts install in 2 ms
  SimFixture sim(config);
  const std::string package = sim.WritePackage();
  Driver d;
  const int32_t id = d.OpenFirst();
  d.StartInstallation(id, package);
  d.api.closeLib();
  std::ifstream before(sim.statePath());
  EXPECT_TRUE(nlohmann::json::parse(before)["scanners"]["n"]["session"]["installing"]);

  Companion show(sim, {"show"});
  std::string shown;
  for (int i = 0; i < 40; ++i) shown += show.Line() + "\n";  // "" at its end
  EXPECT_EQ(show.Wait(), 0);
  EXPECT_NE(shown.find("build        12500"), std::string::npos) << shown;
  std::ifstream after(sim.statePath());
  const nlohmann::json record = nlohmann::json::parse(after)["scanners"]["n"];
  EXPECT_EQ(record["build"], 12500);
  EXPECT_FALSE(record["session"]["installing"]);
  EXPECT_EQ(record["session"]["downloadState"], 1) << "waits for the reboot command";
}

}  // namespace
}  // namespace pellamar::simtest
