// The automatic mode's run without any window: the search, the job on the first supported
// scanner, the texts on the terminal, the exit code, and an interrupt at any moment; on the
// simulator with a virtual clock.
#include "terminal/automatic_run.h"

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/message_loop.h"
#include "engine/worker.h"
#include "platform/memory_profile.h"
#include "platform/update_history.h"
#include "platform/virtual_clock.h"
#include "scanner/scan_library_binding.h"
#include "support/faulty_scan_library.h"
#include "support/scripted_prompts.h"
#include "support/sim_fixture.h"
#include "terminal/command_line.h"
#include "terminal/terminal_report.h"

namespace pellamar {
namespace {

using nlohmann::json;

class AutomaticRunTest : public ::testing::Test {
 protected:
  ~AutomaticRunTest() override {
    lib.reset();
    sim.reset();
  }

  // A fresh simulator with these scanners behind a fresh fault-injecting library.
  void UseFleet(std::vector<json> scanners) {
    lib.reset();
    sim.reset();
    sim = std::make_unique<SimFixture>(SimFixture::Config(std::move(scanners)), &clock);
    lib = std::make_unique<FaultyScanLibrary>(ScanLibraryBinding::Instance());
  }
  // The simulator's package (build 12500) in the program's folder: the package beside the program.
  void PackageBesideProgram() { programFolder = sim->WritePackage("program"); }

  // Runs the command line's automatic run to its end on this thread, as the program does, and
  // closes the library afterwards; the exit code. meanwhile runs once the run has started (on
  // this thread, with the run and its loop).
  int Run(const std::string& commandLine = "-a",
          const std::function<void(AutomaticRun&, MessageLoop&)>& meanwhile = {}) {
    EngineEnvironment environment;
    environment.profile = &profile;
    environment.clock = &clock;
    environment.prompts = &prompts;
    environment.scanLibrary = lib.get();
    environment.history = &history;
    DownloadEngine engine(environment);
    ApplyCommandLine(engine, commandLine);
    out.str("");
    err.str("");
    TerminalReport report(out, err, true);
    std::unique_ptr<AutomaticRun> run;
    MessageLoop loop([&run](uint32_t m, WParam w, LParam l) { return run->Handle(m, w, l); });
    engine.notifyWindow = &loop;
    run = std::make_unique<AutomaticRun>(engine, report, nullptr, programFolder);
    run->Start();
    if (meanwhile) meanwhile(*run, loop);
    loop.Run([&] { return run->ended(); });
    EXPECT_FALSE(IsWorkerRunning(engine)) << "the run ended with a worker still running";
    if (engine.workerThread.joinable()) engine.workerThread.join();
    if (engine.libraryOpen) lib->scanCloseLib();
    outcome = run->outcome();
    return run->exitCode();
  }

  // The lines the run wrote to standard output.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  VirtualClock clock;
  MemoryProfile profile;
  ScriptedPrompts prompts;
  MemoryUpdateHistory history;
  std::ostringstream out;
  std::ostringstream err;
  std::string programFolder = "/nonexistent-program-folder";
  std::optional<JobOutcome> outcome;
  std::unique_ptr<SimFixture> sim;
  std::unique_ptr<FaultyScanLibrary> lib;
};

// The package beside the program goes to the first scanner without a question; every text of the
// message area reaches standard output, one group of lines each, and no instruction that nobody
// can follow (a scanner to select, a button to press) is among them.
TEST_F(AutomaticRunTest, ADownloadEndsWithZeroAndReportsOnlyWhatHappened) {
  UseFleet({SimFixture::Named("front-desk")});
  PackageBesideProgram();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(sim->ScannerInfo("front-desk")["build"], 12500);
  EXPECT_TRUE(prompts.BoxTexts().empty());
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->ending, JobEnding::kCompleted);
  EXPECT_EQ(outcome->buildAfter, "12500");

