// The sequence property of the technicians' window: the session (simulator, files, the dialog),
// the user's actions as RapidCheck commands, and the checks after every job.
#pragma once

#include <rapidcheck.h>
#include <rapidcheck/state.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "main_dialog_job.h"
#include "main_dialog_program.h"
#include "second_simulator.h"
#include "download/download_thread.h"
#include "scanner/qel_scan_api.h"
#include "sim/sim_control.h"
#include "support/fleet_generator.h"
#include "support/job_truth.h"
#include "support/sim_fixture.h"

namespace pellamar::test {

struct SequenceTotals {
  int sequences = 0;
  int actions = 0;
  int jobs = 0;
  int referenced = 0;  // job actions compared with a fresh program
  int cancels = 0;     // Cancel clicked during a job
  int successes = 0;   // jobs that ended with a success text
  int wizardRuns = 0;  // "Run Download Wizard" picked
};

// The fleet, its files and the technicians' window on it.
class SequenceSession {
 public:
  // besideProgram: the program file lies beside the package of build 12500, which makes the
  // program start with a wizard run and offer "Run Download Wizard".
  SequenceSession(const Fleet& fleet, bool besideProgram)
      : fleet_(fleet), clock_(std::make_unique<VirtualClock>()) {
    sim_ = std::make_unique<SimFixture>(fleet.Config(), clock_.get());
    package12500 = sim_->WritePackage("package") + "release.nfo";
    package12600 = sim_->WritePackage("package-12600", {{"build", 12600}}) + "release.nfo";
    image = sim_->WritePackage("image") + "flash-012500.qel";
    for (int i = 1; i <= 3; ++i) {
      const std::string path = sim_->folder() + "/data/settings-" + std::to_string(i) + ".dat";
      std::filesystem::create_directories(sim_->folder() + "/data");
      std::ofstream(path) << std::string(static_cast<size_t>(100 * i), static_cast<char>('a' + i));
      dataFiles.push_back(path);
    }
    std::map<std::pair<std::string, std::string>, std::string> profile;
    profile[{"RD-VERSION", "Download FW Parts"}] = "Yes";
    profile[{"FACTORY-VERSION", "Change Product ID"}] = "Yes";
    profile[{"Recent Firmware Parts", "File1"}] = image;
    if (besideProgram) programFolder = std::filesystem::path(package12500).parent_path().string();
    program_ =
        std::make_unique<DialogProgram>(profile, ScanLibraryBinding::Instance(), programFolder);
    SetSimClock(program_->clock);
  }
  ~SequenceSession() {
    SetSimClock(*clock_);
    program_.reset();
    sim_.reset();
  }

  DialogProgram& program() { return *program_; }
  SimFixture& sim() { return *sim_; }
  const Fleet& fleet() const { return fleet_; }

  static void SetSimClock(VirtualClock& clock) {
    SimFixture::Function<qelSimSetClock_fn>("qelSimSetClock")(&VirtualClock::NowOf, &clock);
  }

  std::string package12500;
  std::string package12600;
  std::string image;
  std::vector<std::string> dataFiles;
  std::string programFolder;  // empty: no package beside the program

