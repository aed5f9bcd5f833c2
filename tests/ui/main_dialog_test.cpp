// The main dialog's controls, state machine, message area, initialisation, hiding, ending and
// destruction.
#include "ui/main_dialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "engine/messages.h"
#include "engine/worker.h"
#include "main_dialog_fixture.h"
#include "terminal/command_line.h"
#include "ui/window_menu.h"

namespace pellamar {
namespace {

using test::MainDialogTest;

// Drives a MainDialog over the fixture's services by posting UM_ messages, calling its state
// methods or working its controls, then reads back widgets, engine fields and the library's call
// log. The constructor, the first show and the first search are separate stages: a test sets
// profile entries before the first, engine fields between the first two, and uses ShowAndSettle
// when it needs the search finished. The shutdown tests run CancelWaitingWorker, whose last
// library call marks its place in the log, so that the order of cancel, last call and closing can
// be checked. WizardOutcomeDialog replaces the wizard with a fixed outcome.
constexpr const char* kNoScannerText =
    "No supported scanners found!\r\nPress Search button to search for scanners.";
constexpr const char* kSelectHint =
    "Select scanner and firmware package.\r\nThen press Download button to start.";

// A worker that waits for a cancel request (at most the safety time), notes whether one came,
// calls the library once as its last act on it (scanGetHardwareType(-7)) and ends as a cancelled
// job ends: UM_DOWNLOAD_DONE (0, 1).
class CancelWaitingWorker {
 public:
  // The worker's function holds a pointer to this object, so the object must outlive the thread. A
  // test that destroys the dialog under a running worker therefore declares the worker before the
  // dialog.
  void Start(MainDialog& dialog) {
    StartWorker(dialog.engine(), [this](DownloadEngine& engine) {
      // False means that the time ran out without a request. The limit lets a cancel that never
      // comes show up as a failed check and not as a test that hangs.
      cancelled_ = engine.cancelEvent.Wait(20000);
      // The id -7 is used by no other call in these tests, which makes this log entry a clear mark
      // of the worker's last use of the library.
      engine.scanLib().scanGetHardwareType(-7);
      // Comes after the library call because the dialog may end, and the library be closed, once
      // this message arrives.
      FinishWorker(engine, UM_DOWNLOAD_DONE, 0, 1);
      return 0;
    });
  }
  bool cancelled() const { return cancelled_; }

 private:
  // Written on the worker's thread and read by the test's thread, hence atomic.
  std::atomic<bool> cancelled_{false};
};

// Gives the position of the first match, or -1 when there is none. Callers compare positions to
// check the order of calls, so they must rule out -1 where it would pass as early.
int IndexOf(const std::vector<std::string>& items, const std::string& item) {
  const auto at = std::find(items.begin(), items.end(), item);
  return at == items.end() ? -1 : static_cast<int>(at - items.begin());
}

// The dialog is never shown here, so the texts and enabled states are those the constructor
// leaves, before any search or change of state.
TEST_F(MainDialogTest, ControlsAreAddressableByIdWithTheirKindTextAndState) {
  MainDialog dialog(Services());
  EXPECT_EQ(dialog.windowTitle(), "Scanner Firmware Download");
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);

  struct Button {
    const char* id;
    const char* text;
    bool enabled;
  };
  for (const Button& row : std::vector<Button>{{MainDialog::kSearchButton, "&Search", true},
                                               {MainDialog::kDownloadButton, "Download", false},
                                               {MainDialog::kBrowseButton, "&Browse", true},
                                               {MainDialog::kExitButton, "E&xit", true}}) {
    // The cast gives null both for an unknown id and for a control of another kind, so the one
    // check below covers both.
    auto* button = qobject_cast<QPushButton*>(dialog.Control(row.id));
    ASSERT_NE(button, nullptr) << row.id;
    EXPECT_EQ(button->text(), row.text) << row.id;
    EXPECT_EQ(button->isEnabled(), row.enabled) << row.id;
  }
  EXPECT_TRUE(qobject_cast<QPushButton*>(dialog.Control(MainDialog::kDownloadButton))->isDefault());