  const std::vector<std::string> lines = Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Searching for scanners ...");
  EXPECT_EQ(lines.back(), "Download completed successfully.");
  size_t at = 0;
  for (const char* line : {"Open device ...", "Scanner has older firmware.", "Rebooting..."}) {
    const auto found = std::find(lines.begin() + static_cast<long>(at), lines.end(), line);
    EXPECT_NE(found, lines.end()) << line << " in\n" << out.str();
    if (found != lines.end()) at = static_cast<size_t>(found - lines.begin());
  }
  EXPECT_EQ(out.str().find("Select scanner"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("press"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find('\r'), std::string::npos) << "lines end with LF in the terminal";
  EXPECT_FALSE(err.str().empty()) << "the progress line";
}

// The exit code is the outcome's: 0 when the scanner ends up as the job meant it to, 1 for a
// run that could not start a job or whose job did not complete; each says why.
TEST_F(AutomaticRunTest, EveryRunEndsWithItsOutcomesCode) {
  struct Row {
    const char* name;
    std::vector<json> fleet;
    bool packageBeside;
    bool refuseReservation;
    int code;
    int buildAfter;
    const char* said;  // on standard error, or null
  };
  const Row rows[] = {
      {"no package", {SimFixture::Named("one")}, false, false, 1, 12000,
       "pellamar: no firmware package (release.nfo)"},
      {"no scanner", {}, true, false, 1, 0, "pellamar: No supported scanners found!"},
      {"same build: nothing to do", {SimFixture::Named("one", {{"firmware", {{"build", 12500}}}})},
       true, false, 0, 12500, nullptr},
      {"newer build without -o", {SimFixture::Named("one", {{"firmware", {{"build", 13000}}}})},
       true, false, 0, 13000, nullptr},
      {"the job fails", {SimFixture::Named("one")}, true, true, 1, 12000, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UseFleet(row.fleet);
    programFolder = "/nonexistent-program-folder";
    if (row.packageBeside) PackageBesideProgram();
    if (row.refuseReservation) lib->Fail("scanReserveUnit", -151, 1, 0);
    EXPECT_EQ(Run(), row.code);
    if (!row.fleet.empty()) {
      EXPECT_EQ(sim->ScannerInfo("one")["build"], row.buildAfter);
    }
    EXPECT_EQ(out.str().rfind("Searching for scanners ...\n", 0), 0u) << out.str();
    if (row.said != nullptr) {
      EXPECT_NE(err.str().find(row.said), std::string::npos) << err.str();
    }
  }
}

// Part files on the command line: the parts job starts after the search, without a question, and
// the run ends with its result; without a part file or a scanner it ends with 1 and says why.
TEST_F(AutomaticRunTest, PartFilesFromTheCommandLine) {
  struct Row {
    const char* name;
    std::vector<std::string> parts;
    bool scanner;
    bool refuseReservation;
    int code;
    const char* line;  // on standard output
  };
  const Row rows[] = {
      {"one part", {"main.qel"}, true, false, 0, "FW Part download selected (<parts>main.qel)."},
      {"two parts", {"main.qel", "scan.qel"}, true, false, 0,
       "FW Part download selected (multiple files)."},
      {"the job fails", {"main.qel"}, true, true, 1,
       "FW Part download selected (<parts>main.qel)."},
      {"no part file", {"readme.txt"}, true, false, 1,
       "No firmware part file (*.qel) is named on the command line."},
      {"no scanner", {"main.qel"}, false, false, 1, "Searching for scanners ..."},
  };
  profile.WriteString("RD-VERSION", "Download FW Parts", "Yes");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UseFleet(row.scanner ? std::vector<json>{SimFixture::Named("one")} : std::vector<json>{});
    const std::string folder = sim->WritePackage("parts");
    if (row.refuseReservation) lib->Fail("scanReserveUnit", -151, 1, 0);
    const size_t boxes = prompts.BoxCount();
    std::string commandLine = "-a";
    for (const std::string& part : row.parts) commandLine += " " + folder + part;
    EXPECT_EQ(Run(commandLine), row.code);
    std::string line = row.line;
    if (const size_t at = line.find("<parts>"); at != std::string::npos) {
      line.replace(at, 7, folder);
    }
    EXPECT_NE(out.str().find(line + "\n"), std::string::npos) << out.str();
    if (row.parts.front() == "readme.txt") {
      EXPECT_EQ(lib->Count("scanOpenLib"), 0u) << "refused before the library is opened";
    }
    if (!row.scanner) {
      ASSERT_EQ(prompts.BoxCount(), boxes + 1);
      EXPECT_EQ(prompts.Boxes().back().text, "No supported scanners found!");
      EXPECT_EQ(prompts.Boxes().back().icon, PromptIcon::Warning);
    }
    if (row.code == 0) {
      EXPECT_NE(sim->ScannerInfo("one")["parts"].dump().find("12500"), std::string::npos);
    }
  }
}

// Interrupts the run when a text is shown: the worker that sent it waits meanwhile, so the
// interrupt comes exactly there.
class InterruptAtText final : public AutomaticRunWindow {
 public:
  explicit InterruptAtText(std::string text) : text_(std::move(text)) {}
  void Show(const std::string&) override {}
  void Message(bool, const std::string& text) override {
    if (text == text_ && run != nullptr) run->Interrupt();
  }
  void Progress(int, int) override {}
  void CancelEnabled(bool) override {}
  AutomaticRun* run = nullptr;

 private:
  std::string text_;
};

// Ctrl-C cancels the search or the job, and the run ends with 1; during the restart after the
// installation the update is in, and the run says so instead of a cancelled download.
TEST_F(AutomaticRunTest, AnInterruptEndsTheRunWithOne) {
  struct Row {
    const char* name;
    bool duringSearch;
    const char* afterText;  // the interrupt comes once this text was shown
    int buildAfter;
    const char* lastLine;
    std::optional<JobEnding> ending;
  };
  const Row rows[] = {
      {"during the search", true, nullptr, 12000, "Searching for scanners ...", std::nullopt},
      {"during the transfer", false, "Downloading file: <package>main.qel", 12000,
       "Reboot completed successfully.", JobEnding::kCancelled},
      {"during the restart after the installation", false, "Rebooting...", 12500,
       "Reboot cancelled (scanner will still reboot).", JobEnding::kCancelledAfterChange},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UseFleet({SimFixture::Named("one")});
    PackageBesideProgram();
    if (row.duringSearch) lib->Hold("scanInquiry");
    std::string text = row.afterText != nullptr ? row.afterText : "";
    if (const size_t at = text.find("<package>"); at != std::string::npos) {
      text.replace(at, 9, programFolder);
    }
    InterruptAtText window(text);
    std::thread searchHeld;
    const int code = Run("-a", [&](AutomaticRun& run, MessageLoop& loop) {
      if (!row.duringSearch) {
        window.run = &run;
        run.SetWindow(&window);
        return;
      }
      // Once the search waits in its inquiry: the interrupt, then the inquiry's answer.
      searchHeld = std::thread([&] {
        ASSERT_TRUE(lib->WaitHeld(std::chrono::seconds(20)));
        loop.PostTask([&] {
          run.Interrupt();
          lib->Release();
        });
      });
    });
    if (searchHeld.joinable()) searchHeld.join();
    EXPECT_EQ(code, 1);
    EXPECT_EQ(sim->ScannerInfo("one")["build"], row.buildAfter);
    const std::vector<std::string> lines = Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), row.lastLine) << out.str();
    EXPECT_EQ(outcome.has_value(), row.ending.has_value());
    if (outcome && row.ending) {
      EXPECT_EQ(JobEndingName(outcome->ending), std::string(JobEndingName(*row.ending)));
      EXPECT_EQ(outcome->changed(), *row.ending == JobEnding::kCancelledAfterChange);
    }
    EXPECT_EQ(out.str().find("Download completed successfully."), std::string::npos);
  }
}

// A part whose chunks each take 50 ms of the clock: the progress line on the terminal shows the
// rate and time left once a second has passed; standard output only holds the messages.
TEST_F(AutomaticRunTest, TheProgressLineShowsTheRate) {
  UseFleet({SimFixture::Named("front-desk")});
  programFolder =
      sim->WritePackage("beside", {{"parts", {{{"name", "main.qel"}, {"size", 3'000'000}}}}});
  lib->Delay("scanWriteBuffer", clock, 50, 0x85);
  EXPECT_EQ(Run(), 0) << out.str();
  // 46 chunks of 65,534 bytes, one every 50 ms: about 1.3 MB/s.
  EXPECT_NE(err.str().find("  1.3 MB/s - 0:01 left  "), std::string::npos) << err.str();
  EXPECT_EQ(out.str().find("MB/s"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace pellamar