 private:
  Fleet fleet_;
  std::unique_ptr<VirtualClock> clock_;  // the fixture's; the dialog's own clock drives the simulator
  std::unique_ptr<SimFixture> sim_;
  std::unique_ptr<DialogProgram> program_;
};

struct SequenceModel {
  int scanners = 0;
};

using SequenceCommand = rc::state::Command<SequenceModel, SequenceSession>;

// The running test's counts.
inline SequenceTotals* g_totals = nullptr;

// Search, as clicked.
struct SearchAction : SequenceCommand {
  void run(const SequenceModel&, SequenceSession& s) const override {
    RC_ASSERT(s.program().Search());
  }
  void show(std::ostream& os) const override { os << "Search"; }
};

// The user picks an entry of the scanner selector (0 the placeholder), when it has that entry.
struct PickAction : SequenceCommand {
  PickAction() = default;
  explicit PickAction(int entry) : index(entry) {}
  // Mostly a scanner, the first one most often: most jobs need one chosen.
  int index = *rc::gen::weightedElement<int>({{1, 0}, {4, 1}, {2, 2}, {1, 3}});
  void run(const SequenceModel&, SequenceSession& s) const override {
    if (index < static_cast<int>(s.program().SelectorItems().size())) {
      s.program().PickScanner(index);
      RC_ASSERT(s.program().Settle());
    }
  }
  void show(std::ostream& os) const override { os << "pick scanner entry " << index; }
};

// The user types a package path: build 12500, build 12600, or a missing file.
struct PackageAction : SequenceCommand {
  PackageAction() = default;
  explicit PackageAction(int package) : which(package) {}
  int which = *rc::gen::inRange(0, 3);
  void run(const SequenceModel&, SequenceSession& s) const override {
    const std::string path = which == 0   ? s.package12500
                             : which == 1 ? s.package12600
                                          : s.package12500 + ".missing/release.nfo";
    // A package beside the program leaves the package combo grey.
    if (!s.program().Combo(MainDialog::kPackageCombo)->isEnabled()) return;
    s.program().TypePackage(path);
    RC_ASSERT(s.program().Settle());
  }
  void show(std::ostream& os) const override {
    os << "type package " << (which == 0 ? "12500" : which == 1 ? "12600" : "(missing file)");
  }
};

inline void CheckCleanEnd(DialogProgram& program, const nlohmann::json& picture);

// Where the program lies, as a failure report shows it.
enum class ProgramPlace { kPackageTyped, kBesidePackage };
inline void showValue(ProgramPlace place, std::ostream& os) {
  os << (place == ProgramPlace::kBesidePackage ? "the program lies beside the package 12500"
                                               : "the package is typed");
}

// "Run Download Wizard" from the window menu, when it offers the command: the wizard run (without
// a wizard window here, it hands over to the main dialog at once, as "&Advanced Mode" does)
// brings the dialog back with a search, no job of its own carried over and the dialog at rest.
struct RunWizardAction : SequenceCommand {
  void run(const SequenceModel&, SequenceSession& s) const override {
    DialogProgram& program = s.program();
    if (!program.Trigger(WindowCommand::kRunWizard)) return;
    if (g_totals != nullptr) ++g_totals->wizardRuns;
    RC_ASSERT(program.Settle());
    CheckCleanEnd(program, s.sim().Describe());
    s.sim().ClearLog();
  }
  void show(std::ostream& os) const override { os << "menu Run Download Wizard"; }
};

// Files are named by role and resolved in the session: "main", "scan" (build 12600 parts),
// "image" (the flash image), "data1".. "data3".
struct GeneratedJob {
  JobChoice choice;
  std::vector<std::string> roles;
};

struct JobAction : SequenceCommand {
  JobAction() = default;
  // A given job, for replaying a sequence outside a property.
  explicit JobAction(GeneratedJob job) : generated(std::move(job)) {}

  GeneratedJob generated = *GenJob();

  static rc::Gen<GeneratedJob> GenJob() {
    return rc::gen::exec([] {
      GeneratedJob generatedJob;
      JobChoice& job = generatedJob.choice;
      std::vector<std::string>& roleList = generatedJob.roles;
      job.kind = *rc::gen::weightedElement<JobKind>({{5, JobKind::kDownload},
                                                     {3, JobKind::kParts},
                                                     {2, JobKind::kRecentPart},
                                                     {2, JobKind::kDataFiles},
                                                     {3, JobKind::kService},
                                                     {1, JobKind::kDeviceDetails}});
      if (job.kind == JobKind::kParts) {
        roleList = *rc::gen::nonEmpty(rc::gen::container<std::vector<std::string>>(
            rc::gen::element<std::string>("main", "scan", "image")));
        if (roleList.size() > 3) roleList.resize(3);
      } else if (job.kind == JobKind::kDataFiles) {
        roleList = *rc::gen::nonEmpty(rc::gen::container<std::vector<std::string>>(
            rc::gen::element<std::string>("data1", "data2", "data3")));
        if (roleList.size() > 3) roleList.resize(3);
      }
      if (job.kind == JobKind::kService) {
        job.service = *rc::gen::element(pellamar::JobKind::kModelSettings,
                                        pellamar::JobKind::kProductIdentity,
                                        pellamar::JobKind::kEraseParameterBlocks);
        job.form = *rc::gen::element(FormAnswer::kEdited, FormAnswer::kUnchanged,
                                     FormAnswer::kCancel);
      }
      const int answerCount = *rc::gen::weightedElement<int>({{1, 0}, {2, 1}, {2, 2}, {1, 3}, {1, 4}});
      job.answers = *rc::gen::container<std::vector<PromptAnswer>>(
          static_cast<size_t>(answerCount),
          rc::gen::weightedElement<PromptAnswer>({{3, PromptAnswer::Yes}, {1, PromptAnswer::No}}));
      // Cancel early (opening, checks, the first chunks) or at any moment of a long job.
      switch (*rc::gen::weightedElement<int>({{4, 0}, {1, 1}, {2, 2}})) {
        case 1: job.cancelAtMs = *rc::gen::inRange(0, 3000); break;
        case 2: job.cancelAtMs = *rc::gen::inRange(0, 120000); break;
        default: break;
      }
      return generatedJob;
    });
  }

