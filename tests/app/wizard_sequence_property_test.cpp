// Sequences of the end user's actions on the wizard, on generated fleets in virtual time, checked
// after every action: no false success on the result page, clean ends of every download and of
// the wizard, and a later download run that does what the same run does on a fresh wizard.
#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <iostream>
#include <optional>

#include "app/wizard_sequence_steps.h"
#include "support/property_runs.h"

namespace pellamar::test {
namespace {

struct Figures {
  int sequences = 0;
  int actions = 0;
  int downloads = 0;
  int replays = 0;
};

// Runs `script` in a wizard on the rig; a check that fails inside the wizard's modal run ends it
// and fails afterwards. Answers the wizard's outcome.
int RunChecked(WizardSequenceRig& rig, const std::function<void()>& script) {
  std::exception_ptr error;
  const int outcome = rig.RunWizard(kWelcomeIndex, [&](WizardSheet& sheet) {
    rig.Attach(&sheet);
    try {
      script();
    } catch (...) {
      error = std::current_exception();
      rig.clock.ClearScheduled();
      rig.Resume();
    }
  });
  rig.Attach(nullptr);
  if (error) std::rethrow_exception(error);
  return outcome;
}

void CheckSame(const std::vector<std::string>& replayed, const std::vector<std::string>& first,
               const char* what) {
  if (replayed == first) return;
  size_t i = 0;
  while (i < replayed.size() && i < first.size() && replayed[i] == first[i]) ++i;
  RC_LOG() << what << " differ at " << i << ": after earlier runs "
           << (i < first.size() ? first[i] : "(none)") << ", on a fresh wizard "
           << (i < replayed.size() ? replayed[i] : "(none)") << '\n';
  RC_FAIL(std::string(what) + " of the run differ from those on a fresh wizard");
}

// The run of `c` on a fresh wizard whose simulator starts from the state file taken just before
// the run: the scanner page, the same lines, Next to the download.
void Replay(const Fleet& fleet, bool flash, bool advanced, const WizardReplayCase& c) {
  WizardSequenceRig rig(fleet, flash, advanced);
  rig.WriteState(c.stateText);
  rig.WriteHistory(c.historyLines);
  WizardRunTrace trace;
  RunChecked(rig, [&] {
    RC_ASSERT(rig.Settle());
    while (rig.Open() && rig.Page() < kSelectionIndex) {
      RC_ASSERT(rig.Press(WizardSheet::kNext));
      RC_ASSERT(rig.Settle());
    }
    RC_ASSERT(rig.Open());
    RC_ASSERT(rig.Page() == kSelectionIndex);
    QListWidget* list = rig.List();
    for (int i : c.chosen) {
      RC_ASSERT(i < list->count());
      list->setCurrentItem(list->item(i), QItemSelectionModel::Select);
    }
    RC_ASSERT(rig.Settle());
    RC_ASSERT(rig.Chosen() == c.chosen);
    if (!flash) {
      RC_ASSERT(rig.Press(WizardSheet::kNext));
      RC_ASSERT(rig.Settle());
      RC_ASSERT(rig.Page() == kReadyIndex);
    }
    const size_t from = rig.CallCount();
    RC_ASSERT(rig.Press(WizardSheet::kNext));
    RC_ASSERT(rig.Settle());
    trace = {rig.CallsSince(from), rig.RunEnd(c.chosen)};
  });
  CheckSame(trace.calls, c.trace.calls, "The library calls");
  CheckSame(trace.end, c.trace.end, "The ends");
}

// One generated sequence on a generated fleet.
void CheckSequence(Figures& figures) {
  Fleet fleet = *GenFleet(10);
  const bool flash = *rc::gen::weightedElement<bool>({{3, false}, {1, true}});
  // A flash image run needs a single scanner; most of them get one.
  if (flash && *rc::gen::weightedElement<bool>({{2, true}, {1, false}})) fleet.scanners.resize(1);
  const bool advanced = *rc::gen::arbitrary<bool>();
  RC_LOG() << (flash ? "flash image run" : "package run")
           << (advanced ? ", Advanced Mode offered" : "") << '\n';
  WizardModel model;
  model.flash = flash;
  model.advanced = advanced;
  const auto steps = *rc::state::gen::commands(model, &GenWizardStep);
  std::optional<WizardReplayCase> replay;
  {
    WizardSequenceRig rig(fleet, flash, advanced);
    WizardSequence s(rig);
    const int outcome = RunChecked(rig, [&] {
      RC_ASSERT(rig.Settle());
      CheckAtRest(s);
      rc::state::runAll(steps, model, s);
    });
    ++figures.sequences;
    figures.actions += s.steps;
    figures.downloads += rig.downloads;
    RC_LOG() << "the wizard ended with " << outcome << '\n';
    RC_ASSERT(outcome == s.expectedOutcome);
    RC_ASSERT(rig.engine().selectedScanner == -1);
    RC_ASSERT(rig.engine().notifyWindow == &rig.mainWindow);
    CheckAtRest(s);
    replay = s.replay;
  }
  if (replay) {
    ++figures.replays;
    Replay(fleet, flash, advanced, *replay);
  }
}

TEST(WizardSequenceProperty, UserActionsKeepTheWizardHonestAndClean) {
  Figures figures;
  const auto start = std::chrono::steady_clock::now();
  CheckProperty(200, 20261217, [&] { CheckSequence(figures); }, 60);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << "wizard sequences: " << figures.sequences << " sequences, " << figures.actions
            << " actions, " << figures.downloads << " downloads, " << figures.replays
            << " replays on a fresh wizard, " << seconds << " s" << std::endl;
}


// ---------------------------------------------------------------------------------------------
// Sequences the property once shrank to, as plain tests.

Fleet FleetOf(std::vector<FleetScanner> scanners) { return Fleet{std::move(scanners)}; }

FleetScanner Scanner(const std::string& name, int build, const std::string& fault = "") {
  FleetScanner s;
  s.name = name;
  s.build = build;
  s.reinitialises = false;
  s.fault = fault;
  return s;
}

// Scanner page, the first line, the ready page, Next: the download's end.
void RunToDownloadEnd(WizardSequenceRig& rig) {
  ASSERT_TRUE(rig.Settle());
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(rig.Press(WizardSheet::kNext));
    ASSERT_TRUE(rig.Settle());
  }
  rig.List()->setCurrentItem(rig.List()->item(0), QItemSelectionModel::ClearAndSelect);
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(rig.Press(WizardSheet::kNext));
    ASSERT_TRUE(rig.Settle());
  }
}

// The model settings dialog of a scanner without a model, cancelled, cancels the run: its Exit
// ends a cancelled wizard, not a finished one.
TEST(WizardSequenceRegression, ExitAfterTheModelDialogWasCancelledEndsACancelledWizard) {
  FleetScanner scanner = Scanner("scanner-1", 11000);
  scanner.modelSet = false;
  WizardSequenceRig rig(FleetOf({scanner}), false, false);
  const int outcome = RunChecked(rig, [&] {
    RunToDownloadEnd(rig);
    EXPECT_EQ(rig.prompts.ModelSettingsShown(), 1);
    EXPECT_EQ(rig.Page(), kDownloadIndex);
    EXPECT_EQ(rig.DownloadInfo().toStdString(), "Download has been cancelled. Click Exit to quit.");
    EXPECT_FALSE(rig.sheet()->Button(WizardSheet::kCancel)->isEnabled());
    EXPECT_TRUE(rig.Press(WizardSheet::kFinish));
  });
  EXPECT_EQ(outcome, WizardSheet::kCancelled);
  EXPECT_EQ(rig.sim->ScannerInfo("scanner-1")["build"], 11000);
}

}  // namespace
}  // namespace pellamar::test
