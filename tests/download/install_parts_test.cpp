#include "download/install_parts.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "download/file_transfer.h"
#include "engine/messages.h"
#include "support/scanner_session_fixture.h"

namespace pellamar {
namespace {

using nlohmann::json;

const std::string kMinutes = " ...\r\nThis may take several minutes.";

// A scanner in download mode holding received part files, ready to install them.
class InstallTest : public ScannerSessionTest {
 protected:
  // Start() with `changes`, then part files sent in download mode: main.qel and scan.qel of the
  // sample package, or parts of the given names written for the test.
  void StartWithReceivedParts(const json& changes = json::object(),
                              std::vector<std::string> names = {}) {
    Start(changes);
    json shape = json::object();
    if (names.empty()) {
      names = {"main.qel", "scan.qel"};
    } else {
      shape["parts"] = json::array();
      for (const std::string& name : names) shape["parts"].push_back({{"name", name}});
    }
    EnterPartsMode(shape);
    for (size_t i = 0; i < names.size(); ++i) engine().fwPartFiles[i] = folder + names[i];
    engine().fwPartCount = static_cast<int32_t>(names.size());
    ASSERT_EQ(SendFwPartFiles(engine(), id, work.data(), nullptr), 1) << engine().messageText;
    Forget();
  }

  int Install(uint8_t parts = 2) {
    const uint64_t start = clock.NowMilliseconds();
    const int result = InstallParts(engine(), id, parts);
    elapsedMs = clock.NowMilliseconds() - start;
    return result;
  }

  uint64_t elapsedMs = 0;
};

TEST_F(InstallTest, FollowsTheScannerProgressToTheEnd) {
  StartWithReceivedParts();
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
  EXPECT_EQ(part, (std::vector<WParam>{0, 25, 50, 75, 0, 25, 50, 75, 0}));
  const auto overall = window.Values(UM_PROGRESS_STEP);
  EXPECT_EQ(overall.front(), 15u);
  EXPECT_EQ(overall.back(), 90u);
  EXPECT_TRUE(std::is_sorted(overall.begin(), overall.end()));
  EXPECT_EQ(Info()["downloadState"], 1);
}

TEST_F(InstallTest, OverallPercentNotGivenFollowsThePartIndex) {
  StartWithReceivedParts({{"reportsOverallPercent", false}});
  EXPECT_EQ(Install(), 1) << engine().messageText;
  const auto overall = window.Values(UM_PROGRESS_STEP);
  // Part percents 25, 50, 75 of part 1 and of part 2 of two: 12, 25, 37 and 62, 75, 87 of the
  // whole, shown in the installation's share of the bar (15 to 90).
  EXPECT_EQ(overall, (std::vector<WParam>{15, 24, 33, 42, 61, 71, 80, 90}));
}

TEST_F(InstallTest, WithoutProgressReportsAnArtificialBarCyclesEvery40Seconds) {
  StartWithReceivedParts({{"reportsInstallProgress", false}, {"installSecondsPerPart", 100}});
  EXPECT_EQ(Install(), 1) << engine().messageText;
  EXPECT_GE(elapsedMs, 200000u);
  const auto bar = window.Values(UM_PROGRESS, 1);
  ASSERT_FALSE(bar.empty());
  EXPECT_EQ(*std::max_element(bar.begin(), bar.end()), 100u);
  // Filled at 40 s, then it starts again.
  const auto full = std::find(bar.begin(), bar.end(), 100u);
  ASSERT_NE(full + 1, bar.end());
  EXPECT_LT(*(full + 1), 10u);
  EXPECT_EQ(window.Texts().back(), "Installing (2/2)" + kMinutes);
  // The overall bar shows the part: 15 for part 1 of 2, 52 for part 2.
  const auto overall = window.Values(UM_PROGRESS_STEP);
  EXPECT_NE(std::find(overall.begin(), overall.end(), 52u), overall.end());
}

TEST_F(InstallTest, StalledInstallationTimesOut) {
  struct Row {
    bool reportsProgress;
    uint64_t timeoutMs;
  };
  for (const Row& row : {Row{true, 30000}, Row{false, 900000}}) {
    SCOPED_TRACE(row.reportsProgress);
    StartWithReceivedParts(
        {{"reportsInstallProgress", row.reportsProgress}, {"installStalls", true}});
    EXPECT_EQ(Install(), 0);
    EXPECT_EQ(engine().messageText, "Installation time-out!");
    EXPECT_GE(elapsedMs, row.timeoutMs);
    EXPECT_LT(elapsedMs, row.timeoutMs + 1000);
  }
}

TEST_F(InstallTest, EachNewPartRestartsTheTimeOut) {
  struct Row {
    bool reportsProgress;
    int secondsPerPart;
  };
  // Without progress reports, three parts of 400 s take 1200 s, more than the 900 s allowed,
  // but each part stays within it. With them, parts of 2000 s move their percent every 20 s,
  // yet from 99 % of one part to 1 % of the next takes 40 s: within the 30 s allowed only when
  // the new part restarts the count.
  for (const Row& row : {Row{false, 400}, Row{true, 2000}}) {
    SCOPED_TRACE(row.reportsProgress);
    StartWithReceivedParts({{"reportsInstallProgress", row.reportsProgress},
                            {"installSecondsPerPart", row.secondsPerPart}},
                           {"a.qel", "b.qel", "c.qel"});
    EXPECT_EQ(Install(3), 1) << engine().messageText;
    const uint64_t totalMs = 3000u * static_cast<uint64_t>(row.secondsPerPart);
    EXPECT_GE(elapsedMs, totalMs);
    EXPECT_LT(elapsedMs, totalMs + 1000);
    EXPECT_EQ(window.Texts(), (std::vector<std::string>{"Installing (1/3)" + kMinutes,
                                                        "Installing (2/3)" + kMinutes,
                                                        "Installing (3/3)" + kMinutes}));
  }
}

TEST_F(InstallTest, ScannerAlreadyDoneCountsAsInstalled) {
  StartWithReceivedParts({{"installSecondsPerPart", 0}});
  EXPECT_EQ(Install(), 1);
  EXPECT_EQ(elapsedMs, 0u);
  EXPECT_EQ(window.Values(UM_PROGRESS_STEP), (std::vector<WParam>{15, 90}));
}

TEST_F(InstallTest, Failures) {
  struct Row {
    json fault;
    const char* text;
  };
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
    StartWithReceivedParts({{"faults", {row.fault}}});
    EXPECT_EQ(Install(), 0);
    EXPECT_EQ(engine().messageText, row.text);
  }
}

}  // namespace
}  // namespace pellamar