  auto* scanners = qobject_cast<QComboBox*>(dialog.Control(MainDialog::kScannerSelector));
  ASSERT_NE(scanners, nullptr);
  EXPECT_FALSE(scanners->isEditable());
  auto* package = qobject_cast<QComboBox*>(dialog.Control(MainDialog::kPackageCombo));
  ASSERT_NE(package, nullptr);
  EXPECT_TRUE(package->isEditable());
  auto* messages = qobject_cast<QPlainTextEdit*>(dialog.Control(MainDialog::kMessageArea));
  ASSERT_NE(messages, nullptr);
  EXPECT_TRUE(messages->isReadOnly());
  // The range of 0 to 100 lets a progress message's percent serve as the bar's value without
  // conversion.
  for (const char* id : {MainDialog::kStepBar, MainDialog::kOverallBar}) {
    auto* bar = qobject_cast<QProgressBar*>(dialog.Control(id));
    ASSERT_NE(bar, nullptr) << id;
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
  }
  EXPECT_EQ(dialog.Control("noSuchControl"), nullptr);
}

TEST_F(MainDialogTest, TabOrderFollowsTheResourceOrder) {
  MainDialog dialog(Services());
  ASSERT_TRUE(ShowAndSettle(dialog));
  // A disabled button is skipped by Tab.
  dialog.Control(MainDialog::kDownloadButton)->setEnabled(true);
  // Keyboard focus exists only in the active window; without this QApplication::focusWidget()
  // could be null when the loop reads it.
  QApplication::setActiveWindow(&dialog);
  dialog.Control(MainDialog::kExitButton)->setFocus();

  std::vector<std::string> order;
  // Each round notes the focused control first and presses Tab afterwards, so the list starts with
  // Exit itself and the seventh Tab goes unrecorded.
  for (int step = 0; step < 7; ++step) {
    order.push_back(test::ControlName(QApplication::focusWidget()));
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &tab);
  }
  EXPECT_EQ(order, (std::vector<std::string>{MainDialog::kExitButton, MainDialog::kScannerSelector,
                                             MainDialog::kPackageCombo, MainDialog::kDownloadButton,
                                             MainDialog::kSearchButton, MainDialog::kBrowseButton,
                                             MainDialog::kMessageArea}));
  dialog.hide();
}

TEST_F(MainDialogTest, LooksLikeACompactDialog) {
  MainDialog dialog(Services());
  ASSERT_TRUE(ShowAndSettle(dialog));
  // Gives the saved picture two bars of different length: 60 on the step bar, 35 on the overall
  // bar.
  dialog.messageTarget().Post(UM_PROGRESS, 60, 0);
  dialog.messageTarget().Post(UM_PROGRESS_STEP, 35, 0);
  QApplication::processEvents();
  test::SaveGrab(dialog, QStringLiteral("main_dialog"));
  EXPECT_LT(dialog.width(), 800);
  EXPECT_LT(dialog.height(), 400);
  dialog.hide();
}

TEST_F(MainDialogTest, ProgressMessagesMoveTheBars) {
  MainDialog dialog(Services());
  auto* step = qobject_cast<QProgressBar*>(dialog.Control(MainDialog::kStepBar));
  auto* overall = qobject_cast<QProgressBar*>(dialog.Control(MainDialog::kOverallBar));

  struct Row {
    uint32_t message;
    WParam percent;
    LParam lparam;
    int step;
    int overall;
  };
  // The rows share one dialog, so each expects what the earlier ones left. The third row moves the
  // overall bar to 70 while the step bar keeps the 55 of the second; the fourth sets the step bar
  // to 0 and the 70 stays. In the last, 250 ends at the maximum of 100 on both.
  const std::vector<Row> rows = {
      {UM_PROGRESS, 40, 0, 40, 0},       // the step bar alone
      {UM_PROGRESS, 55, 1, 55, 55},      // both bars
      {UM_PROGRESS_STEP, 70, 0, 55, 70}, // the overall bar alone
      {UM_PROGRESS, 0, 0, 0, 70},
      {UM_PROGRESS, 250, 1, 100, 100},   // beyond the range: full
  };
  for (const Row& row : rows) {
    // A posted message waits in the queue, so the events must be processed before the bars are
    // read.
    dialog.messageTarget().Post(row.message, row.percent, row.lparam);
    QApplication::processEvents();
    EXPECT_EQ(step->value(), row.step) << MessageName(row.message) << " " << row.percent;
    EXPECT_EQ(overall->value(), row.overall) << MessageName(row.message) << " " << row.percent;
  }
}

TEST_F(MainDialogTest, EnableCancelSwitchesTheDownloadButton) {
  MainDialog dialog(Services());
  QPushButton* download = Button(dialog, MainDialog::kDownloadButton);
  // Any value but 0 enables the button. The 0 stands between the two others so that 7 has to
  // switch it on again and does not find it enabled already.
  for (WParam enable : {1u, 0u, 7u}) {
    dialog.messageTarget().Post(UM_ENABLE_CANCEL, enable, 0);
    QApplication::processEvents();
    EXPECT_EQ(download->isEnabled(), enable != 0) << enable;
  }
}