  JobChoice Resolved(const SequenceSession& s) const {
    JobChoice job = generated.choice;
    const std::string parts = std::filesystem::path(s.package12600).parent_path().string() + "/";
    for (const std::string& role : generated.roles) {
      if (role == "main") job.files.push_back(parts + "main.qel");
      if (role == "scan") job.files.push_back(parts + "scan.qel");
      if (role == "image") job.files.push_back(s.image);
      if (role.rfind("data", 0) == 0) job.files.push_back(s.dataFiles[static_cast<size_t>(role[4] - '1')]);
    }
    return job;
  }

  void run(const SequenceModel&, SequenceSession& s) const override;
  void show(std::ostream& os) const override {
    JobChoice job = generated.choice;
    for (const std::string& role : generated.roles) {
      job.files.push_back(role == "main"    ? "main.qel (12600)"
                          : role == "scan"  ? "scan.qel (12600)"
                          : role == "image" ? "flash-012500.qel"
                                            : "settings-" + role.substr(4) + ".dat");
    }
    os << DescribeJob(job);
  }
};


// ---- the checks ----


// Nothing in the simulator that a freshly started program would not find the same way.
inline bool Quiet(const nlohmann::json& picture) {
  if (picture["library"]["reserved"].get<bool>()) return false;
  for (const nlohmann::json& s : picture["scanners"]) {
    if (!s["present"].get<bool>() || s["rebooting"].get<bool>() || s["open"].get<int>() != 0 ||
        s["unitReserved"].get<bool>() || s["downloadState"].get<int>() != 0 ||
        s["installing"].get<bool>() || !s["stagedParts"].empty()) {
      return false;
    }
  }
  return true;
}

// What a scanner keeps and shows, without ids, times and session records.
inline nlohmann::json Kept(const nlohmann::json& picture) {
  nlohmann::json kept = nlohmann::json::array();
  for (const nlohmann::json& s : picture["scanners"]) {
    nlohmann::json k;
    for (const char* key : {"name", "present", "rebooting", "downloadState", "build", "suffix",
                            "buildId", "previousBuildId", "condition", "parts", "productId", "mac",
                            "serialNumber", "vendor", "boardLetter", "variant",
                            "parameterBlocksErased", "profilesErased", "dataFiles"}) {
      if (s.contains(key)) k[key] = s[key];
    }
    kept.push_back(k);
  }
  return kept;
}

struct Reference {
  JobRecord record;
  std::vector<std::string> selector;
  int32_t state = 0;
  nlohmann::json kept;
};

// The same job in a freshly started program on a copy of the simulator's files, run on the
// second simulator so that the running program's fleet stays as it is.
inline Reference RunFresh(SequenceSession& s, const JobChoice& job) {
  DialogProgram& main = s.program();
  const std::string package =
      main.Combo(MainDialog::kPackageCombo)->currentText().toStdString();
  const int index = main.Combo(MainDialog::kScannerSelector)->currentIndex();
  const std::string folder = s.sim().folder() + "/fresh";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder + "/state");
  std::filesystem::copy_file(s.sim().configPath(), folder + "/config.json");
  if (std::filesystem::exists(s.sim().statePath())) {
    std::filesystem::copy_file(s.sim().statePath(), folder + "/state/state.json");
  }
  SecondSimulator& second = SecondSimulator::Instance();
  Reference ref;
  DialogProgram fresh(main.ProfileNow(), second, s.programFolder);
  // A program started now reads the same update history.
  std::vector<std::string> lines;
  std::string error;
  RC_ASSERT(main.history.ReadLines(&lines, &error));
  for (const std::string& line : lines) RC_ASSERT(fresh.history.Append(line, &error));
  second.SetClock(&fresh.clock);
  // The simulator reads the old clock when it changes: back to none while this one lives.
  struct ClockBack {
    SecondSimulator& sim;
    DialogProgram& program;
    ~ClockBack() {
      program.dialog.reset();  // closes the library
      sim.SetClock(nullptr);
    }
  } clockBack{second, fresh};
  RC_ASSERT(second.UseFiles(folder + "/config.json", folder + "/state/state.json") == 0);
  second.ClearLog();
  RC_ASSERT(fresh.Start(s.programFolder.empty() ? package : ""));
  if (fresh.Combo(MainDialog::kScannerSelector)->currentIndex() != index) {
    fresh.PickScanner(index);
    RC_ASSERT(fresh.Settle());
  }
  ref.selector = fresh.SelectorItems();
  ref.state = fresh.dialog->engine().dialogState;
  RC_ASSERT(fresh.RunJob(job, ref.record));
  ref.kept = Kept(second.Describe());
  return ref;
}

