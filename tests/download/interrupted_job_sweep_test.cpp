// A program killed at any library call of a job, then started again as a user would: the next run
// (at most two) brings the scanner to what the job sends, in normal operation, nothing stays
// reserved, and the files the runs share (simulator state, update history) still read.
//
// Each killed run is a forked child that the simulator's kill knob ends with SIGKILL right after
// call k; the runs after it are this process, on the same state file and history. The plain suite
// samples the calls (PELLAMAR_SWEEP_STRIDE, default: about a dozen points a job);
// scripts/kill-sweep.sh sets the stride to 1. PELLAMAR_SWEEP_FROM=k starts at call k, and
// PELLAMAR_SWEEP_TEXTS=1 shows what each run after a kill did.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "download/download_thread.h"
#include "download/update_records.h"
#include "engine/messages.h"
#include "engine/worker.h"
#include "firmware/package_path.h"
#include "platform/update_history.h"
#include "scanner/open_library_thread.h"
#include "scanner/search_thread.h"
#include "support/download_job_fixture.h"

namespace pellamar {
namespace {

using nlohmann::json;

// The job left the scanner as it meant to: updated, or nothing to do.
bool Succeeded(const UpdateRecord& record) {
  return record.result == "completed" || record.result == "nothing to do";
}

enum class Kind { kPackage, kParts, kFlashImage, kModelSettings };

struct JobCase {
  const char* name;
  Kind kind;
};

constexpr const char* kNewMac = "00-1B-2C-00-00-99";

class InterruptedJobSweep : public DownloadJobTest,
                            public ::testing::WithParamInterface<JobCase> {
 protected:
  void SetUp() override {
    sim = std::make_unique<SimFixture>(
        SimFixture::Config({SimFixture::Scanner("scanner-1")}), &clock);
    package_ = sim->WritePackage();
    history_ = std::make_unique<FileUpdateHistory>(sim->folder() + "/history.jsonl");
    history = history_.get();
    original_ = SimFixture::Scanner("scanner-1");
  }

  // One start of the program for the job: a fresh engine opens the library, searches (the first
  // scanner, as an automatic run takes it), runs the job and closes the library. The job's end
  // message; none when the search found no scanner.
  bool RunProgram(LParam* outcome) {
    DownloadEngine& e = ResetEngine();
    window.Clear();
    // Package and part files as an automatic run; the flash image (with its identity restore) and
    // the model settings as a technician in the main dialog.
    const Kind kind = GetParam().kind;
    e.automaticMode = kind == Kind::kPackage || kind == Kind::kParts ? 1 : 0;
    OpenLibraryThread(e);
    if (e.libraryOpen != 1) return false;
    SearchThread(e);
    bool ran = false;
    if (e.scannerCount > 0) {
      e.selectedScannerCount = 1;
      ChooseJob(e);
      RunJob();
      *outcome = ExitCodeOf(e.jobOutcome);
      ran = true;
    }
    e.scanLib().scanCloseLib();
    return ran;
  }

  void ChooseJob(DownloadEngine& e) {
    switch (GetParam().kind) {
      case Kind::kPackage:
        e.packagePath = package_ + "release.nfo";
        SplitPackagePath(e);
        break;
      case Kind::kParts:
        ChooseParts({package_ + "main.qel", package_ + "scan.qel"});
        break;
      case Kind::kFlashImage:
        ChooseFlashImage({package_ + "flash-012500.qel"});
        prompts.SetResponder([](const PromptRecord& box) {
          return box.buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::Yes;
        });
        break;
      case Kind::kModelSettings:
        e.job = JobKind::kModelSettings;
        prompts.OnModelSettings([](ModelSettingsForm& form) {
          form.revision = "6 (06H)";
          if (form.macAddressEnabled) form.macAddress = kNewMac;
          return true;
        });
        break;
    }
  }

  // The scanner holds what the job sends, in normal operation.
  std::string Finished() {
    const json s = Info();
    std::string wrong;
    if (s.value("downloadState", -1) != 0) wrong += " download state " + s["downloadState"].dump();
    if (s.value("installing", false)) wrong += " installing";
    if (s.value("rebooting", false)) wrong += " restarting";
    if (s.value("condition", std::string("complete")) != "complete") {
      wrong += " firmware " + s["condition"].dump();
    }
    switch (GetParam().kind) {
      case Kind::kPackage:
      case Kind::kFlashImage:
        if (s.value("build", 0) != 12500) wrong += " build " + s["build"].dump();
        break;
      case Kind::kParts:
        for (const json& part : s["parts"]) {
          if (part.value("build", 0) != 12500) wrong += " part " + part.dump();
        }
        break;
      case Kind::kModelSettings:
        if (s.value("productId", "") != "00-SUD-A06") wrong += " model " + s["productId"].dump();
        break;
    }
    if (GetParam().kind == Kind::kFlashImage &&
        (s["serialNumber"] != original_["serialNumber"] || s["mac"] != original_["mac"])) {
      wrong += " identity " + s["serialNumber"].dump() + " " + s["mac"].dump() + ", was " +
               original_["serialNumber"].dump() + " " + original_["mac"].dump();
    }
    if (s.value("unitReserved", false) || s.value("open", 0) != 0) wrong += " still held";
    return wrong;
  }

  // The library calls of one clean run of the job (on a copy of the fleet: the state is reset
  // afterwards).
  uint64_t CleanCalls() {
    const pid_t child = fork();
    if (child == 0) {
      LParam outcome = 0;
      RunProgram(&outcome);
      const uint64_t calls = sim->Describe().value("libraryCalls", 0u);
      std::ofstream(sim->folder() + "/calls") << calls;
      std::_Exit(outcome == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the clean run failed";
    uint64_t calls = 0;
    std::ifstream(sim->folder() + "/calls") >> calls;
    sim->ResetState();
    return calls;
  }

  // Kills a run right after call k, then starts the program again at most twice. Empty when the
  // scanner came back complete; else what is wrong.
  std::string KillAt(uint64_t k, int* runsAfter) {
    sim->ResetState();
    std::remove((sim->folder() + "/history.jsonl").c_str());
    const pid_t child = fork();
    if (child == 0) {
      setenv("QEL_SCAN_SIM_KILL_AT_CALL", std::to_string(k + 1).c_str(), 1);
      LParam outcome = 0;
      RunProgram(&outcome);
      std::_Exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) return "the run was not killed";

    const bool killedInJob = !Records().empty() && Records().front().interrupted();
    LetAMinutePass();
    if (killedInJob) ++interruptedPoints_;

    std::string wrong;
    for (*runsAfter = 1; *runsAfter <= 2; ++*runsAfter) {
      LParam outcome = 1;
      const bool ran = RunProgram(&outcome);
      wrong = Finished();
      const std::vector<UpdateRecord> records = Records();
      const bool done = !records.empty() && Succeeded(records.front());
      if (ran && done && wrong.empty()) break;
      if (!ran) wrong = "no scanner found;" + wrong;
      if (ran && !done) wrong += " the job ended " + (records.empty() ? "unrecorded" :
                                                      records.front().result + ": " +
                                                      records.front().text);
      if (std::getenv("PELLAMAR_SWEEP_TEXTS") != nullptr) ShowRun(*runsAfter);
      LetAMinutePass();
    }
    if (*runsAfter > 2) return wrong;

    // The shared files read: the state as JSON, the history with the killed job as interrupted.
    std::ifstream state(sim->statePath());
    if (json::parse(state, nullptr, false).is_discarded()) return "the state file does not parse";
    size_t skipped = 0;
    const std::vector<UpdateRecord> records = Records(&skipped);
    if (skipped != 0) return "the history holds damaged lines";
    if (killedInJob && records.back().result != "interrupted") return "the killed job is not shown";
    ++recovered_;
    return {};
  }

  // For a closer look at a failing point: the run's texts, its calls and the scanner after it.
  void ShowRun(int run) {
    for (const std::string& text : window.Texts()) std::cout << "  run " << run << ": " << text << "\n";
    for (const std::string& step : Steps()) std::cout << step << " ";
    std::cout << "\n" << Info().dump() << "\n";
  }

  // The user starts the program again a minute after the last one ended: past the killed run's
  // time too (its clock, a copy of this one, went on alone; the state file stamps it).
  void LetAMinutePass() {
    std::ifstream in(sim->statePath());
    const json state = json::parse(in, nullptr, false);
    uint64_t latest = clock.NowMilliseconds();
    if (state.is_object() && state.contains("scanners") && state["scanners"].is_object()) {
      for (const auto& [name, record] : state["scanners"].items()) {
        if (record.is_object() && record.contains("clock")) {
          latest = std::max<uint64_t>(latest, record["clock"].value("simMs", uint64_t{0}));
        }
      }
    }
    clock.AdvanceBy(latest - clock.NowMilliseconds() + 60000);
  }

  std::vector<UpdateRecord> Records(size_t* skipped = nullptr) {
    std::vector<std::string> lines;
    std::string error;
    EXPECT_TRUE(history_->ReadLines(&lines, &error)) << error;
    return ReadUpdateRecords(lines, skipped);
  }

  size_t interruptedPoints_ = 0;
  size_t recovered_ = 0;

 private:
  std::string package_;
  std::unique_ptr<FileUpdateHistory> history_;
  json original_;
};

TEST_P(InterruptedJobSweep, EveryKilledRunIsCompletedByTheNextOnes) {
  const auto start = std::chrono::steady_clock::now();
  const uint64_t calls = CleanCalls();
  ASSERT_GT(calls, 10u);
  uint64_t stride = calls / 12 + 1;
  if (const char* given = std::getenv("PELLAMAR_SWEEP_STRIDE")) stride = std::stoull(given);
  if (stride == 0) stride = 1;
  uint64_t first = 1;
  if (const char* given = std::getenv("PELLAMAR_SWEEP_FROM")) first = std::stoull(given);

  size_t points = 0;
  size_t runs = 0;
  for (uint64_t k = first; k < calls; k += stride) {
    int runsAfter = 0;
    const std::string wrong = KillAt(k, &runsAfter);
    ++points;
    runs += 1 + static_cast<size_t>(runsAfter);
    EXPECT_EQ(wrong, "") << "killed after call " << k << " of " << calls;
    if (!wrong.empty() && std::getenv("PELLAMAR_SWEEP_ALL") == nullptr) break;  // one is enough
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << GetParam().name << ": " << calls << " calls, " << points << " points ("
            << interruptedPoints_ << " inside the job), " << runs << " runs, " << recovered_
            << " scanners recovered, " << seconds << " s" << std::endl;
}

// The cable pulled for good at the n-th call to the scanner, in every phase of the job: the job
// ends within its time-outs and never as done unless the scanner holds what it sent; once the
// cable is back, the next run completes the update. Then a power cut during the installation.
TEST_P(InterruptedJobSweep, APulledCableFailsTheJobAndTheNextRunCompletesIt) {
  if (GetParam().kind == Kind::kModelSettings) GTEST_SKIP() << "no transfer";
  const auto plug = SimFixture::Function<int32_t (*)(const char*, int32_t)>("qelSimPlug");
  ASSERT_NE(plug, nullptr);
  json scanner = SimFixture::Scanner("scanner-1");
  size_t points = 0;
  size_t failed = 0;
  for (uint32_t n = 1; n < 200; n += 3) {
    SCOPED_TRACE("cable pulled at scanner call " + std::to_string(n));
    scanner["pulledAtCall"] = n;
    sim->WriteConfig(SimFixture::Config({scanner}));
    sim->ResetState();
    std::remove((sim->folder() + "/history.jsonl").c_str());
    LParam outcome = 0;
    if (!RunProgram(&outcome)) continue;  // pulled during the search: no job
    std::vector<UpdateRecord> records = Records();
    ASSERT_FALSE(records.empty());
    if (Succeeded(records.front()) && Finished().empty()) break;  // pulled after the job
    ++points;
    EXPECT_FALSE(Succeeded(records.front())) << Finished();
    EXPECT_FALSE(records.front().text.empty());
    if (!Succeeded(records.front())) ++failed;

    ASSERT_EQ(plug("scanner-1", 1), 0);
    LetAMinutePass();
    ASSERT_TRUE(RunProgram(&outcome));
    records = Records();
    EXPECT_TRUE(Succeeded(records.front())) << records.front().text;
    EXPECT_EQ(Finished(), "");
  }
  EXPECT_GT(points, 5u);
  std::cout << GetParam().name << ": cable pulled in " << points << " places, " << failed
            << " jobs failed, all completed afterwards" << std::endl;

  // The power gone half-way through the installation: incomplete firmware, which the next package
  // update completes.
  if (GetParam().kind != Kind::kPackage) return;
  scanner.erase("pulledAtCall");
  scanner["powerCutAt"] = 50;
  sim->WriteConfig(SimFixture::Config({scanner}));
  sim->ResetState();
  LParam outcome = 0;
  ASSERT_TRUE(RunProgram(&outcome));
  EXPECT_FALSE(Succeeded(Records().front())) << Info().dump();
  LetAMinutePass();
  ASSERT_TRUE(RunProgram(&outcome));
  EXPECT_TRUE(Succeeded(Records().front())) << Records().front().text;
  EXPECT_EQ(Finished(), "");
}

INSTANTIATE_TEST_SUITE_P(Jobs, InterruptedJobSweep,
                         ::testing::Values(JobCase{"package", Kind::kPackage},
                                           JobCase{"part files", Kind::kParts},
                                           JobCase{"flash image", Kind::kFlashImage},
                                           JobCase{"model settings", Kind::kModelSettings}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name) c = c == ' ' ? '_' : c;
                           return name;
                         });

}  // namespace
}  // namespace pellamar