TEST_F(MainDialogTest, EngineIsBuiltOverTheServicesAndInitialisedOnFirstShow) {
  // Written before the dialog is built, because the engine's parts setting is already checked
  // before the first show.
  profile.WriteString("RD-VERSION", "Download FW Parts", "Yes");
  profile.WriteString("Settings", "Last FW Part", "/srv/fw");
  profile.WriteString("Settings", "Last Data File", "/srv/data");
  probe = true;
  MainDialog dialog(Services());
  DownloadEngine& engine = dialog.engine();
  EXPECT_EQ(engine.fwPartsEnabled, 1);
  EXPECT_EQ(engine.productIdEnabled, 1);
  EXPECT_EQ(engine.notifyWindow, nullptr);
  // A leftover put in after construction: its disappearance below shows that the first show resets
  // the field.
  engine.packagePath = "/left/over/release.nfo";

  dialog.show();
  EXPECT_EQ(engine.packagePath, "");
  EXPECT_EQ(engine.lastFwPartPath, "/srv/fw");
  EXPECT_EQ(engine.lastDataFilePath, "/srv/data");
  EXPECT_EQ(engine.notifyWindow, &dialog.messageTarget());
  // The state can still be seen as Idle here because the event loop has not run since show; the
  // first search gets going in the Settle below.
  EXPECT_EQ(engine.dialogState, kStateIdle);
  EXPECT_FALSE(dialog.windowIcon().isNull());
  // The run begins once the dialog is up: the first search.
  ASSERT_TRUE(Settle(dialog));
  EXPECT_EQ(dialog.messageLog(), kNoScannerText);
  EXPECT_EQ(engine.selectedScannerCount, 1);
  dialog.hide();
}