// The scanner the job opened first, by name; empty when it opened none.
inline std::string JobScanner(const std::vector<ScanCall>& calls, const nlohmann::json& before) {
  for (const ScanCall& call : calls) {
    if (call.op != "scanOpenScanner") continue;
    for (const nlohmann::json& s : before["scanners"]) {
      if (s["id"].get<int>() == call.id) return s["name"].get<std::string>();
    }
  }
  return {};
}

inline nlohmann::json ScannerNamed(const nlohmann::json& picture, const std::string& name) {
  for (const nlohmann::json& s : picture["scanners"]) {
    if (s["name"] == name) return s;
  }
  return nlohmann::json::object();
}

inline int PartBuild(const nlohmann::json& scanner, const std::string& name) {
  for (const nlohmann::json& part : scanner["parts"]) {
    if (part["name"] == name) return part["build"].get<int>();
  }
  return -1;
}

inline bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// No false success: a success text means the scanner has what the job sent.
inline void CheckSuccess(const JobChoice& job, const std::string& texts, const std::string& package,
                         const nlohmann::json& scanner) {
  const bool success = Has(texts, "completed successfully");
  if (!success) return;
  RC_ASSERT(!scanner.empty());
  const std::string condition = scanner["condition"].get<std::string>();
  switch (job.kind) {
    case JobKind::kDownload: {
      const int build = Has(package, "package-12600") ? 12600 : kPackageBuild;
      RC_ASSERT(scanner["build"].get<int>() == build);
      RC_ASSERT(condition == "complete");
      RC_ASSERT(PartBuild(scanner, "main.qel") == build);
      RC_ASSERT(PartBuild(scanner, "scan.qel") == build);
      break;
    }
    case JobKind::kParts:
      for (const std::string& file : job.files) {
        const std::string name = BaseName(file);
        if (name == "flash-012500.qel") {
          RC_ASSERT(scanner["boardLetter"].get<std::string>() == "D");
        } else {
          RC_ASSERT(PartBuild(scanner, name) == 12600);
        }
      }
      break;
    case JobKind::kRecentPart:
      RC_ASSERT(scanner["boardLetter"].get<std::string>() == "D");
      break;
    case JobKind::kDataFiles:
      for (const std::string& file : job.files) {
        bool found = false;
        for (const nlohmann::json& kept : scanner["dataFiles"]) {
          found = found || (kept["name"].get<std::string>() == BaseName(file) &&
                            kept["size"].get<uintmax_t>() == std::filesystem::file_size(file));
        }
        RC_ASSERT(found);
      }
      break;
    case JobKind::kService:
      if (job.form == FormAnswer::kEdited && job.service == pellamar::JobKind::kProductIdentity) {
        RC_ASSERT(scanner["serialNumber"].get<std::string>() == std::string(kEditedSerial));
      }
      if (job.service == pellamar::JobKind::kEraseParameterBlocks) {
        RC_ASSERT(scanner["parameterBlocksErased"].get<bool>());
      }
      break;
    case JobKind::kDeviceDetails:
      break;
  }
}

