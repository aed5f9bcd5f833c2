/*
 * Runs the worker that opens the scanner library against a simulated library and checks what it
 * reports and leaves behind. A JSON configuration sets how often the simulator answers busy or
 * which result it gives. The worker runs on its own thread, and the tests then read its end
 * message, progress values and prompt boxes through the engine fixture. Each test builds its
 * simulator before starting the worker. Waits are counted on the fixture's clock, so the tests
 * compare elapsed milliseconds exactly.
 */
#include "scanner/open_library_thread.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/messages.h"
#include "engine/worker.h"
#include "scanner/scan_library_binding.h"
#include "support/engine_fixture.h"
#include "support/sim_fixture.h"

namespace pellamar {
namespace {

using nlohmann::json;

json LibraryConfig(json library) {
  json config = SimFixture::Config({SimFixture::Scanner("s")});
  config["library"] = std::move(library);
  return config;
}

class OpenLibraryTest : public EngineTest {
 protected:
  // Runs the worker on its own thread; answers its end message.
  RecordedMessage Run() {
    StartWorker(engine(), OpenLibraryThread);
    EXPECT_TRUE(window.WaitFor(UM_LIBRARY_OPENED));
    // The wait above is a non-fatal check, because gtest's ASSERT macros need a function returning
    // void. After a timeout the list may therefore be empty, and a default record is returned
    // instead of calling back() on it.
    auto ends = window.Messages(UM_LIBRARY_OPENED);
    return ends.empty() ? RecordedMessage{} : ends.back();
  }

  // The UM_PROGRESS values; each moves both bars (lparam 1).
  std::vector<WParam> Progress() {
    const std::vector<WParam> values = window.Values(UM_PROGRESS);
    EXPECT_EQ(window.Values(UM_PROGRESS, 1), values) << "both bars follow";
    return values;
  }
};

// Five attempts have four waits of 1000 ms between them, hence 4000 ms on the clock. The bar gains
// 20 per attempt up to 80 and ends at 0, and the busy result -117 arrives in lparam without a box.
TEST_F(OpenLibraryTest, BusyFiveTimesGivesUpAfterFourWaits) {
  SimFixture sim(LibraryConfig({{"openBusyCount", 5}}), &clock);
  RecordedMessage end = Run();
  EXPECT_EQ(end.wparam, 0u);
  EXPECT_EQ(end.lparam, -117);
  EXPECT_EQ(Progress(), (std::vector<WParam>{20, 40, 60, 80, 0}));
  EXPECT_EQ(clock.SleepCount(), 4u);
  EXPECT_EQ(clock.NowMilliseconds(), 4000u);
  EXPECT_EQ(engine().libraryOpen, 0);
  EXPECT_EQ(prompts.BoxCount(), 0u);
}

// Two busy answers cost two waits, 2000 ms, and the third attempt succeeds. On success the bar
// stays at 60; it is not set back to 0.
TEST_F(OpenLibraryTest, OpensWhenTheLibraryStopsBeingBusy) {
  SimFixture sim(LibraryConfig({{"openBusyCount", 2}}), &clock);
  RecordedMessage end = Run();
  EXPECT_EQ(end.wparam, 1u);
  EXPECT_EQ(end.lparam, 0);
  EXPECT_EQ(Progress(), (std::vector<WParam>{20, 40, 60}));
  EXPECT_EQ(clock.NowMilliseconds(), 2000u);
  EXPECT_EQ(engine().libraryOpen, 1);
  EXPECT_TRUE(ScanLibraryBinding::Instance().IsLoaded());
  json log = sim.Describe()["log"];
  ASSERT_FALSE(log.empty());
  // The last call of a successful open is scanApplyDataProcessing with 0.
  EXPECT_EQ(log.back()["op"], "scanApplyDataProcessing");
  EXPECT_EQ(log.back()["buffer"], 0);
}

TEST_F(OpenLibraryTest, CancelWhileBusyEndsWithTheLibraryClosed) {
  struct Row {
    const char* when;
    uint64_t cancelAtMs;     // during a wait; 0: with the third attempt's progress instead
    std::vector<WParam> progress;
  };
  // A wait that has begun is finished: a cancel at 500 ms ends the run at 1000 ms, one at 1500 ms
  // at 2000 ms. In the third row the cancel comes with progress 60, after two waits, so three
  // progress values stand for 2000 ms.
  const std::vector<Row> rows = {
      {"during the first wait", 500, {20}},
      {"during the second wait", 1500, {20, 40}},
      {"with the third attempt", 0, {20, 40, 60}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.when);
    DownloadEngine& e = ResetEngine();
    window.Clear();
    // The clock runs on from row to row, so times are taken relative to this start.
    const uint64_t start = clock.NowMilliseconds();
    // Ten busy answers outlast the worker's five attempts, so the library cannot open before the
    // cancel takes effect.
    SimFixture sim(LibraryConfig({{"openBusyCount", 10}}), &clock);
    if (row.cancelAtMs != 0) {
      clock.ScheduleAt(start + row.cancelAtMs, [&e] { RequestCancel(e); });
    } else {
      window.On(UM_PROGRESS, [&e](const RecordedMessage& m) {
        if (m.wparam == 60) RequestCancel(e);
        return 0;
      });
    }
    RecordedMessage end = Run();
    // The handler refers to this row's engine, so it is removed before the next row resets the
    // engine.
    window.On(UM_PROGRESS, nullptr);
    // A cancelled run answers 0 in both parameters; lparam 0 tells it apart from a failure, which
    // carries a negative code.
    EXPECT_EQ(end.wparam, 0u);
    EXPECT_EQ(end.lparam, 0);
    EXPECT_EQ(Progress(), row.progress);
    // No further wait once the request is seen.
    EXPECT_EQ(clock.NowMilliseconds() - start, 1000u * (row.progress.size() - (row.cancelAtMs ? 0 : 1)));
    EXPECT_EQ(e.libraryOpen, 0);
    EXPECT_EQ(sim.Describe()["library"]["open"], false);
  }
}

TEST_F(OpenLibraryTest, FailuresRaiseTheirBoxes) {
  struct Row {
    int32_t openResult;
    bool automatic;
    int32_t code;
    std::string box;  // empty: none
    PromptIcon icon;
  };
  const std::string reserved =
      "Scanner driver is reserved by another application.\r\n\r\n"
      "Please close all other scanner applications.";
  const std::string noDrivers =
      "There is no scanner drivers installed.\r\n\r\n"
      "Please (re)install the Orvalis application.";
  const std::string unable = "Unable to open scanner library! (rc=-118)";
  // Results -151 and -111 are passed on as they are and raise their box even in automatic mode.
  // Other failures, such as -5 and -99, become -118, and automatic mode suppresses their box.
  const std::vector<Row> rows = {
      {-151, false, -151, reserved, PromptIcon::Warning},
      {-151, true, -151, reserved, PromptIcon::Warning},
      {-111, false, -111, noDrivers, PromptIcon::Error},
      {-111, true, -111, noDrivers, PromptIcon::Error},
      {-5, false, -118, unable, PromptIcon::Error},
      {-99, false, -118, unable, PromptIcon::Error},
      {-5, true, -118, "", PromptIcon::Error},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.openResult) + (row.automatic ? " automatic" : ""));
    const size_t boxesBefore = prompts.BoxCount();
    DownloadEngine& e = ResetEngine();
    window.Clear();
    e.automaticMode = row.automatic;
    // A known text is planted so that the rows without a box can show that the worker left it
    // alone.
    e.messageText = "previous";
    SimFixture sim(LibraryConfig({{"openResult", row.openResult}}), &clock);
    RecordedMessage end = Run();
    EXPECT_EQ(end.wparam, 0u);
    EXPECT_EQ(end.lparam, row.code);
    // A single progress value means a single attempt: these failures are not retried as a busy
    // library is.
    EXPECT_EQ(Progress(), std::vector<WParam>{20});
    EXPECT_EQ(e.libraryOpen, 0);
    std::vector<PromptRecord> boxes = prompts.Boxes();
    // Boxes accumulate over the rows, so those of earlier rows are cut off before counting.
    boxes.erase(boxes.begin(), boxes.begin() + static_cast<std::ptrdiff_t>(boxesBefore));
    if (row.box.empty()) {
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(e.messageText, "previous");
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, row.box);
      EXPECT_EQ(boxes[0].icon, row.icon);
      EXPECT_EQ(boxes[0].buttons, PromptButtons::Ok);
    }
    if (row.code == -118 && !row.automatic) {
      EXPECT_EQ(e.messageText, unable);
    }
  }
}

