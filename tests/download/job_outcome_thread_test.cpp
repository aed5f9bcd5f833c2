// How a download job starts (opening, reserving and checking the scanner) and how it reports its
// end: the texts of a refused start, the end message's values by run mode, and the order of the
// last acts.
#include "download/download_thread.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/messages.h"
#include "engine/worker.h"
#include "sim/sim_process.h"
#include "support/download_job_fixture.h"

namespace pellamar {
namespace {

using nlohmann::json;
using simtest::Companion;

constexpr const char* kDriverReservedText =
    "Scanner driver is reserved by another application!\r\n"
    "Please close all other scanner applications.\r\n";

constexpr const char* kUnitReservedText =
    "The selected scanner has been reserved by another scanner application!\r\n"
    "Please close all other scanner applications before trying to download new fimrware to the "
    "scanner.\r\n"
    "NOTE: If the scanner is connected on Ethernet, the reservation may has been done on another "
    "computer.";

enum class Mode { Interactive, Wizard, Automatic };

void SetMode(DownloadEngine& e, Mode mode) {
  e.wizardMode = mode == Mode::Wizard ? 1 : 0;
  e.automaticMode = mode == Mode::Automatic ? 1 : 0;
}

// Another application holding the driver: the scanner is never opened, so the end phase neither
// releases nor closes it; the outcome is the same failure in every run mode.
TEST_F(DownloadJobTest, DriverHeldElsewhereNeverOpensTheScanner) {
  struct Case {
    Mode mode;
    bool box;
  };
  const Case cases[] = {
      {Mode::Interactive, true},
      {Mode::Wizard, true},
      {Mode::Automatic, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    Search();
    ChoosePackage();
    SetMode(engine(), c.mode);
    Companion other(*sim, {"hold", "library"});
    ASSERT_EQ(other.Line(), "held");

    const RecordedMessage end = RunJob();
    EXPECT_EQ(end.wparam, 0u);
    EXPECT_EQ(Outcome().ending, JobEnding::kFailed);
    EXPECT_EQ(Outcome().step, JobStep::kOpen);
    EXPECT_EQ(Outcome().text, kDriverReservedText);
    EXPECT_EQ(window.Texts().back(), kDriverReservedText);
    if (c.box) {
      EXPECT_EQ(Boxes(), std::vector<std::string>{kDriverReservedText});
    } else {
      EXPECT_TRUE(Boxes().empty());
    }
    const std::vector<std::string> steps = Steps();
    EXPECT_EQ(CountOf(steps, "scanOpenScanner"), 1u);
    for (const char* never : {"scanReserveUnit", "scanReleaseUnit", "scanCloseScanner", "W80"}) {
      EXPECT_EQ(CountOf(steps, never), 0u) << never;
    }
    EXPECT_EQ(engine().scannerOpen, 0);
  }
}

// Every refusal before the job's own steps ends through the error exit with its own text: shown
// in the error box and as the last message; an opened scanner is released, sent 0x80 and closed,
// and nothing is transferred or rebooted.
TEST_F(DownloadJobTest, RefusedStartEndsThroughTheErrorExit) {
  struct Case {
    const char* name;
    json scanner;          // changes to the fleet's scanner (null: none)
    json libraryFaults;    // the simulator's library fault knobs
    bool holdUnit;         // another process reserves the scanner
    const char* faultyOp;  // a call of the job's that the faulty library refuses (or null)
    bool opened;
    const char* text;
  };
  const json noFaults = json::array();
  const json lockRefused = {{{"op", "scanReserveLib"}, {"call", 1}}};
  const Case cases[] = {
      {"open fails", {}, noFaults, false, "scanOpenScanner", false,
       "Can't open selected scanner!"},
      {"unit held elsewhere", {}, noFaults, true, nullptr, true, kUnitReservedText},
      {"unit reserved on another computer", {{"reservedElsewhere", true}}, noFaults, false, nullptr,
       true, kUnitReservedText},
      {"driver lock refused", {}, lockRefused, false, nullptr, true,
       "Unable to lock scanner device driver!  Please close all scanner applications including "
       "Orvalis."},
      {"state read fails", {}, noFaults, false, "scanRead", true,
       "Can't read from selected scanner!"},
      {"warming up", {{"readiness", 3}}, noFaults, false, nullptr, true,
       "The scanner is warming up!\r\n"
       "Please wait until the scanner is ready before downloading firmware.\r\n"},
  };
  Faulty();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json scanner = SimFixture::Scanner("scanner-1");
    if (c.scanner.is_object()) scanner.update(c.scanner);
    json config = SimFixture::Config({scanner});
    config["library"] = {{"faults", c.libraryFaults}};
    Search(config);
    ASSERT_EQ(engine().scannerCount, 1);
    ChoosePackage();
    std::unique_ptr<Companion> other;
    if (c.holdUnit) {
      other = std::make_unique<Companion>(*sim, std::vector<std::string>{"hold", "scanner-1"});
      ASSERT_EQ(other->Line(), "held");
    }
    if (c.faultyOp != nullptr) Faulty().Fail(c.faultyOp, -1);

    const RecordedMessage end = RunJob();
    EXPECT_EQ(end.wparam, 0u);
    EXPECT_EQ(Outcome().ending, JobEnding::kFailed);
    EXPECT_EQ(Outcome().step, JobStep::kOpen);
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.text});
    EXPECT_EQ(window.Texts().back(), c.text);
    const std::vector<std::string> steps = Steps();
    EXPECT_EQ(CountOf(steps, "scanCloseScanner"), c.opened ? 1u : 0u);
    EXPECT_EQ(CountOf(steps, "scanReleaseUnit"), c.opened ? 1u : 0u);
    EXPECT_EQ(CountOf(steps, "W80"), c.opened ? 1u : 0u);  // the end phase's, nothing else
    EXPECT_EQ(CountOf(steps, "W84") + CountOf(steps, "W83"), 0u);
    EXPECT_EQ(Info()["open"], 0);
    EXPECT_EQ(Info()["restarts"], 0);
  }
}