inline int CountShown(const std::vector<std::string>& shown, const std::string& part) {
  int count = 0;
  for (const std::string& text : shown) count += Has(text, part) ? 1 : 0;
  return count;
}

// One end per job, and its texts agree with its outcome: a started job posts exactly one
// UM_DOWNLOAD_DONE (a job that did not start, none) and shows at most one download end text; a
// success text only for a completed outcome; "Download cancelled!" only for an outcome that was
// cancelled or declined; no success after an error box.
inline void CheckEnds(const JobRecord& record) {
  size_t ends = 0;
  for (const auto& [message, lparam] : record.ends) ends += message == UM_DOWNLOAD_DONE ? 1 : 0;
  RC_ASSERT(ends == (record.started ? 1u : 0u));
  if (!record.started) return;
  RC_ASSERT(record.outcome.has_value());
  // As plain names, which a failure report prints as such.
  const std::string ending = JobEndingName(record.outcome->ending);
  const int successes = CountShown(record.shown, "completed successfully");
  const int cancelled = CountShown(record.shown, "Download cancelled!");
  RC_ASSERT(CountShown(record.shown, "Download completed successfully.") +
                CountShown(record.shown, "File download completed successfully.") + cancelled <=
            1);
  // A success shown before the restart after the identity restore, whose wait was cancelled.
  const bool restartLeft = ending == std::string("cancelled after change") &&
                           CountShown(record.shown, "Reboot cancelled") == 1;
  if (successes > 0) RC_ASSERT(ending == std::string("completed") || restartLeft);
  if (cancelled > 0) {
    RC_ASSERT(ending == std::string("cancelled") || ending == std::string("declined") ||
              ending == std::string("cancelled after change"));
  }
  if (ending == std::string("cancelled")) {
    RC_ASSERT(cancelled == 1 || CountShown(record.shown, "Reboot cancelled") == 1);
  }
  if (record.errorBoxes > 0) RC_ASSERT(successes == 0);
}

// The truth of the job's outcome: the scanner before and after it in the simulator, the writes
// it accepted, and the update history's record agree with what the outcome says.
inline void CheckTruth(DialogProgram& program, const JobRecord& record, const std::string& package,
                       const nlohmann::json& before, const nlohmann::json& after) {
  if (!record.started) return;
  const JobOutcome& outcome = *record.outcome;
  const std::string name = JobScanner(program.Calls(), before);
  if (name.empty()) {
    RC_ASSERT(!outcome.changed());  // no scanner opened, none changed
  } else {
    const int build = Has(package, "package-12600") ? 12600 : kPackageBuild;
    const std::string violation =
        JobTruthViolation(JobAccount::Of(outcome), name, before, after, build);
    if (!violation.empty()) RC_FAIL(violation);
  }
  const std::vector<UpdateRecord> records = ReadHistoryRecords(&program.history);
  const std::string violation =
      records.empty() ? std::string("no history record")
                      : RecordTruthViolation(outcome, records.front());
  // A job that had no file to send never touched a scanner and left no record.
  if (!violation.empty() && outcome.step != JobStep::kFiles) RC_FAIL(violation);
}

// Clean end in the job's calls: every unit reservation and library lock it took, it gave back
// (a library may drop a reservation when the scanner closes; the job must not count on that).
inline void CheckReleases(const std::vector<ScanCall>& calls) {
  std::map<int32_t, int> units;  // per scanner id: reservations not yet released
  int locks = 0;
  for (const ScanCall& call : calls) {
    if (call.op == "scanReserveUnit") units[call.id] = 1;
    if (call.op == "scanReleaseUnit") units[call.id] = 0;
    if (call.op == "scanReserveLib") locks = 1;
    if (call.op == "scanReleaseLib") locks = 0;
  }
  for (const auto& [id, held] : units) RC_ASSERT(held == 0);
  RC_ASSERT(locks == 0);
}