// Sticky texts collect below each other until a text that is not sticky has been shown; texts
// come with CR LF (or a lone CR) and show as lines.
TEST_F(MainDialogTest, MessagesAreStickyOrReplaceAndShowTheirLines) {
  MainDialog dialog(Services());
  auto* area = qobject_cast<QPlainTextEdit*>(dialog.Control(MainDialog::kMessageArea));
  struct Row {
    WParam sticky;
    const char* text;
    const char* log;
    const char* shown;
  };
  // The rows build on each other. The first text is sticky, so the second goes below it; the
  // second is not, so the third replaces both. "kept" replaces the third in the same way and,
  // being sticky, has the fifth added below it. The last text is empty but is still appended,
  // which leaves only the line break after the fifth.
  const Row rows[] = {
      {1, "Open device ...", "Open device ...", "Open device ..."},
      {0, "one\r\ntwo", "Open device ...\r\none\r\ntwo", "Open device ...\none\ntwo"},
      {0, "three\rfour", "three\rfour", "three\nfour"},
      {1, "kept", "kept", "kept"},
      {1, "%s %d", "kept\r\n%s %d", "kept\n%s %d"},  // never a pattern
      {0, "", "kept\r\n%s %d\r\n", "kept\n%s %d\n"},
  };
  // From a worker thread, as the workers do: messageText, then a sent UM_SHOW_MESSAGE.
  for (const Row& row : rows) {
    // This thread has to run the event loop while the worker is inside Send, since it is the one
    // that handles the message. The join therefore comes only after done is set; joining first
    // would keep the message from being handled. The flag is atomic because both threads use it.
    std::atomic<bool> done{false};
    std::thread worker([&] {
      dialog.engine().messageText = row.text;
      dialog.messageTarget().Send(UM_SHOW_MESSAGE, row.sticky, 0);
      done = true;
    });
    EXPECT_TRUE(test::ProcessEventsUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(dialog.messageLog(), row.log) << row.text;
    EXPECT_EQ(area->toPlainText().toStdString(), row.shown) << row.text;
    EXPECT_EQ(dialog.keepMessage(), row.sticky == 1) << row.text;
  }
}

// Each change of state has its exact effects on the buttons, the focus, the inputs, the bars,
// the selection, the message area and the window menu's scanner commands.
TEST_F(MainDialogTest, StateChangesHaveTheirEnterAndLeaveEffects) {
  // The selector has the focus before each change: kKeepsSelector expects it to stay there, kExit
  // expects it on the Exit button, and kAnywhere leaves it unchecked.
  enum Focus { kKeepsSelector, kExit, kAnywhere };
  struct Row {
    const char* name;
    std::vector<int32_t> path;  // states passed through from Idle before the change
    int32_t to;
    const char* downloadText;
    bool downloadEnabled;
    int downloadDefault;  // -1: as the focus makes it (a focused button is the default)
    bool exitEnabled;
    int exitDefault;
    Focus focus;
    bool inputs;
    int bars;           // both bars' value afterwards (50 before)
    int selection;      // the selector's index afterwards (1 before)
    const char* message;  // null: unchanged
    bool commands;      // the scanner commands of the window menu (enabled before)
  };
  // The states are walked through in order because the effects depend on the state being left as
  // well as on the one entered.
  const std::vector<int32_t> toReady = {kStateSearching, kStateSelecting, kStateReady};
  // Selecting shows both kinds of effect. Entered from Searching, it puts the bars back from 50 to
  // 0 and the focus on Exit; entered from Ready, it leaves the bars at 50 and the focus on the
  // selector. Both show the hint, disable Download and make Exit the default. The selection is
  // lost, index -1, only from Ready to Idle and from Busy to Selecting, and the scanner commands
  // go off only from Ready to Busy.
  const Row rows[] = {
      {"Idle to Searching", {}, kStateSearching, "Cancel", true, -1, false, -1, kAnywhere, false,
       50, 1, nullptr, true},
      {"Searching to Selecting", {kStateSearching}, kStateSelecting, "Download", false, false, true,
       true, kExit, true, 0, 1, kSelectHint, true},
      {"Selecting to Ready", {kStateSearching, kStateSelecting}, kStateReady, "Download", true,
       true, true, false, kKeepsSelector, true, 50, 1, nullptr, true},
      {"Ready to Selecting", toReady, kStateSelecting, "Download", false, false, true, true,
       kKeepsSelector, true, 50, 1, kSelectHint, true},
      {"Ready to Idle", toReady, kStateIdle, "Download", false, false, true, true, kExit, true, 50,
       -1, nullptr, true},
      {"Ready to Busy", toReady, kStateBusy, "Cancel", true, -1, false, -1, kAnywhere, false, 50,
       1, nullptr, false},
      {"Busy to Selecting", {kStateSearching, kStateSelecting, kStateReady, kStateBusy},
       kStateSelecting, "Download", false, false, true, true, kExit, true, 0, -1, kSelectHint,
       true},
      {"Ready to Ready", toReady, kStateReady, "Download", true, true, true, false, kKeepsSelector,
       true, 50, 1, nullptr, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MainDialog dialog(Services());
    ASSERT_TRUE(ShowAndSettle(dialog));
    QApplication::setActiveWindow(&dialog);
    QComboBox* selector = Combo(dialog, MainDialog::kScannerSelector);
    // The first search found no scanner, so these entries fill an empty list: index 0 is the
    // placeholder and index 1 the first scanner.
    selector->addItems({"Select scanner...", "USB - one", "USB - two"});
    for (int32_t state : row.path) dialog.SetState(state);
    // The selection, focus, bars and commands are set after the path has been walked, because the
    // states on the way change them too. Set earlier, they would mix the effects of the path with
    // those of the change under test.
    selector->setCurrentIndex(1);
    selector->setFocus();
    // The second argument 1 moves both bars, so a single message brings each to 50.
    dialog.messageTarget().Post(UM_PROGRESS, 50, 1);
    QApplication::processEvents();
    dialog.EnableScannerCommands(true);
    // Taken just before the change, since the path may already have put a hint in the message
    // area; rows with a null message compare against this text.
    const std::string before = dialog.messageLog();

    dialog.SetState(row.to);
    EXPECT_EQ(dialog.engine().dialogState, row.to);
    QPushButton* download = Button(dialog, MainDialog::kDownloadButton);
    QPushButton* exit = Button(dialog, MainDialog::kExitButton);
    EXPECT_EQ(download->text(), row.downloadText);
    EXPECT_EQ(download->isEnabled(), row.downloadEnabled);
    if (row.downloadDefault >= 0) {
      EXPECT_EQ(download->isDefault(), row.downloadDefault == 1);
    }
    EXPECT_EQ(exit->isEnabled(), row.exitEnabled);
    if (row.exitDefault >= 0) {
      EXPECT_EQ(exit->isDefault(), row.exitDefault == 1);
    }
    if (row.focus != kAnywhere) {
      EXPECT_EQ(test::ControlName(dialog.focusWidget()),
                row.focus == kExit ? MainDialog::kExitButton : MainDialog::kScannerSelector);
    }
    for (const char* id : {MainDialog::kScannerSelector, MainDialog::kSearchButton,
                           MainDialog::kPackageCombo, MainDialog::kBrowseButton}) {
      EXPECT_EQ(dialog.Control(id)->isEnabled(), row.inputs) << id;
    }
    for (const char* id : {MainDialog::kStepBar, MainDialog::kOverallBar}) {
      EXPECT_EQ(qobject_cast<QProgressBar*>(dialog.Control(id))->value(), row.bars) << id;
    }
    EXPECT_EQ(selector->currentIndex(), row.selection);
    EXPECT_EQ(dialog.messageLog(), row.message ? row.message : before);
    EXPECT_EQ(dialog.windowMenu().Action(WindowCommand::kDeviceDetails)->isEnabled(), row.commands);
    dialog.engine().dialogState = kStateIdle;  // so that the dialog may close
    dialog.hide();
  }
}

TEST_F(MainDialogTest, StatesBeyondBusyAreLeftAlone) {
  MainDialog dialog(Services());
  ASSERT_TRUE(ShowAndSettle(dialog));
  // Written to the field directly to get past the known states. A change to Searching would turn
  // the button's text to "Cancel", so the unchanged "Download" shows that SetState had no effect,
  // not merely that it kept the number.
  dialog.engine().dialogState = 5;
  dialog.SetState(kStateSearching);
  EXPECT_EQ(dialog.engine().dialogState, 5);
  EXPECT_EQ(Button(dialog, MainDialog::kDownloadButton)->text(), "Download");
  dialog.engine().dialogState = kStateIdle;
  dialog.hide();
}

TEST_F(MainDialogTest, APackageBesideTheProgramKeepsComboAndBrowseAsTheyAreWhenInputsComeOn) {
  MainDialog dialog(Services());
  ASSERT_TRUE(ShowAndSettle(dialog));
  // Only the flag is set and no package file exists, so what follows depends on the flag alone.
  dialog.engine().packageBesideProgram = 1;
  // Switching off covers all four inputs. Switching on with the flag set brings back only the
  // selector and Search, and the package combo and Browse stay off because that is how they were
  // found.
  dialog.SetInputsEnabled(false);
  dialog.SetInputsEnabled(true);
  EXPECT_TRUE(dialog.Control(MainDialog::kScannerSelector)->isEnabled());
  EXPECT_TRUE(dialog.Control(MainDialog::kSearchButton)->isEnabled());
  EXPECT_FALSE(dialog.Control(MainDialog::kPackageCombo)->isEnabled());
  EXPECT_FALSE(dialog.Control(MainDialog::kBrowseButton)->isEnabled());

  // Enabled by hand to tell "left alone" from "switched off": SetInputsEnabled(true) must not
  // disable the button either.
  dialog.Control(MainDialog::kBrowseButton)->setEnabled(true);
  dialog.SetInputsEnabled(true);
  EXPECT_TRUE(dialog.Control(MainDialog::kBrowseButton)->isEnabled()) << "kept as it was";
  dialog.SetState(kStateSelecting);
  EXPECT_EQ(dialog.messageLog(), "Select scanner and press Download button to start.");
  dialog.hide();
}

// The window shrinks to nothing but stays shown; UM_SHOW_WINDOW brings back its place and size,
// also after a second shrink.
TEST_F(MainDialogTest, HiddenMainWindowStaysShownWithoutAreaUntilShowWindow) {
  MainDialog dialog(Services());
  ASSERT_TRUE(ShowAndSettle(dialog));
  dialog.move(40, 30);
  // Lets the move take effect before the geometry is noted; the comparison at the end relies on
  // the settled place and size.
  QApplication::processEvents();
  const QRect before = dialog.geometry();
  ASSERT_GT(before.width(), 100);

  dialog.HideMainWindow();
  // The second call finds a window of size 0 by 0. It must not save that as the place to return
  // to, or UM_SHOW_WINDOW would bring back an empty window.
  dialog.HideMainWindow();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.size(), QSize(0, 0));
  EXPECT_EQ(dialog.pos(), QPoint(0, 0));

  dialog.messageTarget().Post(UM_SHOW_WINDOW, 0, 0);
  QApplication::processEvents();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.geometry(), before);
  dialog.hide();
}

