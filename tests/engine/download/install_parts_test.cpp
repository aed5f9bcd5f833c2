/*
 * Runs the installation step against a simulated scanner and checks what the window is told and
 * how long it takes. Start builds the simulator, puts the scanner into download mode and transfers
 * two part files; Install then calls InstallParts and times it on the test's clock. Start has to
 * come first, because the installation works on parts the scanner already holds. The simulator's
 * settings choose the case: progress reported or not, a stall, no duration at all, or an injected
 * fault.
 */
#include "engine/download/install_parts.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/download/file_transfer.h"
#include "engine/messages.h"
#include "support/engine_fixture.h"
#include "support/sim_fixture.h"

namespace pellamar {
namespace {

using nlohmann::json;

const std::string kMinutes = " ...\r\nThis may take several minutes.";

// A scanner in download mode holding the two received parts main.qel and scan.qel, with the
// simulator on the test's clock.
class InstallTest : public EngineTest {
 protected:
  void Start(const json& changes = json::object()) {
    json scanner = SimFixture::Scanner("scanner-1", {{"reinitialises", false}});
    // Keys in changes replace those of the default scanner, so a test can override reinitialises
    // as well as add settings.
    scanner.update(changes);
    sim = std::make_unique<SimFixture>(SimFixture::Config({scanner}), &clock);
    ASSERT_TRUE(sim->OpenFirstScanner(&id));
    ASSERT_TRUE(sim->Command(id, 0x80));
    ASSERT_TRUE(sim->Command(id, 0x86));
    const std::string folder = sim->WritePackage();
    engine().fwPartFiles[0] = folder + "main.qel";
    engine().fwPartFiles[1] = folder + "scan.qel";
    engine().fwPartCount = 2;
    std::vector<uint8_t> work(kWorkBufferSize);
    ASSERT_EQ(SendFwPartFiles(engine(), id, work.data(), nullptr), 1) << engine().messageText;
    // Drops the messages of the transfer, so the tests can compare whole message lists of the
    // installation alone.
    window.Clear();
  }

  int Install(uint8_t parts = 2) {
    const uint64_t start = clock.NowMilliseconds();
    const int result = InstallParts(engine(), id, parts);
    // Set whatever the result, so failing runs can be timed too. It is a difference because the
    // clock runs on from one Start to the next within a test.
    elapsedMs = clock.NowMilliseconds() - start;
    return result;
  }

  std::unique_ptr<SimFixture> sim;
  int32_t id = 0;
  uint64_t elapsedMs = 0;
};

TEST_F(InstallTest, FollowsTheScannerProgressToTheEnd) {
  Start();
  EXPECT_EQ(Install(), 1) << engine().messageText;
  EXPECT_GE(elapsedMs, 4000u);  // two parts of 2 s
  EXPECT_LT(elapsedMs, 5000u);
  const auto messages = window.Messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0].message, UM_ENABLE_CANCEL);
  EXPECT_EQ(messages[0].wparam, 0u);
  EXPECT_EQ(window.Texts(), (std::vector<std::string>{"Installing (1/2)" + kMinutes,
                                                      "Installing (2/2)" + kMinutes}));
  const auto part = window.Values(UM_PROGRESS);
  // Each part restarts its bar at 0 and a closing 0 follows the last part; 100 is not posted.
  EXPECT_EQ(part, (std::vector<WParam>{0, 25, 50, 75, 0, 25, 50, 75, 0}));
  const auto overall = window.Values(UM_PROGRESS_STEP);
  EXPECT_EQ(overall.front(), 15u);
  EXPECT_EQ(overall.back(), 90u);
  // The overall bar must not step back when the part bar falls from 75 to 0 between the parts.
  EXPECT_TRUE(std::is_sorted(overall.begin(), overall.end()));
  EXPECT_EQ(sim->ScannerInfo("scanner-1")["downloadState"], 1);
}