// Clean end: nothing held in the simulator, the dialog as the engine's fields say.
inline void CheckCleanEnd(DialogProgram& program, const nlohmann::json& picture) {
  RC_ASSERT(!picture["library"]["reserved"].get<bool>());
  for (const nlohmann::json& s : picture["scanners"]) {
    RC_ASSERT(s["open"].get<int>() == 0);
    RC_ASSERT(!s["unitReserved"].get<bool>());
  }
  DownloadEngine& engine = program.dialog->engine();
  RC_ASSERT(!IsWorkerRunning(engine));
  RC_ASSERT(engine.dialogState != kStateBusy);
  RC_ASSERT(engine.dialogState != kStateSearching);
  RC_ASSERT(engine.job == pellamar::JobKind::kPackage);
  RC_ASSERT(engine.flashImageMode == 0);
  RC_ASSERT(engine.scannerOpen == 0);
  QPushButton* download = program.Button(MainDialog::kDownloadButton);
  RC_ASSERT(download->text().toStdString() == "Download");
  RC_ASSERT(download->isEnabled() == (engine.dialogState == kStateReady));
  // At rest the inputs are on, and the scanner commands are on exactly with a scanner chosen.
  RC_ASSERT(program.Button(MainDialog::kExitButton)->isEnabled());
  RC_ASSERT(program.Button(MainDialog::kSearchButton)->isEnabled());
  QComboBox* selector = program.Combo(MainDialog::kScannerSelector);
  RC_ASSERT(selector->isEnabled());
  // A package beside the program keeps the package combo and Browse grey.
  const bool packageInput = engine.packageBesideProgram == 0;
  RC_ASSERT(program.Combo(MainDialog::kPackageCombo)->isEnabled() == packageInput);
  RC_ASSERT(program.Button(MainDialog::kBrowseButton)->isEnabled() == packageInput);
  QAction* details = program.dialog->windowMenu().Action(WindowCommand::kDeviceDetails, 0);
  RC_ASSERT(details != nullptr);
  RC_ASSERT(details->isEnabled() == (selector->currentIndex() > 0));
  const int items = static_cast<int>(program.SelectorItems().size());
  if (engine.scannerCount == 0) {
    RC_ASSERT(items <= 1);
  } else {
    RC_ASSERT(items == engine.scannerCount + 1);
  }
}