// Where the package beside the program is looked for, what the run mode becomes, and the title.
TEST_F(MainDialogTest, InitialisationFindsThePackageBesideTheProgramAndChoosesTheRunMode) {
  // The build has a leading zero here and none in the title: 012500 is shown as 12500, followed by
  // branch and release as "12500-main-R1".
  const std::string description = "#BUILD=012500\n#BRANCH=main\n#RELEASE=R1\n";
  struct Row {
    const char* name;
    bool inCurrentFolder;
    bool inProgramFolder;
    bool partsOnCommandLine;
    const char* path;  // "program" for the program folder's description
    int32_t wizardMode;
    JobKind job;
  };
  // Wizard mode is 1 when a package is found or part files are given, and 0 when there is neither.
  // With a description in both folders the current folder wins, which shows in the bare relative
  // path "release.nfo". Part files without a package also change the job to kPartFiles.
  const Row rows[] = {
      {"current folder", true, false, false, "release.nfo", 1, JobKind::kPackage},
      {"program folder", false, true, false, "program", 1, JobKind::kPackage},
      {"current folder first", true, true, false, "release.nfo", 1, JobKind::kPackage},
      {"none", false, false, false, "", 0, JobKind::kPackage},
      {"none, part files given", false, false, true, "", 1, JobKind::kPartFiles},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The row's index names the folder, current-0 for the first, so that no description from an
    // earlier row is found there. The program folder is the same for all rows and is emptied
    // instead.
    const std::string current = Folder() + "/current-" + std::to_string(&row - rows);
    std::filesystem::create_directories(current);
    std::filesystem::remove_all(ProgramFolder());
    if (row.inCurrentFolder) test::WriteFile(current + "/release.nfo", description);
    if (row.inProgramFolder) test::WriteFile(ProgramFolder() + "/release.nfo", description);
    test::CurrentFolder inCurrent(current);

    MainDialog dialog(Services());
    DownloadEngine& engine = dialog.engine();
    // Has to be set before show, because the first show chooses the run mode and the job from it.
    engine.commandLineParts = row.partsOnCommandLine;
    dialog.show();

    // The table can't hold the program folder's path, which is known only at run time, so the word
    // "program" is exchanged for it here.
    const std::string path =
        std::string(row.path) == "program" ? ProgramFolder() + "/release.nfo" : row.path;
    EXPECT_EQ(engine.packagePath, path);
    EXPECT_EQ(engine.packageBesideProgram, path.empty() ? 0 : 1);
    EXPECT_EQ(Combo(dialog, MainDialog::kPackageCombo)->currentText().toStdString(), path);
    if (!path.empty()) {
      EXPECT_EQ(engine.packageFileName, "release.nfo");
      // Joining the two without a separator means that the folder is empty for a package in the
      // current folder and otherwise ends with its own separator.
      EXPECT_EQ(engine.packageFolder + engine.packageFileName, path);
    }
    EXPECT_EQ(dialog.windowTitle().toStdString(),
              path.empty() ? "Scanner Firmware Download"
                           : "Scanner Firmware Download (Build 12500-main-R1)");
    EXPECT_EQ(engine.wizardMode, row.wizardMode);
    EXPECT_EQ(engine.job, row.job);
    dialog.hide();
  }
}

