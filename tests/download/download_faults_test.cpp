// Every library call of a download job failing once, job kind by job kind.
//
// Each job kind runs once cleanly against the simulator; its command log is the record of the
// calls the job makes. Then, for every call of that record the simulator can fail, the job runs
// again from a fresh fleet with exactly that call failing (the simulator's fault knob with the
// call's number counted from the fleet's start, the search included), and for the chunks of the
// transfers once more with a device error in the status record that follows. Every run must end
// cleanly: one end message after the engine became idle, within a bounded virtual time, the
// scanner closed and released, the library lock given back, the scanner in normal operation
// unless a transfer failed, and the outcome the job's texts promise for that call: a failure
// with a clear text, or, for results the job ignores, the clean run's outcome.
#include "download/download_thread.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/messages.h"
#include "engine/worker.h"
#include "scanner/open_library_thread.h"
#include "scanner/search_thread.h"
#include "support/download_job_fixture.h"

namespace pellamar {
namespace {

using nlohmann::json;

constexpr const char* kScanner = "scanner-1";
// The sense code every knob sets; a text that names a code must name this one.
constexpr int kKnobAsc = 0x0B47;
constexpr const char* kKnobAscText = "0B47";
constexpr int kDeviceError = 7;  // "Invalid firmware part file (%s)!"
// The simulator's answers that come before any fault knob is looked at.
constexpr int kNoDevice = -152;
constexpr int kNotOpen = -154;
constexpr int kLibraryClosed = -155;
// A reboot wait gives up after 300 s and then looks once more; the rest of a job (the
// simulator installs a part in 2 s) takes far less than a minute.
constexpr uint64_t kRebootWaitBoundMs = 301000;
constexpr uint64_t kOtherWorkBoundMs = 60000;


struct KindCase {
  JobKind kind;
  const char* name;
  int rebootWaits;  // reboot waits of the job (the most of the scanners swept)
};

// What a run with one failing call must end as.
enum class Expect {
  Harmless,    // the job ignores the result (or looks again): the clean run's outcome
  Quiet,       // nothing to do by design: no text, no reboot, (0, 0)
  Fails,       // the error exit: error box and message with a clear text
  FailsAtEnd,  // the end phase's reboot: a clear text in the message area, no box
  // A part chunk refused without a device error: the transfer goes on as if it had been
  // accepted, and the scanner's verdict on the file decides (a failure, or, when the scanner
  // asks for the part again, the clean run's outcome).
  ScannerDecides,
};

const char* Name(Expect e) {
  switch (e) {
    case Expect::Harmless: return "ignored by design";
    case Expect::Quiet: return "nothing done by design";
    case Expect::Fails: return "must fail through the error exit";
    case Expect::FailsAtEnd: return "must fail in the end phase";
    case Expect::ScannerDecides: return "the transfer goes on, the scanner decides";
  }
  return "?";
}

struct Expectation {
  Expect outcome = Expect::Fails;
  bool downloadModeLeft = false;  // a failed transfer leaves the scanner in download mode
};

// Texts that report success or progress; none of them may be the last word of a failure.
const std::set<std::string> kSuccessTexts = {
    "Download completed successfully.",  "Reboot completed successfully.",
    "File download completed successfully.", "MAC address has been restored.",
    "Serial number has been restored.", "Download not yet complete!",
    "Scanner MAC address and serial number successfully restored."};

bool IsProgressText(const std::string& text) {
  return text.empty() || text.size() < 4 || text.compare(text.size() - 3, 3, "...") == 0 ||
         text.rfind("Downloading file: ", 0) == 0 || text.rfind("Installing (", 0) == 0 ||
         text.find("This may take several minutes.") != std::string::npos;
}

std::string Hex(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

// "scanWriteBuffer(0x85)" for a log entry.
std::string CallName(const json& e) {
  std::string text = e["op"].get<std::string>();
  if (e.contains("buffer")) text += "(0x" + Hex(e["buffer"].get<int>()) + ")";
  return text;
}

bool IsLibraryOp(const std::string& op) {
  return op == "scanOpenLib" || op == "scanCloseLib" || op == "scanGetNextScanner" ||
         op == "scanRescanScsiBus" || op == "scanReserveLib";
}

// Operations the simulator's knobs can fail (sim/README.md, "Fault knobs").
bool IsFaultable(const std::string& op) {
  static const std::set<std::string> ops = {
      "scanOpenScanner", "scanCloseScanner", "scanGetHardwareType", "scanTestUnitReady",
      "scanReserveUnit", "scanReleaseUnit",  "scanInquiry",         "scanInquiryPage",
      "scanRead",        "scanWriteBuffer",  "scanReadBuffer",      "scanSendDiagnostic",
      "scanGetHostIp",   "scanGetHostName",  "scanGetNextScanner",  "scanRescanScsiBus",
      "scanReserveLib"};
  return ops.count(op) != 0;
}

bool NeedsOpenScanner(const std::string& op) {
  return op != "scanOpenScanner" && op != "scanCloseScanner" && op != "scanReleaseUnit" &&
         op != "scanGetHostIp" && op != "scanGetHostName" && op != "scanGetHardwareType";
}

// Whether the simulator looked at its knobs for this call: it answers "no scanner", "library
// closed" and, for commands that need an open scanner, "not open" before that.
bool ReachedKnobs(const json& e) {
  const int result = e["result"];
  const std::string op = e["op"];
  if (IsLibraryOp(op)) return result != kLibraryClosed;
  if (op == "scanGetHardwareType") return result != 0;  // 0: the scanner was not there
  if (result == kNoDevice || result == kLibraryClosed) return false;
  return !(result == kNotOpen && NeedsOpenScanner(op));
}

bool IsWrite(const json& e, int buffer) {
  return e["op"] == "scanWriteBuffer" && e.value("buffer", -1) == buffer;
}

// The knob counter a call is compared with: per operation, and per buffer or page when the call
// names one; library operations count for the library, the others for the scanner.
std::pair<std::string, int> CounterOf(const json& e) {
  return {e["op"].get<std::string>(), IsLibraryOp(e["op"]) ? -1 : e.value("buffer", -1)};
}

// One faulted run: the call of the clean job's record that fails, and how.
struct FaultedCall {
  size_t index = 0;        // in the clean job's log
  json entry;              // that log entry
  uint64_t number = 0;     // the knob's call number, counted from the fleet's start
  bool deviceError = false;
  Expectation expect;

  std::string Describe(const char* kind) const {
    return std::string(kind) + ": " + CallName(entry) + " call " + std::to_string(number) +
           " (job call " + std::to_string(index + 1) + ") fails" +
           (deviceError ? " with device error 7" : "") + "; " + Name(expect.outcome);
  }
  json Knob() const {
    json knob = {{"op", entry["op"]}, {"call", number}, {"asc", kKnobAsc}};
    if (!IsLibraryOp(entry["op"]) && entry.contains("buffer")) knob["buffer"] = entry["buffer"];
    if (deviceError) knob["deviceError"] = kDeviceError;
    return knob;
  }
};

// What the job's texts promise when call `i` of the clean record `log` fails.
Expectation Classify(JobKind kind, const std::vector<json>& log, size_t i) {
  const json& e = log[i];
  const std::string op = e["op"];
  const int buffer = e.value("buffer", -1);
  const bool maintenance =
      kind == JobKind::kModelSettings || kind == JobKind::kProductIdentity ||
      kind == JobKind::kEraseParameterBlocks;

  auto first = [&](auto pred, size_t from = 0) {
    for (size_t k = from; k < log.size(); ++k) {
      if (pred(log[k])) return k;
    }
    return log.size();
  };
  auto last = [&](auto pred) {
    for (size_t k = log.size(); k-- > 0;) {
      if (pred(log[k])) return k;
    }
    return log.size();
  };
  // The switch into download mode, and the reboot command that ends the download.
  const size_t downloadMode =
      first([](const json& x) { return IsWrite(x, 0x81) || IsWrite(x, 0x86); });
  const size_t reboot = first([](const json& x) { return IsWrite(x, 0x83); },
                              downloadMode < log.size() ? downloadMode : 0);
  const size_t firstSession = first([](const json& x) { return IsWrite(x, 0x80); });
  const size_t lastSession = last([](const json& x) { return IsWrite(x, 0x80); });
  // Calls of a reboot wait's look for the scanner: a failed look is repeated a second later.
  const bool inLook = op == "scanRescanScsiBus" || op == "scanGetNextScanner" ||
                      op == "scanGetHardwareType" || op == "scanInquiryPage" ||
                      (op == "scanOpenScanner" && i > 0 && log[i - 1]["op"] == "scanGetHardwareType");

  Expectation x;
  if (inLook) {
    x.outcome = Expect::Harmless;
  } else if (op == "scanCloseScanner" || op == "scanReleaseUnit") {
    x.outcome = Expect::Harmless;  // results not looked at
  } else if (op == "scanReserveUnit" &&
             i > first([](const json& y) { return y["op"] == "scanReserveUnit"; })) {
    x.outcome = Expect::Harmless;  // the reservation after "Initializing ...": result ignored
  } else if (IsWrite(e, 0x80) && !maintenance && i == lastSession && i != firstSession) {
    x.outcome = Expect::Harmless;  // the end phase's command 0x80: result ignored
  } else if (op == "scanReadBuffer" && buffer == 0x90) {
    // An unreadable model record is no error: a download goes on, the model job does nothing.
    x.outcome = kind == JobKind::kModelSettings ? Expect::Quiet : Expect::Harmless;
  } else if (maintenance && reboot < log.size() && i >= reboot) {
    x.outcome = Expect::FailsAtEnd;  // the end phase's reboot command or its status read
  } else {
    x.outcome = Expect::Fails;
  }
  x.downloadModeLeft = x.outcome == Expect::Fails && !maintenance && downloadMode < log.size() &&
                       i > downloadMode && i <= reboot;
  return x;
}

// The path of the run's temporary folder varies; texts are compared without it.
std::string WithoutFolder(std::string text, const std::string& folder) {
  for (size_t at; !folder.empty() && (at = text.find(folder)) != std::string::npos;) {
    text.replace(at, folder.size(), "<folder>");
  }
  return text;
}

struct JobRun {
  bool ended = false;
  RecordedMessage end;
  JobOutcome outcome;
  size_t endMessages = 0;
  bool workerRunningAtEnd = true;
  uint64_t elapsedMs = 0;
  std::string messageText;
  std::vector<std::string> texts;
  std::vector<PromptRecord> boxes;
  std::vector<json> searchLog;
  std::vector<json> log;
  json scanner;  // the simulator's picture of the scanner after the job
  json library;
};

class DownloadFaultTest : public DownloadJobTest, public ::testing::WithParamInterface<KindCase> {
 protected:
  void SetUp() override {
    // Yes to every question (update, restore, erase) so that the whole job runs; OK elsewhere.
    prompts.SetResponder([](const PromptRecord& box) {
      return box.buttons == PromptButtons::YesNo ? PromptAnswer::Yes : PromptAnswer::Ok;
    });
    prompts.OnModelSettings([](ModelSettingsForm& form) {
      form.revision = "6 (06H)";
      return true;
    });
    prompts.OnProductSettings([](ProductSettingsForm& form) {
      form.vendorText = "OEM NORTH";
      form.serialNumber = "ZQ1234567890";
      return true;
    });
  }

  // A fresh fleet and engine; the search's commands are kept (the knobs count them too).
  std::vector<json> SearchKeepingLog(const json& config) {
    sim.reset();
    DownloadEngine& e = ResetEngine();
    window.Clear();
    sim = std::make_unique<SimFixture>(config, &clock);
    sim->ClearLog();
    OpenLibraryThread(e);
    EXPECT_EQ(e.libraryOpen, 1);
    SearchThread(e);
    EXPECT_EQ(e.scannerCount, 1);
    e.selectedScannerCount = 1;
    std::vector<json> log = sim->Describe()["log"];
    sim->ClearLog();
    window.Clear();
    return log;
  }

  // The job fields as the main dialog's commands set them.
  void Prepare(JobKind kind) {
    DownloadEngine& e = engine();
    e.job = kind;
    switch (kind) {
      case JobKind::kPackage:
        ChoosePackage();
        break;
      case JobKind::kPartFiles: {
        const std::string folder = sim->WritePackage();
        e.fwPartFiles[0] = folder + "main.qel";
        e.fwPartFiles[1] = folder + "scan.qel";
        e.fwPartCount = 2;
        break;
      }
      case JobKind::kFlashImage: {
        // Two parts, so that the commands between flash image parts are in the record too.
        const std::string folder = sim->WritePackage();
        e.flashImageMode = 1;
        e.fwPartFiles[0] = folder + "flash-012500.qel";
        e.fwPartFiles[1] = folder + "main.qel";
        e.fwPartCount = 2;
        e.flashImageBuild = "012500";
        break;
      }
      case JobKind::kDataFiles: {
        // Two chunks for the first file, one for the second.
        const std::string first = sim->folder() + "/first.dat";
        const std::string second = sim->folder() + "/second.dat";
        std::ofstream(first, std::ios::binary) << std::string(70000, 'a');
        std::ofstream(second, std::ios::binary) << std::string(100, 'b');
        e.dataFiles[0] = first;
        e.dataFiles[1] = second;
        e.dataFileCount = 2;
        break;
      }
      case JobKind::kModelSettings:
      case JobKind::kProductIdentity:
      case JobKind::kEraseParameterBlocks:
        break;
    }
  }

  // Searches a fleet of `scanner` whose scanner (or library) carries `knob`, runs the job and
  // collects what the run left behind.
  JobRun Run(JobKind kind, json scanner, const json& knob = json(), bool libraryKnob = false) {
    json config = SimFixture::Config({});
    if (!knob.is_null() && !libraryKnob) scanner["faults"] = json::array({knob});
    config["scanners"] = json::array({scanner});
    if (!knob.is_null() && libraryKnob) config["library"] = {{"faults", json::array({knob})}};

    JobRun run;
    run.searchLog = SearchKeepingLog(config);
    Prepare(kind);
    DownloadEngine* e = &engine();
    auto runningAtEnd = std::make_shared<std::atomic<int>>(-1);
    window.On(UM_DOWNLOAD_DONE, [e, runningAtEnd](const RecordedMessage&) {
      runningAtEnd->store(IsWorkerRunning(*e) ? 1 : 0);
      return intptr_t{0};
    });
    const size_t boxesBefore = prompts.BoxCount();
    const uint64_t start = clock.NowMilliseconds();

    e->selectedScanner = 0;
    StartWorker(*e, DownloadThread);
    run.ended = window.WaitFor(UM_DOWNLOAD_DONE);
    if (!run.ended) {
      hung = true;  // the sweep stops; the engine fixture cancels and reports the worker
      return run;
    }
    if (e->workerThread.joinable()) e->workerThread.join();

    run.elapsedMs = clock.NowMilliseconds() - start;
    run.end = window.Messages(UM_DOWNLOAD_DONE).front();
    run.endMessages = window.Count(UM_DOWNLOAD_DONE);
    run.outcome = e->jobOutcome;
    run.workerRunningAtEnd = runningAtEnd->load() != 0;
    run.messageText = WithoutFolder(e->messageText, sim->folder());
    for (const std::string& t : window.Texts()) run.texts.push_back(WithoutFolder(t, sim->folder()));
    const std::vector<PromptRecord> boxes = prompts.Boxes();
    for (size_t k = boxesBefore; k < boxes.size(); ++k) {
      PromptRecord box = boxes[k];
      box.text = WithoutFolder(box.text, sim->folder());
      run.boxes.push_back(box);
    }
    const json picture = sim->Describe();
    run.log = picture["log"].get<std::vector<json>>();
    run.library = picture["library"];
    for (const json& s : picture["scanners"]) {
      if (s["name"] == kScanner) run.scanner = s;
    }
    window.On(UM_DOWNLOAD_DONE, [](const RecordedMessage&) { return intptr_t{0}; });
    return run;
  }

  // What holds after every run, faulted or not.
  void CheckEnding(const JobRun& run, uint64_t boundMs, const std::string& faultedOp) {
    EXPECT_EQ(run.endMessages, 1u) << "UM_DOWNLOAD_DONE must be posted exactly once";
    EXPECT_FALSE(run.workerRunningAtEnd) << "idleEvent must be signalled before UM_DOWNLOAD_DONE";
    EXPECT_LE(run.elapsedMs, boundMs) << "the job must end within a bounded virtual time";
    EXPECT_LT(run.log.size(), 4000u) << "the simulator's log overflowed; the checks below are blind";

    // Every successful open of the scanner is closed again, every reservation given back.
    int open = 0;
    bool reserved = false;
    int libraryLocks = 0;
    for (const json& e : run.log) {
      const std::string op = e["op"];
      if (op == "scanReserveLib" || op == "scanReleaseLib") continue;
      if (e.value("scanner", "") != kScanner) continue;
      if (op == "scanOpenScanner" && e["result"] == 0) ++open;
      if (op == "scanCloseScanner" && open > 0) --open;
      if (op == "scanReserveUnit" && e["result"] == 0) reserved = true;
      if (op == "scanReleaseUnit") reserved = false;
    }
    for (const json& e : run.log) {
      if (e["op"] == "scanReserveLib" && e["result"] == 1) ++libraryLocks;
      if (e["op"] == "scanReleaseLib") libraryLocks = 0;
    }
    EXPECT_EQ(open, 0) << "a successful scanOpenScanner without its scanCloseScanner";
    EXPECT_FALSE(reserved) << "a successful scanReserveUnit without its scanReleaseUnit";
    EXPECT_EQ(libraryLocks, 0) << "scanReserveLib without scanReleaseLib after it";
    const auto releases = std::count_if(run.log.begin(), run.log.end(),
                                        [](const json& e) { return e["op"] == "scanReleaseLib"; });
    EXPECT_EQ(releases, 1) << "the library lock is released once, at the end";
    if (!run.log.empty()) {
      EXPECT_EQ(run.log.back()["op"], "scanReleaseLib") << "a call after the library lock's release";
    }

    // The simulator's own picture.
    EXPECT_EQ(run.library.value("reserved", true), false) << "the library lock is still held";
    if (faultedOp != "scanCloseScanner") {  // a refused close leaves the library's count as it was
      EXPECT_EQ(run.scanner.value("open", -1), 0) << "the scanner is still open";
    }
    EXPECT_EQ(run.scanner.value("unitReserved", true), false) << "the scanner is still reserved";
  }

  // What the clean run changed in the scanner, the faulted run changed too.
  static void ExpectSameEffect(const JobRun& run, const JobRun& clean, const std::string& why) {
    for (const char* key : {"build", "buildId", "condition", "parts", "productId", "mac",
                            "serialNumber", "vendor", "boardLetter", "variant",
                            "parameterBlocksErased", "profilesErased", "dataFiles"}) {
      EXPECT_EQ(run.scanner.value(key, json()), clean.scanner.value(key, json()))
          << "the job reports the clean run's success, yet the scanner's \"" << key
          << "\" differs from the clean run's" << (why.empty() ? "" : ": ") << why;
    }
  }

  size_t Sweep(const KindCase& c, const char* fleet, const json& scanner);
  bool hung = false;

  void CheckOutcome(const JobRun& run, const JobRun& clean, const FaultedCall& call) {
    Expect outcome = call.expect.outcome;
    std::vector<std::string> errorBoxes;
    for (const PromptRecord& b : run.boxes) {
      if (b.icon == PromptIcon::Error) errorBoxes.push_back(b.text);
    }
    if (outcome == Expect::ScannerDecides) {
      // Goes on as if the chunk had been accepted: a status read that asks why, then the call
      // that followed the chunk in the clean run.
      ASSERT_GT(run.log.size(), call.index + 2);
      EXPECT_EQ(CallName(run.log[call.index + 1]), "scanReadBuffer(0x80)")
          << "a refused chunk is followed by a status read";
      EXPECT_EQ(CallName(run.log[call.index + 2]), CallName(clean.log[call.index + 1]))
          << "a chunk refused without a device error must not end the transfer";
      if (run.messageText == clean.messageText) {
        // The scanner asked for the part again, or it took the part as it came.
        EXPECT_TRUE(errorBoxes.empty()) << "error box: " << errorBoxes.front();
        EXPECT_EQ(run.end.wparam, clean.end.wparam);
        EXPECT_EQ(run.scanner.value("downloadState", -1), 0);
        // The tool did its part (above); what is missing is the scanner's verdict.
        ExpectSameEffect(run, clean,
                         "the simulated scanner lost the part whose chunk it refused, and neither "
                         "the status read after the refusal, nor the one that ends the file, nor "
                         "the installation reported an error");
        return;
      }
      outcome = Expect::Fails;
    }

    // The scanner's state: a failed transfer leaves download mode, everything else normal
    // operation.
    const int state = run.scanner.value("downloadState", -1);
    if (outcome == Expect::Fails && call.expect.downloadModeLeft) {
      EXPECT_TRUE(state == 1 || state == 3)
          << "a failed transfer leaves the scanner in download mode, it is in state " << state;
    } else {
      EXPECT_EQ(state, 0) << "the scanner must be left in normal operation";
    }
    ASSERT_FALSE(run.texts.empty());
    EXPECT_EQ(run.texts.back(), run.messageText) << "the last text shown is not messageText";

    switch (outcome) {
      case Expect::Harmless:
        EXPECT_EQ(run.outcome.ending, clean.outcome.ending);
        EXPECT_EQ(run.end.wparam, clean.end.wparam);
        EXPECT_EQ(run.messageText, clean.messageText);
        EXPECT_EQ(run.texts, clean.texts);
        EXPECT_TRUE(errorBoxes.empty()) << "error box: " << errorBoxes.front();
        ExpectSameEffect(run, clean, "");
        break;
      case Expect::Quiet:
        EXPECT_EQ(run.outcome.ending, JobEnding::kNothingToDo);
        EXPECT_EQ(run.end.wparam, 0u);
        EXPECT_TRUE(errorBoxes.empty()) << "error box: " << errorBoxes.front();
        EXPECT_EQ(run.scanner.value("restarts", -1), 0) << "nothing changed, nothing to reboot";
        break;
      case Expect::Fails:
      case Expect::FailsAtEnd:
      case Expect::ScannerDecides: {
        const std::string& text = run.messageText;
        EXPECT_EQ(run.outcome.ending, JobEnding::kFailed) << JobEndingName(run.outcome.ending);
        EXPECT_FALSE(IsProgressText(text)) << "no clear failure text: \"" << text << "\"";
        EXPECT_EQ(kSuccessTexts.count(text), 0u) << "a success text after a failure: " << text;
        // A text that names a sense code names the one of the failed call, unless the job
        // ignores that call's result and a later refusal tells.
        static const std::regex code("\\(([0-9A-F]{4})\\)");
        std::smatch m;
        if (call.entry["op"] != "scanSendDiagnostic" && std::regex_search(text, m, code)) {
          EXPECT_EQ(m[1].str(), kKnobAscText) << "the text names another code: " << text;
        }
        if (call.deviceError && IsWrite(call.entry, 0x85)) {
          EXPECT_EQ(text.rfind("Invalid firmware part file (<folder>/", 0), 0u)
              << "the device error's text with the part's path: " << text;
        }
        if (outcome == Expect::FailsAtEnd) {
          EXPECT_TRUE(errorBoxes.empty()) << "error box: " << errorBoxes.front();
        } else {
          ASSERT_FALSE(errorBoxes.empty()) << "the error exit shows an error box";
          EXPECT_EQ(errorBoxes.back(), text) << "the error box and the message differ";
        }
        break;
      }
    }
  }
};

// The sweep over one job kind with one scanner; answers the number of faulted runs.
size_t DownloadFaultTest::Sweep(const KindCase& c, const char* fleet, const json& scanner) {
  SCOPED_TRACE(fleet);
  const JobRun clean = Run(c.kind, scanner);
  if (!clean.ended) {
    ADD_FAILURE() << "the clean job hangs";
    return 0;
  }
  const bool cleanFailed =
      std::any_of(clean.boxes.begin(), clean.boxes.end(),
                  [](const PromptRecord& b) { return b.icon == PromptIcon::Error; });
  if (cleanFailed || clean.scanner.value("downloadState", -1) != 0 ||
      clean.outcome.ending != JobEnding::kCompleted) {
    ADD_FAILURE() << "the clean run failed: " << clean.messageText;
    return 0;
  }
  const uint64_t boundMs = static_cast<uint64_t>(c.rebootWaits) * kRebootWaitBoundMs + kOtherWorkBoundMs;
  {
    SCOPED_TRACE(std::string(c.name) + ": clean run");
    CheckEnding(clean, boundMs, "");
  }

  // The knob counters start with the fleet: the search's calls count.
  std::map<std::pair<std::string, int>, uint64_t> counted;
  for (const json& e : clean.searchLog) {
    if (ReachedKnobs(e)) ++counted[CounterOf(e)];
  }
  std::vector<FaultedCall> calls;
  std::vector<std::string> notFaultable;
  for (size_t i = 0; i < clean.log.size(); ++i) {
    const json& e = clean.log[i];
    if (!IsFaultable(e["op"]) || !ReachedKnobs(e)) {
      notFaultable.push_back(CallName(e) + " = " + std::to_string(e["result"].get<int>()));
      continue;
    }
    FaultedCall call;
    call.index = i;
    call.entry = e;
    call.number = ++counted[CounterOf(e)];
    call.expect = Classify(c.kind, clean.log, i);
    if (IsWrite(e, 0x85)) call.expect.outcome = Expect::ScannerDecides;
    calls.push_back(call);
    // A transfer chunk refused with a device error in the status record that follows.
    if (IsWrite(e, 0x84) || IsWrite(e, 0x85) || IsWrite(e, 0x88)) {
      call.deviceError = true;
      call.expect = Classify(c.kind, clean.log, i);
      calls.push_back(call);
    }
  }

  std::map<Expect, int> byOutcome;
  for (const FaultedCall& call : calls) {
    const std::string what = call.Describe(c.name);
    SCOPED_TRACE(what);
    ++byOutcome[call.expect.outcome];
    const JobRun run = Run(c.kind, scanner, call.Knob(), IsLibraryOp(call.entry["op"]));
    if (!run.ended) {
      ADD_FAILURE() << "the job hangs";
      return calls.size();
    }
    // The knob fired on the intended call: same operation, refused.
    if (run.log.size() <= call.index ||
        CallName(run.log[call.index]) != CallName(call.entry) ||
        run.log[call.index]["result"] != (call.entry["op"] == "scanReserveLib" ? 0 : -1)) {
      ADD_FAILURE() << "the knob did not fire on the intended call: the run went another way";
      continue;
    }
    CheckEnding(run, boundMs, call.entry["op"]);
    CheckOutcome(run, clean, call);
  }

  std::printf("[  SWEEP   ] %s, %s: %zu faulted runs (%d ignored by design, %d nothing done, %d failing, "
              "%d failing at the end, %d refused chunks), %zu calls not faultable:",
              c.name, fleet, calls.size(), byOutcome[Expect::Harmless], byOutcome[Expect::Quiet],
              byOutcome[Expect::Fails], byOutcome[Expect::FailsAtEnd],
              byOutcome[Expect::ScannerDecides], notFaultable.size());
  for (const std::string& n : notFaultable) std::printf(" %s;", n.c_str());
  std::printf("\n");
  return calls.size();
}

TEST_P(DownloadFaultTest, EveryCallOfTheJobFailingOnceEndsCleanly) {
  const KindCase& c = GetParam();
  const std::pair<const char*, json> fleets[] = {
      {"USB scanner", SimFixture::Scanner(kScanner)},
      {"USB scanner back under a new identifier after each restart",
       SimFixture::Scanner(kScanner, {{"newIdOnReboot", true}})},
      {"network scanner that keeps its connection",
       SimFixture::NetworkScanner(kScanner, "192.168.10.41", "scan-office-2")},
  };
  size_t runs = 0;
  for (const auto& [fleet, scanner] : fleets) {
    runs += Sweep(c, fleet, scanner);
    if (hung) break;
  }
  RecordProperty("faultedRuns", static_cast<int>(runs));
}

void PrintTo(const KindCase& c, std::ostream* out) { *out << c.name; }

const KindCase kKinds[] = {
    {JobKind::kPackage, "Package", 2},
    {JobKind::kPartFiles, "PartFiles", 2},
    {JobKind::kFlashImage, "FlashImageWithRestore", 3},
    {JobKind::kDataFiles, "DataFiles", 0},
    {JobKind::kModelSettings, "ModelSettings", 1},
    {JobKind::kProductIdentity, "ProductIdentity", 1},
    {JobKind::kEraseParameterBlocks, "Erase", 1},
};

INSTANTIATE_TEST_SUITE_P(DownloadFaults, DownloadFaultTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<KindCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace pellamar
