// The user's actions on the wizard as RapidCheck commands, and the checks after each of them.
// An action whose precondition does not hold on the page the wizard shows (a button hidden or
// greyed, another page) does nothing and says so in the log. Header-only, for tests/app.
#pragma once

#include <rapidcheck.h>
#include <rapidcheck/state.h>

#include <algorithm>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/wizard_sequence_rig.h"

namespace pellamar::test {

constexpr const char* kSuccessHeadline = "Firmware download completed successfully.";
constexpr const char* kCancelling = "Cancelling, please wait...";

// Where the wizard probably is, so that generation offers the actions of that page; the steps
// look at the real wizard before they act, so a wrong guess costs only a step that does nothing.
constexpr int kConnectIndexForModel = 1;

struct WizardModel {
  bool flash = false;
  int page = kWelcomeIndex;
  bool advanced = false;  // the window menu has "&Advanced Mode"
  bool chosen = false;    // a line was clicked since the scanner page was shown
  bool ended = false;
};

// The system under test of a case: the rig and what the steps so far have seen.
struct WizardSequence {
  explicit WizardSequence(WizardSequenceRig& r) : rig(r) {}
  WizardSequenceRig& rig;
  std::vector<int> chosen;             // the entries of the last download run
  bool runCancelled = false;           // a cancel was confirmed during the current run's download
  int runs = 0;                        // download runs started in this wizard
  int expectedOutcome = WizardSheet::kCancelled;  // how the wizard should end as things are
  std::optional<WizardReplayCase> replay;  // a later run to replay on a fresh wizard
  int steps = 0;
};

// A scanner the result page reports as updated: on the build of the package (or flash image), in
// normal operation, its firmware complete.
inline void CheckUpdated(WizardSequence& s, int entry) {
  const std::string name = s.rig.SimName(entry);
  RC_ASSERT(!name.empty());
  const nlohmann::json shown = s.rig.sim->ScannerInfo(name);
  RC_LOG() << "  " << name << " reported updated: build " << shown["build"] << ", "
           << shown["condition"] << ", download state " << shown["downloadState"] << '\n';
  RC_ASSERT(shown["build"].get<int>() == kPackageBuild);
  RC_ASSERT(shown["condition"].get<std::string>() == "complete");
  RC_ASSERT(shown["downloadState"].get<int>() == 0);
  RC_ASSERT(shown["present"].get<bool>());
  RC_ASSERT(!shown["rebooting"].get<bool>());
  RC_ASSERT(!shown["installing"].get<bool>());
}

// The result page against the simulator.
inline void CheckResultPage(WizardSequence& s) {
  WizardSequenceRig& rig = s.rig;
  RC_ASSERT(!s.runCancelled);  // a cancelled run has no result page
  RC_ASSERT(!s.chosen.empty());
  const std::string headline = rig.Label(kResultIndex, ResultPage::kHeadline).toStdString();
  const bool success = headline == kSuccessHeadline;
  const std::vector<std::string> lines = rig.ResultLines();
  if (s.chosen.size() > 1) {
    RC_ASSERT(lines.size() == s.chosen.size() + 1);
    for (size_t i = 0; i < s.chosen.size(); ++i) {
      const std::string& line = lines[i + 1];
      const std::string name = rig.engine().scanners[static_cast<size_t>(s.chosen[i])].displayName;
      RC_ASSERT(line.size() >= name.size());
      RC_ASSERT(line.compare(line.size() - name.size(), name.size(), name) == 0);
      const bool failed = line.find("FAILED") != std::string::npos;
      RC_ASSERT(!(success && failed));
      if (!failed) CheckUpdated(s, s.chosen[i]);
    }
    return;
  }
  if (success) CheckUpdated(s, s.chosen[0]);
  if (rig.flash()) {
    RC_ASSERT(lines.size() == 2u);
    const nlohmann::json shown = rig.sim->ScannerInfo(rig.SimName(s.chosen[0]));
    if (lines[0].find("erased") != std::string::npos) {
      RC_ASSERT(shown["mac"].get<std::string>() == "00-00-00-00-00-00");
    }
    if (lines[1].find("erased") != std::string::npos) {
      RC_ASSERT(shown["serialNumber"].get<std::string>().empty());
    }
  }
}

// The truth of a download run: each scanner's jobs of the run, as the update history records
// them, against the scanner before and after the run and the writes it accepted; a scanner
// without a job in the run is left as it was; the last job's outcome is its record.
inline void CheckRunTruth(WizardSequence& s, const nlohmann::json& before,
                          const nlohmann::json& after, size_t recordsBefore) {
  WizardSequenceRig& rig = s.rig;
  std::vector<UpdateRecord> records = rig.Records();
  RC_ASSERT(records.size() >= recordsBefore);
  records.resize(records.size() - recordsBefore);  // this run's, newest first
  if (!records.empty()) {
    const std::string violation = RecordTruthViolation(rig.engine().jobOutcome, records.front());
    if (!violation.empty()) RC_FAIL(violation);
  }
  for (const nlohmann::json& scanner : before["scanners"]) {
    const std::string name = scanner["name"].get<std::string>();
    std::optional<JobAccount> account;
    for (auto r = records.rbegin(); r != records.rend(); ++r) {  // oldest first
      if (r->scannerName != name) continue;
      RC_ASSERT(!r->interrupted());
      const bool changed = (account && account->changed) || r->changed.value_or(false);
      account = JobAccount{r->job == "flash image" ? JobKind::kFlashImage : JobKind::kPackage,
                           *JobEndingNamed(r->result), changed, r->buildAfter};
    }
    // No job: nothing to account for, so nothing may have changed.
    const JobAccount none{JobKind::kPackage, JobEnding::kNothingToDo, false, std::nullopt};
    const std::string violation =
        JobTruthViolation(account.value_or(none), name, before, after, kPackageBuild);
    if (!violation.empty()) RC_FAIL(name + ": " + violation);
  }
}

// What must hold whenever the wizard is at rest.
inline void CheckAtRest(WizardSequence& s) {
  WizardSequenceRig& rig = s.rig;
  DownloadEngine& e = rig.engine();
  RC_ASSERT(!IsWorkerRunning(e));
  RC_ASSERT(!e.workerThread.joinable());
  const nlohmann::json fleet = rig.Picture();
  RC_ASSERT(!fleet["library"]["reserved"].get<bool>());
  for (const nlohmann::json& scanner : fleet["scanners"]) {
    RC_ASSERT(scanner["open"].get<int>() == 0);
    RC_ASSERT(!scanner["unitReserved"].get<bool>());
  }
  if (!rig.Open()) return;
  const int page = rig.Page();
  // A run stopped at its download page offers only Exit.
  const bool greyed = page == kResultIndex ||
                      (page == kDownloadIndex &&
                       rig.DownloadInfo().endsWith(QStringLiteral("Click Exit to quit.")));
  RC_ASSERT(rig.sheet()->Button(WizardSheet::kCancel)->isEnabled() == !greyed);
  RC_ASSERT(!(rig.Offers(WizardSheet::kNext) && rig.Offers(WizardSheet::kFinish)));
  if (QAction* advanced = rig.AdvancedMode()) RC_ASSERT(advanced->isEnabled());
  if (page == kResultIndex) CheckResultPage(s);
  if (s.runCancelled) RC_ASSERT(page == kDownloadIndex);
}

using WizardStepBase = rc::state::Command<WizardModel, WizardSequence>;

// A step: acts when its precondition holds, lets the wizard come to rest and checks it.
struct WizardStep : WizardStepBase {
  void run(const WizardModel&, WizardSequence& s) const override {
    ++s.steps;
    if (!s.rig.Open()) {
      RC_LOG() << "step " << s.steps << ": the wizard has ended\n";
      return;
    }
    const int page = s.rig.Page();
    const size_t boxes = s.rig.prompts.BoxCount();
    const bool acted = Act(s);
    RC_ASSERT(s.rig.Settle());
    std::ostringstream line;
    line << "step " << s.steps << " on page " << page << ": " << Name()
         << (acted ? "" : " (not offered)") << " -> "
         << (s.rig.Open() ? "page " + std::to_string(s.rig.Page()) : std::string("ended"));
    if (s.rig.Open() && s.rig.Page() == kDownloadIndex) {
      line << " (" << s.rig.DownloadInfo().toStdString() << ")";
    }
    const std::vector<PromptRecord> asked = s.rig.prompts.Boxes();
    for (size_t i = boxes; i < asked.size(); ++i) {
      line << "\n  asked \"" << asked[i].text.substr(0, 60) << "\"";
    }
    if (s.rig.prompts.ModelSettingsShown() > 0) line << "\n  model settings shown";
    line << '\n';
    RC_LOG() << line.str();
    if (qEnvironmentVariableIsSet("PELLAMAR_WIZARD_TRACE")) std::cerr << line.str();
    CheckAtRest(s);
  }
  void show(std::ostream& os) const override { os << Name(); }
  virtual bool Act(WizardSequence& s) const = 0;
  virtual std::string Name() const = 0;
};

// Next on the ready page (or on the scanner page of a flash image run, whose ready page goes on
// by itself) starts the download; a cancel may be tried at a virtual moment of it.
inline bool Download(WizardSequence& s, std::optional<uint32_t> pauseMs, bool yes) {
  WizardSequenceRig& rig = s.rig;
  s.chosen = rig.Chosen();
  s.runCancelled = false;
  const bool candidate = s.runs >= 1 && !s.replay && rig.FaultFree() && !(pauseMs && yes) &&
                         rig.FleetAtRest();
  WizardReplayCase replay;
  if (candidate) {
    replay.stateText = rig.StateText();
    replay.chosen = s.chosen;
  }
  if (candidate) replay.historyLines = rig.HistoryLines();
  const size_t recordsBefore = rig.Records().size();
  const nlohmann::json before = rig.Picture();  // and the log starts here
  const size_t from = rig.CallCount();
  if (pauseMs) rig.PauseAfter(*pauseMs);
  if (!rig.Press(WizardSheet::kNext)) {
    rig.clock.ClearScheduled();
    return false;
  }
  ++s.runs;
  ++rig.downloads;
  RC_ASSERT(rig.Settle());
  if (rig.Paused()) {
    RC_LOG() << "  paused at " << *pauseMs << " ms\n";
    RC_ASSERT(!rig.Offers(WizardSheet::kNext));
    RC_ASSERT(!rig.Offers(WizardSheet::kBack));
    if (QAction* advanced = rig.AdvancedMode()) RC_ASSERT(!advanced->isEnabled());
    rig.AnswerCancel(yes);
    rig.Press(WizardSheet::kCancel);
    RC_ASSERT(rig.Open());
    if (yes && rig.DownloadInfo() == kCancelling) s.runCancelled = true;
    rig.Resume();
  }
  rig.clock.ClearScheduled();
  RC_ASSERT(rig.Settle());
  CheckRunTruth(s, before, rig.sim->Describe(), recordsBefore);
  if (candidate) {
    replay.trace = {rig.CallsSince(from), rig.RunEnd(s.chosen)};
    s.replay = replay;
  }
  return true;
}

inline bool StartsDownload(WizardSequence& s) {
  return s.rig.Page() == kReadyIndex || (s.rig.flash() && s.rig.Page() == kSelectionIndex);
}

struct NextStep : WizardStep {
  bool Act(WizardSequence& s) const override {
    if (!s.rig.Offers(WizardSheet::kNext)) return false;
    if (StartsDownload(s)) return Download(s, std::nullopt, false);
    return s.rig.Press(WizardSheet::kNext);
  }
  void apply(WizardModel& m) const override {
    if (m.page == kWelcomeIndex) {
      m.page = m.flash ? kSelectionIndex : m.page + 1;
    } else if (m.page == kSelectionIndex) {
      if (m.chosen) m.page = m.flash ? kResultIndex : kReadyIndex;
    } else if (m.page == kReadyIndex) {
      m.page = kResultIndex;
    } else if (m.page < kSelectionIndex) {
      ++m.page;
    }
  }
  std::string Name() const override { return "Next"; }
};

struct DownloadCancelStep : WizardStep {
  uint32_t pauseMs = *rc::gen::inRange<uint32_t>(0, 60000);
  bool yes = *rc::gen::arbitrary<bool>();
  bool Act(WizardSequence& s) const override {
    if (!StartsDownload(s) || !s.rig.Offers(WizardSheet::kNext)) return false;
    return Download(s, pauseMs, yes);
  }
  void apply(WizardModel& m) const override {
    if (m.page == kReadyIndex || (m.flash && m.page == kSelectionIndex && m.chosen)) {
      m.page = yes ? kDownloadIndex : kResultIndex;
    }
  }
  std::string Name() const override {
    return "Next, then Cancel answered " + std::string(yes ? "Yes" : "No") + " at " +
           std::to_string(pauseMs) + " ms of the download";
  }
};

struct BackStep : WizardStep {
  bool Act(WizardSequence& s) const override {
    const bool fromResult = s.rig.Page() == kResultIndex;
    if (!s.rig.Press(WizardSheet::kBack)) return false;
    if (fromResult) s.chosen.clear();
    return true;
  }
  void apply(WizardModel& m) const override {
    if (m.page == kConnectIndexForModel || (m.flash && m.page == kSelectionIndex)) {
      m.page = kWelcomeIndex;
    } else if (m.page == kSelectionIndex) {
      m.page = kConnectIndexForModel;
    } else if (m.page > kSelectionIndex) {
      m.page = kSelectionIndex;
    }
    m.chosen = false;
  }
  std::string Name() const override { return "Back"; }
};

struct FinishStep : WizardStep {
  bool Act(WizardSequence& s) const override {
    // Finish on the result page ends a finished wizard; as Exit after a cancelled download it
    // ends a cancelled one.
    const bool result = s.rig.Page() == kResultIndex;
    if (!s.rig.Press(WizardSheet::kFinish)) return false;
    if (!s.rig.Open()) s.expectedOutcome = result ? WizardSheet::kFinished : WizardSheet::kCancelled;
    return true;
  }
  void apply(WizardModel& m) const override { m.ended = m.ended || m.page >= kDownloadIndex; }
  std::string Name() const override { return "Finish"; }
};

struct CancelStep : WizardStep {
  bool yes = *rc::gen::arbitrary<bool>();
  bool Act(WizardSequence& s) const override {
    s.rig.AnswerCancel(yes);
    if (!s.rig.Press(WizardSheet::kCancel)) return false;
    if (!s.rig.Open()) s.expectedOutcome = WizardSheet::kCancelled;
    return true;
  }
  void apply(WizardModel& m) const override { m.ended = m.ended || !yes || m.page != kDownloadIndex; }
  std::string Name() const override {
    return std::string("Cancel (a question would be answered ") + (yes ? "Yes" : "No") + ")";
  }
};

struct RefreshStep : WizardStep {
  bool Act(WizardSequence& s) const override {
    if (s.rig.Page() != kSelectionIndex) return false;
    QPushButton* refresh = s.rig.RefreshButton();
    if (refresh == nullptr || !refresh->isVisible() || !refresh->isEnabled()) return false;
    refresh->click();
    return true;
  }
  void apply(WizardModel& m) const override { m.chosen = false; }
  std::string Name() const override { return "Refresh"; }
};

struct AdvancedModeStep : WizardStep {
  bool Act(WizardSequence& s) const override {
    QAction* advanced = s.rig.AdvancedMode();
    if (advanced == nullptr || !advanced->isEnabled()) return false;
    advanced->trigger();
    if (!s.rig.Open()) s.expectedOutcome = WizardSheet::kAdvancedMode;
    return true;
  }
  void apply(WizardModel& m) const override { m.ended = m.ended || m.advanced; }
  std::string Name() const override { return "&Advanced Mode"; }
};

// A click on a line, a Ctrl-click, or a Shift-click from the line with the focus.
struct SelectStep : WizardStep {
  int kind = *rc::gen::inRange(0, 3);
  int row = *rc::gen::inRange(0, 6);
  bool Act(WizardSequence& s) const override {
    if (s.rig.Page() != kSelectionIndex) return false;
    QListWidget* list = s.rig.List();
    if (list == nullptr || !list->isEnabled() || list->count() == 0) return false;
    const int line = row % list->count();
    if (kind == 0) {
      list->setCurrentItem(list->item(line), QItemSelectionModel::ClearAndSelect);
    } else if (kind == 1) {
      list->setCurrentItem(list->item(line), QItemSelectionModel::Toggle);
    } else {
      const int anchor = std::max(list->currentRow(), 0);
      list->setCurrentItem(list->item(line), QItemSelectionModel::NoUpdate);
      const QModelIndex top = list->model()->index(std::min(anchor, line), 0);
      const QModelIndex bottom = list->model()->index(std::max(anchor, line), 0);
      list->selectionModel()->select(QItemSelection(top, bottom), QItemSelectionModel::Select);
    }
    return true;
  }
  void apply(WizardModel& m) const override { m.chosen = m.chosen || m.page == kSelectionIndex; }
  std::string Name() const override {
    static const char* const kKinds[] = {"click", "Ctrl-click", "Shift-click to"};
    return std::string(kKinds[kind]) + " line " + std::to_string(row + 1) + " (modulo the lines)";
  }
};

// The actions generation offers on the page the model expects, the likely ones more often.
template <class Step>
rc::Gen<std::shared_ptr<const WizardStepBase>> Offer() {
  return rc::state::gen::execOneOfWithArgs<Step>()();
}
inline rc::Gen<std::shared_ptr<const WizardStepBase>> GenWizardStep(const WizardModel& m) {
  using rc::gen::weightedOneOf;
  switch (m.page) {
    case kSelectionIndex:
      return weightedOneOf<std::shared_ptr<const WizardStepBase>>(
          {{12, Offer<SelectStep>()}, {6, Offer<NextStep>()}, {3, Offer<DownloadCancelStep>()},
           {2, Offer<RefreshStep>()}, {2, Offer<BackStep>()}, {1, Offer<CancelStep>()},
           {1, Offer<AdvancedModeStep>()}});
    case kReadyIndex:
      return weightedOneOf<std::shared_ptr<const WizardStepBase>>(
          {{12, Offer<NextStep>()}, {8, Offer<DownloadCancelStep>()}, {2, Offer<BackStep>()},
           {1, Offer<CancelStep>()}, {1, Offer<AdvancedModeStep>()}});
    case kDownloadIndex:
      return weightedOneOf<std::shared_ptr<const WizardStepBase>>(
          {{3, Offer<FinishStep>()}, {3, Offer<BackStep>()}, {2, Offer<CancelStep>()},
           {1, Offer<NextStep>()}});
    case kResultIndex:
      return weightedOneOf<std::shared_ptr<const WizardStepBase>>(
          {{16, Offer<BackStep>()}, {2, Offer<FinishStep>()}, {1, Offer<AdvancedModeStep>()},
           {1, Offer<CancelStep>()}});
    default:
      return weightedOneOf<std::shared_ptr<const WizardStepBase>>(
          {{40, Offer<NextStep>()}, {4, Offer<BackStep>()}, {1, Offer<CancelStep>()},
           {1, Offer<AdvancedModeStep>()}});
  }
}

}  // namespace pellamar::test