TEST_F(InstallTest, OverallPercentNotGivenFollowsThePartIndex) {
  Start({{"reportsOverallPercent", false}});
  EXPECT_EQ(Install(), 1) << engine().messageText;
  const auto overall = window.Values(UM_PROGRESS_STEP);
  // Part percents 25, 50, 75 of part 1 and of part 2 of two: 12, 25, 37 and 62, 75, 87 of the
  // whole, shown in the installation's share of the bar (15 to 90).
  EXPECT_EQ(overall, (std::vector<WParam>{15, 24, 33, 42, 61, 71, 80, 90}));
}

TEST_F(InstallTest, WithoutProgressReportsAnArtificialBarCyclesEvery40Seconds) {
  Start({{"reportsInstallProgress", false}, {"installSecondsPerPart", 100}});
  EXPECT_EQ(Install(), 1) << engine().messageText;
  EXPECT_GE(elapsedMs, 200000u);
  const auto bar = window.Values(UM_PROGRESS, 1);
  ASSERT_FALSE(bar.empty());
  EXPECT_EQ(*std::max_element(bar.begin(), bar.end()), 100u);
  // Filled at 40 s, then it starts again.
  const auto full = std::find(bar.begin(), bar.end(), 100u);
  // A part takes 100 s and a cycle 40 s, so more values must follow the first 100. The check also
  // keeps the next line from reading past the end.
  ASSERT_NE(full + 1, bar.end());
  EXPECT_LT(*(full + 1), 10u);
  EXPECT_EQ(window.Texts().back(), "Installing (2/2)" + kMinutes);
  // The overall bar shows the part: 15 for part 1 of 2, 52 for part 2.
  const auto overall = window.Values(UM_PROGRESS_STEP);
  // Part 2 begins with half of the whole done: 15 + 75 * 50 / 100 is 52 in integers.
  EXPECT_NE(std::find(overall.begin(), overall.end(), 52u), overall.end());
}

TEST_F(InstallTest, StalledInstallationTimesOut) {
  struct Row {
    bool reportsProgress;
    uint64_t timeoutMs;
  };
  // A stalled scanner that reports progress is given up after 30 s, one that does not after 900 s.
  for (const Row& row : {Row{true, 30000}, Row{false, 900000}}) {
    SCOPED_TRACE(row.reportsProgress);
    // The old simulator goes first: the assignment in Start would build the new one while the old
    // one still exists.
    sim.reset();
    Start({{"reportsInstallProgress", row.reportsProgress}, {"installStalls", true}});
    EXPECT_EQ(Install(), 0);
    EXPECT_EQ(engine().messageText, "Installation time-out!");
    EXPECT_GE(elapsedMs, row.timeoutMs);
    EXPECT_LT(elapsedMs, row.timeoutMs + 1000);
  }
}

TEST_F(InstallTest, ScannerAlreadyDoneCountsAsInstalled) {
  Start({{"installSecondsPerPart", 0}});
  EXPECT_EQ(Install(), 1);
  EXPECT_EQ(elapsedMs, 0u);
  EXPECT_EQ(window.Values(UM_PROGRESS_STEP), (std::vector<WParam>{15, 90}));
}

TEST_F(InstallTest, Failures) {
  struct Row {
    json fault;
    const char* text;
  };
  // Call 3 is the first status poll of the installation. Its asc value appears in the text as four
  // hex digits, 0x404 as 0404.
  const Row rows[] = {
      {{{"op", "scanWriteBuffer"}, {"buffer", 0x82}}, "Installation error!"},
      // Status reads 1 and 2 confirmed the transferred files; the 4th is the second poll.
      {{{"op", "scanReadBuffer"}, {"buffer", 0x80}, {"call", 4}, {"result", 0}, {"deviceError", 7}},
       "Invalid firmware part file (CRC failed or wrong file type)!"},
      {{{"op", "scanReadBuffer"}, {"buffer", 0x80}, {"call", 3}, {"asc", 0x404}},
       "Read Status Error (0404)!"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    sim.reset();
    Start({{"faults", {row.fault}}});
    EXPECT_EQ(Install(), 0);
    EXPECT_EQ(engine().messageText, row.text);
  }
}

}  // namespace
}  // namespace pellamar