// The wizard's seam: the window is shrunk while it runs; its outcome ends the program or hands
// the run to the main dialog, which searches.
class WizardOutcomeDialog : public MainDialog {
 public:
  WizardOutcomeDialog(MainDialogServices services, int outcome)
      : MainDialog(std::move(services)), outcome_(outcome) {}
  int runs = 0;
  QSize sizeDuringRun;
  bool visibleDuringRun = false;

 protected:
  // Runs no wizard: it notes the window's size and visibility at the moment of the call, since
  // both may have changed by the time a test looks, and returns the chosen outcome at once.
  int RunWizard() override {
    ++runs;
    sizeDuringRun = size();
    visibleDuringRun = isVisible();
    return outcome_;
  }

 private:
  int outcome_;
};

// Part arguments that name no part file (a flash image's name without ".qel", a misspelt
// suffix) would make a parts job that sends nothing and reports success: the run says so and ends
// with 1 before the wizard opens or any scanner is touched.
TEST_F(MainDialogTest, PartArgumentsWithoutAPartFileEndTheRunBeforeAnyScanner) {
  struct Row {
    const char* argument;
    bool partsEnabled;
  };
  for (const Row& row : {Row{"/fw/flash-012500", false}, Row{"/fw/main.qle", true}}) {
    SCOPED_TRACE(row.argument);
    profile.WriteString("RD-VERSION", "Download FW Parts", row.partsEnabled ? "Yes" : "");
    UseFleet({SimFixture::Named("one")});
    // A finished wizard would end the program with 0, so the expected code 1 cannot have come from
    // the wizard.
    WizardOutcomeDialog dialog(Services(), MainDialog::kWizardFinished);
    ApplyCommandLine(dialog.engine(), row.argument);
    // The argument counts as part files on the command line although it names none, and this is
    // the condition the run has to catch.
    ASSERT_EQ(dialog.engine().commandLineParts, 1);
    // The prompts are shared by both rows, so the one new box is counted from here.
    const size_t boxes = prompts.BoxCount();
    dialog.show();
    int code = -1;
    ASSERT_TRUE(WaitForEnd(dialog, &code));
    EXPECT_EQ(code, 1);
    EXPECT_EQ(dialog.runs, 0) << "no wizard";
    ASSERT_EQ(prompts.BoxCount(), boxes + 1);
    EXPECT_EQ(prompts.Boxes().back().text,
              "No firmware part file (*.qel) is named on the command line.");
    EXPECT_EQ(prompts.Boxes().back().icon, PromptIcon::Error);
    EXPECT_EQ(lib->Count("scanOpenLib"), 0u);
  }
}