inline void JobAction::run(const SequenceModel&, SequenceSession& s) const {
  const JobChoice job = Resolved(s);
  if (std::getenv("PELLAMAR_SEQUENCE_TRACE") != nullptr) {
    std::cerr << "running: ";
    show(std::cerr);
    std::cerr << std::endl;
  }
  DialogProgram& program = s.program();
  const nlohmann::json before = s.sim().Describe();
  s.sim().ClearLog();
  const std::string package =
      program.Combo(MainDialog::kPackageCombo)->currentText().toStdString();
  const bool quiet = Quiet(before);
  Reference ref;
  if (quiet) ref = RunFresh(s, job);

  const std::vector<std::string> selectorBefore = program.SelectorItems();
  const int32_t stateBefore = program.dialog->engine().dialogState;
  JobRecord record;
  RC_ASSERT(program.RunJob(job, record));
  if (g_totals != nullptr) {
    g_totals->jobs += record.started ? 1 : 0;
    g_totals->cancels += record.cancelClicked ? 1 : 0;
  }
  const nlohmann::json after = s.sim().Describe();
  s.sim().ClearLog();
  if (std::getenv("PELLAMAR_SEQUENCE_TRACE") != nullptr) {
    std::cerr << "  started " << record.started << ", shown " << nlohmann::json(record.shown).dump()
              << ", boxes " << nlohmann::json(record.boxes).dump() << ", end messages "
              << nlohmann::json(record.ends).dump() << std::endl;
  }
  std::string texts;
  for (const std::string& text : record.shown) texts += text + "\n";

  CheckCleanEnd(program, after);
  CheckEnds(record);
  CheckReleases(program.Calls());
  if (g_totals != nullptr) g_totals->successes += Has(texts, "completed successfully") ? 1 : 0;
  CheckSuccess(job, texts, package, ScannerNamed(after, JobScanner(program.Calls(), before)));
  CheckTruth(program, record, package, before, after);

  // A fresh program starts with a search: it compares only where this one's list and state
  // are what a fresh program's first search gives (not after a failed or cancelled job).
  const bool comparable = quiet && ref.selector == selectorBefore && ref.state == stateBefore;
  if (g_totals != nullptr) g_totals->referenced += comparable ? 1 : 0;
  if (comparable) {
    RC_LOG() << "this program: selector " << nlohmann::json(selectorBefore).dump() << ", state "
             << stateBefore << ", shown " << nlohmann::json(record.shown).dump() << ", boxes "
             << nlohmann::json(record.boxes).dump() << "\n";
    RC_LOG() << "fresh program: selector " << nlohmann::json(ref.selector).dump() << ", state "
             << ref.state << ", shown "
             << nlohmann::json(ref.record.shown).dump() << ", boxes "
             << nlohmann::json(ref.record.boxes).dump() << "\n";
    RC_ASSERT(ref.record.calls == record.calls);
    RC_ASSERT(ref.record.boxes == record.boxes);
    // A text left sticky by an earlier action (a scanner that is not supported) makes the
    // job's first text come on a new line below it; the texts are the same.
    std::vector<std::string> shown = record.shown;
    std::vector<std::string> freshShown = ref.record.shown;
    if (record.stickyBefore != ref.record.stickyBefore) {
      for (std::vector<std::string>* texts : {&shown, &freshShown}) {
        if (!texts->empty() && texts->front().starts_with('\n')) texts->front().erase(0, 1);
      }
    }
    RC_ASSERT(freshShown == shown);
    RC_ASSERT(ref.record.selector == record.selector);
    RC_ASSERT(ref.record.state == record.state);
    RC_ASSERT(ref.record.cancelClicked == record.cancelClicked);
    // As text: RapidCheck cannot print a JSON value.
    const std::string freshScanners = ref.kept.dump();
    const std::string scanners = Kept(after).dump();
    RC_ASSERT(freshScanners == scanners);
  }
}

using SequenceCommands = std::vector<std::shared_ptr<const SequenceCommand>>;

// The actions in order on a freshly started program on the fleet; the checks run inside the job
// actions.
inline void RunSequence(const Fleet& fleet, const SequenceCommands& commands,
                        bool besideProgram = false) {
  SequenceSession session(fleet, besideProgram);
  RC_ASSERT(session.program().Start(""));
  if (std::getenv("PELLAMAR_SEQUENCE_TRACE") != nullptr) {
    for (const auto& command : commands) {
      std::cerr << "step: ";
      command->show(std::cerr);
      std::cerr << std::endl;
    }
    std::cerr << "fleet:\n" << fleet.Describe() << std::endl;
  }
  SequenceModel model;
  rc::state::runAll(commands, model, session);
}

// One generated sequence of actions on the fleet.
inline void CheckSequence(const Fleet& fleet, SequenceTotals& totals) {
  g_totals = &totals;
  // Twice as many actions as the size alone gives: a technician's run is long.
  const auto commands = *rc::gen::scale(
      2.0, rc::state::gen::commands(
               SequenceModel{},
               rc::state::gen::execOneOfWithArgs<SearchAction, PickAction, PickAction,
                                                 PackageAction, JobAction, JobAction, JobAction,
                                                 RunWizardAction>()));
  ++totals.sequences;
  totals.actions += static_cast<int>(commands.size());
  const ProgramPlace place = *rc::gen::weightedElement<ProgramPlace>(
      {{3, ProgramPlace::kPackageTyped}, {1, ProgramPlace::kBesidePackage}});
  RunSequence(fleet, commands, place == ProgramPlace::kBesidePackage);
}

}  // namespace pellamar::test