// A failure and a cancel are told apart in every run mode; the run mode only decides the
// search request: a failure after the switch to download mode keeps 1 (versionResult in
// automatic mode), a cancel 0.
TEST_F(DownloadJobTest, EndMessageTellsFailureAndCancelByRunMode) {
  struct Case {
    Mode mode;
    bool cancel;  // else a part file is refused during the transfer
    WParam searchAgain;
  };
  const Case cases[] = {
      {Mode::Interactive, false, 1}, {Mode::Wizard, false, 1},   {Mode::Automatic, false, 0},
      {Mode::Interactive, true, 0},  {Mode::Wizard, true, 0},    {Mode::Automatic, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << static_cast<int>(c.mode) << (c.cancel ? " cancel" : " fail"));
    json scanner = SimFixture::Scanner("scanner-1");
    if (!c.cancel) {
      scanner["faults"] = {
          {{"op", "scanWriteBuffer"}, {"buffer", 0x85}, {"call", 1}, {"deviceError", 7}}};
    }
    Search(SimFixture::Config({scanner}));
    ChoosePackage();
    SetMode(engine(), c.mode);
    if (c.mode == Mode::Interactive) prompts.QueueAnswer(PromptAnswer::Yes);  // "... update ?"
    DownloadEngine& e = engine();  // handlers run on the worker
    window.On(UM_SHOW_MESSAGE, [&](const RecordedMessage& m) {
      if (c.cancel && m.text.rfind("Downloading file: ", 0) == 0) e.cancelEvent.Set();
      return intptr_t{0};
    });

    const RecordedMessage end = RunJob();
    window.On(UM_SHOW_MESSAGE, nullptr);
    EXPECT_EQ(end.wparam, c.searchAgain);
    EXPECT_EQ(Outcome().ending, c.cancel ? JobEnding::kCancelled : JobEnding::kFailed);
    const std::vector<std::string> texts = window.Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Download cancelled!"), c.cancel ? 1 : 0);
  }
}

// The last acts: the library lock is given back and the overall bar reset while the engine is
// still busy; then idle is signalled and the end message posted, once.
TEST_F(DownloadJobTest, EndMessageFollowsIdleAndComesOnce) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "failing job" : "package update");
    json scanner = SimFixture::Scanner("scanner-1");
    if (fails) scanner["readiness"] = 3;
    Search(SimFixture::Config({scanner}));
    ChoosePackage();
    if (!fails) prompts.QueueAnswer(PromptAnswer::Yes);
    struct Seen {
      bool busy;
      bool libraryReserved;
    };
    std::vector<Seen> resets;  // at each overall bar reset
    std::vector<Seen> ends;    // at the end message
    bool reservedOnce = false;
    DownloadEngine& e = engine();  // handlers run on the worker
    const auto look = [&] {
      return Seen{IsWorkerRunning(e), sim->Describe()["library"]["reserved"].get<bool>()};
    };
    window.On(UM_PROGRESS_STEP, [&](const RecordedMessage& m) {
      if (m.wparam == 0) resets.push_back(look());
      return intptr_t{0};
    });
    window.On(UM_SHOW_MESSAGE, [&](const RecordedMessage&) {
      reservedOnce = reservedOnce || look().libraryReserved;
      return intptr_t{0};
    });
    window.On(UM_DOWNLOAD_DONE, [&](const RecordedMessage&) {
      ends.push_back(look());
      return intptr_t{0};
    });

    RunJob();
    window.On(UM_PROGRESS_STEP, nullptr);
    window.On(UM_SHOW_MESSAGE, nullptr);
    window.On(UM_DOWNLOAD_DONE, nullptr);
    EXPECT_TRUE(reservedOnce) << "the job held the lock while it showed its texts";
    ASSERT_FALSE(resets.empty());
    EXPECT_TRUE(resets.back().busy) << "the bar is reset before idle";
    EXPECT_FALSE(resets.back().libraryReserved) << "the lock is given back before the reset";
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_FALSE(ends[0].busy) << "idle is signalled before the end message";
    EXPECT_EQ(window.Messages().back().message, UM_DOWNLOAD_DONE);
    EXPECT_EQ(window.Count(UM_DOWNLOAD_DONE), 1u);
  }
}

}  // namespace
}  // namespace pellamar