TEST_F(OpenLibraryTest, MissingLibraryFileIsAnOpenFailure) {
  SimFixture sim(SimFixture::Config({SimFixture::Scanner("s")}), &clock);
  // The variable belongs to the whole process. It is set back to the simulator's path right after
  // the run, or later tests would look for the missing file too.
  setenv(kScanLibraryVariable, "/nonexistent/libqel_scan_2000.so", 1);
  RecordedMessage end = Run();
  setenv(kScanLibraryVariable, PELLAMAR_SIM_LIBRARY, 1);
  EXPECT_EQ(end.wparam, 0u);
  EXPECT_EQ(end.lparam, -118);
  // The box says why, in the loader's words.
  const std::vector<std::string> boxes = prompts.BoxTexts();
  ASSERT_EQ(boxes.size(), 1u);
  // Finding the text at position 0 with rfind is a test for a prefix; the loader's text follows on
  // the next line of the box.
  EXPECT_EQ(boxes[0].rfind("Unable to open scanner library! (rc=-118)\r\n", 0), 0u) << boxes[0];
  EXPECT_NE(boxes[0].find("/nonexistent/libqel_scan_2000.so: cannot open shared object file"),
            std::string::npos)
      << boxes[0];
}

TEST_F(OpenLibraryTest, AnOpenLibraryIsClosedAndOpenedAgain) {
  SimFixture sim(SimFixture::Config({SimFixture::Scanner("s")}), &clock);
  ASSERT_EQ(Run().lparam, 0);
  // Drops the calls of the first run, so the log compared below holds only those of the second.
  sim.ClearLog();
  window.Clear();

  RecordedMessage end = Run();
  EXPECT_EQ(end.wparam, 1u);
  EXPECT_EQ(end.lparam, 0);
  std::vector<std::string> calls;
  // The description is kept in a variable because a loop over a member of a temporary would read a
  // destroyed object.
  const json picture = sim.Describe();
  for (const json& entry : picture["log"]) {
    std::string call = entry["op"].get<std::string>();
    // The argument is added to the name because the same operation comes first with 1, before the
    // close, and last with 0, after the reopening.
    if (call == "scanApplyDataProcessing") call += "(" + std::to_string(entry["buffer"].get<int>()) + ")";
    calls.push_back(call);
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"scanApplyDataProcessing(1)", "scanCloseLib",
                                             "scanOpenLib", "scanApplyDataProcessing(0)"}));
}

}  // namespace
}  // namespace pellamar