TEST_F(MainDialogTest, TheWizardsOutcomeEndsTheProgramOrHandsOverToTheMainDialog) {
  struct Row {
    int outcome;
    int exitCode;  // -1: the dialog goes on
  };
  for (const Row& row : {Row{MainDialog::kWizardFinished, 0}, Row{MainDialog::kWizardCancelled, 1},
                         Row{MainDialog::kWizardAdvancedMode, -1}}) {
    SCOPED_TRACE(row.outcome);
    WizardOutcomeDialog dialog(Services(), row.outcome);
    DownloadEngine& engine = dialog.engine();
    // The fields of a parts job, set before show so that wizard mode is chosen. The file name ends
    // in ".qel", as a run whose arguments name no part file ends before the wizard. Advanced mode
    // must clear the job's flags for the main dialog, while the other outcomes leave
    // commandLineParts at 1.
    engine.commandLineParts = 1;
    engine.flashImageMode = 1;
    engine.fwPartFiles[0] = "/fw/flash-012500.qel";
    engine.fwPartCount = 1;
    int code = -1;
    // Connected before show so that no ending is missed; -1 stands for a dialog that has not
    // ended.
    QObject::connect(&dialog, &QDialog::finished, [&code](int result) { code = result; });
    dialog.show();
    // The wizard is opened from the event loop and not inside show, so this is still the full
    // geometry, the one that advanced mode has to restore.
    const QRect shown = dialog.geometry();
    ASSERT_EQ(engine.wizardMode, 1);
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return dialog.runs == 1; }));
    EXPECT_TRUE(dialog.visibleDuringRun);
    EXPECT_EQ(dialog.sizeDuringRun, QSize(0, 0));
    if (row.exitCode >= 0) {
      ASSERT_TRUE(test::ProcessEventsUntil([&] { return code != -1; }));
      EXPECT_EQ(code, row.exitCode);
      EXPECT_EQ(engine.commandLineParts, 1);
      // The dialog has ended, so there is no search to wait for.
      continue;
    }
    ASSERT_TRUE(Settle(dialog));
    EXPECT_EQ(code, -1);
    EXPECT_EQ(dialog.geometry(), shown);
    EXPECT_EQ(engine.selectedScannerCount, 1);
    EXPECT_EQ(engine.commandLineParts, 0);
    EXPECT_EQ(engine.flashImageMode, 0);
    EXPECT_EQ(dialog.messageLog(), kNoScannerText) << "the main dialog searched";
    dialog.hide();
  }
}

TEST_F(MainDialogTest, ExitEscAndCloseEndTheDialogWithZero) {
  using Close = std::function<void(MainDialog&)>;
  const std::vector<std::pair<const char*, Close>> ways = {
      {"Exit", [](MainDialog& d) { Button(d, MainDialog::kExitButton)->click(); }},
      {"Esc",
       [](MainDialog& d) {
         QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(&d, &esc);
       }},
      {"close", [](MainDialog& d) { d.close(); }},
  };
  for (const auto& [name, close] : ways) {
    MainDialog dialog(Services());
    ASSERT_TRUE(ShowAndSettle(dialog));
    // A new QDialog already has the result 0. Starting from -1 makes the 0 below proof that the
    // ending set it.
    dialog.setResult(-1);
    close(dialog);
    EXPECT_FALSE(dialog.isVisible()) << name;
    EXPECT_EQ(dialog.result(), 0) << name;
  }
}

// Closing while a worker runs asks it to cancel; the dialog ends at the worker's end message, and
// the library is closed only after the worker's last call.
TEST_F(MainDialogTest, ClosingWhileAWorkerRunsCancelsItAndEndsAtItsEndMessage) {
  using Close = std::function<void(MainDialog&)>;
  const std::vector<std::pair<const char*, Close>> ways = {
      {"Esc",
       [](MainDialog& d) {
         QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(&d, &esc);
       }},
      {"close", [](MainDialog& d) { d.close(); }},
      {"Exit", [](MainDialog& d) { Button(d, MainDialog::kExitButton)->click(); }},
  };
  for (const auto& [name, close] : ways) {
    SCOPED_TRACE(name);
    // The search for log entries takes the first match, so entries from the previous way of
    // closing must be gone.
    lib->ClearLog();
    {
      // The block ends the dialog's life before the log is read, because the library is closed by
      // the destructor and not when the dialog ends.
      MainDialog dialog(Services());
      ASSERT_TRUE(ShowAndSettle(dialog));
      ASSERT_EQ(dialog.engine().libraryOpen, 1);
      dialog.setResult(-1);
      CancelWaitingWorker worker;
      worker.Start(dialog);
      close(dialog);
      // Checked right after the request, before any event is processed: the worker's end message
      // cannot have been handled yet, so the dialog must still be up.
      EXPECT_TRUE(dialog.isVisible()) << "ended under a running worker";

      int code = -1;
      ASSERT_TRUE(WaitForEnd(dialog, &code));
      EXPECT_TRUE(worker.cancelled());
      EXPECT_EQ(code, 0);
      EXPECT_FALSE(dialog.isVisible());
      EXPECT_EQ(lib->Count("scanCloseLib"), 0u) << "the dialog still owns the library";
    }
    const std::vector<std::string> log = lib->Log();
    const int last = IndexOf(log, "scanGetHardwareType(-7)");
    const int apply = IndexOf(log, "scanApplyDataProcessing(-1, 1)");
    const int closed = IndexOf(log, "scanCloseLib(-1)");
    // With last at -1 any later position would pass the next check, so the mark has to be found
    // first. The other two need no such check: when one is absent its -1 fails the comparison.
    ASSERT_GE(last, 0);
    EXPECT_GT(apply, last);
    EXPECT_GT(closed, apply);
  }
}

// A dialog destroyed while a worker still runs (its end came on the way) lets the worker end
// first and closes the library after it.
TEST_F(MainDialogTest, DestructionWaitsForTheWorkerThenClosesTheLibrary) {
  // Declared outside the block because the worker is still running when the dialog's destructor
  // starts.
  CancelWaitingWorker worker;
  {
    MainDialog dialog(Services());
    ASSERT_TRUE(ShowAndSettle(dialog));
    // Cleared after the first search, so the exact list below holds only the worker's last call
    // and the closing.
    lib->ClearLog();
    // Nothing in the test asks for a cancel after this. As cancelled() is true afterwards, the
    // request comes from the destructor, which must also wait for the thread before it closes the
    // library.
    worker.Start(dialog);
  }
  EXPECT_TRUE(worker.cancelled());
  EXPECT_EQ(lib->Log(), (std::vector<std::string>{"scanGetHardwareType(-7)",
                                                  "scanApplyDataProcessing(-1, 1)",
                                                  "scanCloseLib(-1)"}));
}

TEST_F(MainDialogTest, DestructionLeavesAClosedLibraryAlone) {
  lib->ClearLog();
  {
    MainDialog dialog(Services());
    // The event loop does not run between show and hide, so the first search has not opened the
    // library when the dialog is destroyed.
    dialog.show();
    dialog.hide();
  }
  EXPECT_EQ(lib->Count("scanCloseLib"), 0u);
  EXPECT_EQ(lib->Count("scanApplyDataProcessing"), 0u);
}

// Ctrl-C or a termination request: a running worker is asked to cancel and the dialog goes on;
// without a worker the program ends with 1.
TEST_F(MainDialogTest, InterruptCancelsARunningWorkerOrEndsWithOne) {
  MainDialog dialog(Services());
  ASSERT_TRUE(ShowAndSettle(dialog));
  CancelWaitingWorker worker;
  worker.Start(dialog);
  dialog.Interrupt();
  // Lets the worker's end message be handled, so that the second Interrupt finds no worker and
  // ends the program.
  ASSERT_TRUE(Settle(dialog));
  EXPECT_TRUE(worker.cancelled());
  EXPECT_TRUE(dialog.isVisible());

  int code = -1;
  dialog.Interrupt();
  ASSERT_TRUE(WaitForEnd(dialog, &code));
  EXPECT_EQ(code, 1);
}

TEST_F(MainDialogTest, EndRequestsEndTheModalRunWithTheLastCode) {
  MainDialog dialog(Services());
  // The timer fires only once exec runs its event loop. Both requests are made in the same
  // handler, and the later code, 7, is the one exec returns.
  QTimer::singleShot(0, &dialog, [&dialog] {
    dialog.RequestEnd(1);
    dialog.RequestEnd(7);
  });
  EXPECT_EQ(dialog.exec(), 7);
}

}  // namespace
}  // namespace pellamar
