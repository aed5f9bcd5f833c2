// The ready, download and result pages: the walk over the chosen scanners, the repeat pass,
// cancelling, failures and the result.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/messages.h"
#include "engine/transfer_meter.h"
#include "scanner/open_library_thread.h"
#include "scanner/search_thread.h"
#include "support/download_job_fixture.h"
#include "wizard/download_page.h"
#include "wizard/ready_page.h"
#include "wizard/result_page.h"
#include "wizard/scanner_selection_page.h"
#include "wizard/wizard_fixture.h"

namespace pellamar::test {
namespace {

// Page indices count from zero, while the headers, keys and picture names in these tests count
// from one: index 3 is "page 4" and index 5 is "page 6". The connect page and the scanner page
// have no constant here and appear as the plain numbers 1 and 2.
constexpr int kReadyPage = 3;
constexpr int kDownloadPage = 4;
constexpr int kResultPage = 5;
// Handed to lib->Fail as the last argument so that only model reads count towards the failing
// call. With it the second scanReadBuffer call of this kind is the check after the reboot,
// whatever other buffers the job reads in between.
constexpr int kModelBuffer = 0x90;

using nlohmann::json;

// The tests share one pattern: set up the fleet and the image, let Choose fill the engine's
// scanner table, then run the wizard with a script that clicks and waits while the sheet is open.
// Results are copied out of the script and compared after the run, together with the simulator's
// own view of each scanner. Tests that loop over rows call ResetEngine at the end of each row,
// because engine state such as the scanner table and the failure flags would otherwise carry over.
class WizardDownloadPagesTest : public WizardTest {
 protected:
  // A fleet of `count` supported USB scanners "scanner-1" ... at build 12000; `changes` go into
  // the scanner of that number (SimFixture::Named overrides).
  void UseScanners(int count, const std::map<int, json>& changes = {}) {
    // Scanner names and the keys of `changes` count from 1, but Choose takes table indices from 0:
    // Choose({1}) picks "scanner-2". A scanner that `changes` does not list gets an empty object
    // and thus keeps the defaults.
    std::vector<json> fleet;
    for (int i = 1; i <= count; ++i) {
      const auto found = changes.find(i);
      fleet.push_back(SimFixture::Named("scanner-" + std::to_string(i),
                                        found == changes.end() ? json::object() : found->second));
    }
    UseFleet(fleet);
  }

  // Searches the fleet on the test thread, as the scanner page's workers do, and chooses the
  // table entries `chosen` the way the scanner page's Next leaves them.
  void Choose(const std::vector<int>& chosen) {
    // Both thread functions are called directly, so the table is complete when SearchThread
    // returns and no worker is left to wait for. The index check therefore works on the final
    // scannerCount.
    DownloadEngine& e = engine();
    OpenLibraryThread(e);
    ASSERT_EQ(e.libraryOpen, 1);
    SearchThread(e);
    for (int i : chosen) {
      ASSERT_LT(i, e.scannerCount);
      e.scanners[static_cast<size_t>(i)].wizardChecked = 1;
    }
    // The count comes from the size of `chosen` and not from the marks set above, so an index must
    // not be given twice: {0, 0} would mark one scanner and count two.
    e.selectedScannerCount = static_cast<int32_t>(chosen.size());
    e.selectedScanner = -1;
    // Must stay the last step: the search has made library calls of its own, and Jobs() and the
    // other call counts in the tests are meant to cover the wizard run alone.
    lib->ClearLog();
  }

  // The sheet's page 4 becomes active as after the scanner page's Next.
  static void StartAtReadyPage(WizardSheet& sheet) {
    QApplication::processEvents();  // the welcome page's own messages first
    sheet.SetActivePage(kReadyPage);
  }

  // Runs the event loop until the result page is active and no worker runs.
  bool WaitForResult(WizardSheet& sheet) {
    DownloadEngine& e = engine();
    // Both conditions are needed. The result page alone would not show that the last worker has
    // finished, and the callers go on to read engine state, close the wizard and reset the engine.
    return ProcessEventsUntil(
        [&] { return sheet.ActiveIndex() == kResultPage && !IsWorkerRunning(e); }, 30000);
  }
  // Runs the event loop until the download page's job has ended and its end been handled.
  bool WaitForJobEnd(WizardSheet& sheet) {
    // The workers are awaited first because the info line can already show a text such as "Please
    // wait..." while a job runs, so a text alone does not prove the end. If the workers do not
    // finish, the info line is not looked at and the result is false.
    return WaitForWorkers() && ProcessEventsUntil([&] { return !Info(sheet).isEmpty(); });
  }

  // Tries the three control types that carry text in turn, so callers need not know which one an
  // id stands for. An id that fits none of them records a failure without stopping the test and
  // gives an empty string.
  static QString Text(WizardSheet& sheet, int page, const char* id) {
    if (auto* label = PageControl<QLabel>(sheet, page, id)) return label->text();
    if (auto* edit = PageControl<QLineEdit>(sheet, page, id)) return edit->text();
    if (auto* area = PageControl<QPlainTextEdit>(sheet, page, id)) return area->toPlainText();
    ADD_FAILURE() << "no control " << id << " on page " << page;
    return {};
  }
  static bool Shown(WizardSheet& sheet, int page, const char* id) {
    QWidget* control = PageControl(sheet, page, id);
    // isVisibleTo asks whether the control would be visible if its page were, so the answer also
    // holds for a page that is not the active one. A control that does not exist counts as not
    // shown.
    return control != nullptr && control->isVisibleTo(sheet.Page(page));
  }
  // The texts of the lines shown on a page, in order (hidden ones left out).
  static std::vector<std::string> ShownLines(WizardSheet& sheet, int page) {
    std::vector<std::string> lines;
    // The ready page and the result page use the same ids for their lines, so this one list serves
    // both. The order of the result is the order of kLines.
    for (const char* id : ReadyPage::kLines) {
      if (Shown(sheet, page, id)) lines.push_back(Text(sheet, page, id).toStdString());
    }
    return lines;
  }
  // A hidden info line reads as empty even if its label still holds a text, so a non-empty result
  // means that the user can see it.
  static QString Info(WizardSheet& sheet) {
    return Shown(sheet, kDownloadPage, DownloadPage::kInfoLine)
               ? Text(sheet, kDownloadPage, DownloadPage::kInfoLine)
               : QString();
  }
  static QString MessageArea(WizardSheet& sheet) {
    return Text(sheet, kDownloadPage, DownloadPage::kMessageArea);
  }

  // Every text the download page's scanner line shows, in order.
  static std::shared_ptr<std::vector<std::string>> WatchScannerLine(WizardSheet& sheet) {
    // The list is shared with the connected lambda, so it stays valid for as long as either side
    // needs it. Connect before the run starts, or the first scanner is missed. QLineEdit signals
    // only real changes, so setting the same text again adds no entry.
    auto seen = std::make_shared<std::vector<std::string>>();
    QObject::connect(PageControl<QLineEdit>(sheet, kDownloadPage, DownloadPage::kScannerLine),
                     &QLineEdit::textChanged,
                     [seen](const QString& text) { seen->push_back(text.toStdString()); });
    return seen;
  }

  // Every text the download page's message area receives, in order (through UM_SHOW_MESSAGE).
  std::shared_ptr<std::vector<std::string>> WatchMessages(WizardSheet& sheet) {
    // Records the engine's current message and not the area's text, because the area can hold
    // several messages below each other. Equal messages in a row are stored once, so several
    // change signals for one message do not raise the counts the tests make with CountOf.
    auto seen = std::make_shared<std::vector<std::string>>();
    DownloadEngine* e = &engine();
    QObject::connect(PageControl<QPlainTextEdit>(sheet, kDownloadPage, DownloadPage::kMessageArea),
                     &QPlainTextEdit::textChanged, [seen, e] {
                       if (seen->empty() || seen->back() != e->messageText) {
                         seen->push_back(e->messageText);
                       }
                     });
    return seen;
  }

  // Runs the event loop until the job waits in the library call held by lib->Hold.
  bool WaitHeld() {
    // The zero timeout only polls, which leaves the waiting to the event loop. Blocking here
    // instead could hang the test, since the job needs this thread to take its messages before it
    // gets as far as the held call.
    return ProcessEventsUntil([&] { return lib->WaitHeld(std::chrono::milliseconds(0)); });
  }

  // The download jobs run since Choose (each reserves the library once).
  size_t Jobs() { return lib->Count("scanReserveLib"); }
  // Asks the simulated scanner itself, so a test sees what was really installed and not what the
  // wizard believes. In these tests 12000 is the build before an update and 12500 the one after
  // it.
  int Build(const std::string& name) { return sim->ScannerInfo(name)["build"].get<int>(); }
};

// ---------------------------------------------------------------------------------------------
// One scanner

TEST_F(WizardDownloadPagesTest, OneScannerIsUpdatedOnceOrTwiceWhenTheCheckAfterwardsFails) {
  struct Row {
    const char* what;
    bool checkFails;  // the check after the download cannot read the model: status 4
    size_t jobs;
  };
  // In the second row the first job installs the firmware but its check fails, so the engine
  // reports "Download not yet complete!" once and runs the same job again. That gives two
  // reservations of the library, one completion message and repeatPassDone at 1. The fault strikes
  // a single read, so the second job's reads succeed.
  const Row rows[] = {
      {"complete after the first job", false, 1},
      {"not yet complete: the job once more", true, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    UseScanners(1);
    UsePackage();
    Choose({0});
    // Boxes are compared as a difference to this count, so those recorded before this run do not
    // matter.
    const size_t boxes = prompts.BoxCount();
    // The first model read is the job's own at its start, the second the check after the reboot.
    if (row.checkFails) lib->Fail("scanReadBuffer", -1, 2, 1, kModelBuffer);
    std::vector<std::string> messages;
    const int outcome = RunWizard(0, [&](WizardSheet& sheet) {
      auto seen = WatchMessages(sheet);
      StartAtReadyPage(sheet);
      ASSERT_TRUE(WaitForPage(sheet, kReadyPage));
      EXPECT_TRUE(Offered(sheet, kBack));
      // Only one row takes the picture, as both would use the same file name.
      if (!row.checkFails) Grab(sheet, QStringLiteral("page4_ready"));
      ASSERT_TRUE(Click(sheet, kNext));
      ASSERT_TRUE(WaitForResult(sheet));
      EXPECT_TRUE(Offered(sheet, kBack));
      EXPECT_TRUE(Offered(sheet, kFinish));
      EXPECT_FALSE(sheet.Button(kCancel)->isEnabled());
      EXPECT_TRUE(Shown(sheet, kResultPage, ResultPage::kHeadline));
      // With a single chosen scanner the result page shows its headline alone; the list of
      // scanners appears only in runs with several.
      EXPECT_EQ(ShownLines(sheet, kResultPage), std::vector<std::string>{});
      if (!row.checkFails) Grab(sheet, QStringLiteral("page6_result"));
      // Copied into the outer variable because the recorder is local to this script, while the
      // messages are counted after the run.
      messages = *seen;
      EXPECT_TRUE(Click(sheet, kFinish));
    });
    EXPECT_EQ(outcome, WizardSheet::kFinished);
    EXPECT_EQ(Jobs(), row.jobs);
    EXPECT_EQ(CountOf(messages, "Download not yet complete!"), row.checkFails ? 1u : 0u);
    EXPECT_EQ(CountOf(messages, "Download completed successfully."), 1u);
    EXPECT_EQ(engine().scanners[0].firmwareStatus, kFirmwareSame);
    EXPECT_EQ(engine().repeatPassDone, row.checkFails ? 1 : 0);
    EXPECT_EQ(Build("scanner-1"), 12500);
    EXPECT_EQ(prompts.BoxCount(), boxes) << "a wizard run asks nothing";
    ResetEngine();
  }
}

// ---------------------------------------------------------------------------------------------
// Several scanners

TEST_F(WizardDownloadPagesTest, ChosenScannersAreUpdatedInTurnAfterOneNext) {
  struct Row {
    const char* what;
    int fleet;
    std::vector<int> chosen;
    std::vector<std::string> summary;
    // The numbers on the scanner line count the chosen scanners and not the fleet: with entries 1
    // and 2 chosen out of three, "scanner-2" is shown as "Scanner 1/2".
    std::vector<std::string> scannerLines;
    std::vector<std::string> result;
  };
  // Taking the second row through the run: Choose({1, 2}) marks scanner-2 and scanner-3, two jobs
  // run, the builds end as 12000, 12500 and 12500, and scannerOrdinal stops at 2. The last row
  // chooses four scanners with a gap in the fleet, so the lists must also skip scanner-2.
  const Row rows[] = {
      {"three of three",
       3,
       {0, 1, 2},
       {"Selected Scanners:", "    USB - scanner-1 (12000)", "    USB - scanner-2 (12000)",
        "    USB - scanner-3 (12000)"},
       {"Scanner 1/3:  USB - scanner-1", "Scanner 2/3:  USB - scanner-2",
        "Scanner 3/3:  USB - scanner-3"},
       {"The following scanners have been updated:", "    USB - scanner-1", "    USB - scanner-2",
        "    USB - scanner-3"}},
      {"positions 2 and 3",
       3,
       {1, 2},
       {"Selected Scanners:", "    USB - scanner-2 (12000)", "    USB - scanner-3 (12000)"},
       {"Scanner 1/2:  USB - scanner-2", "Scanner 2/2:  USB - scanner-3"},
       {"The following scanners have been updated:", "    USB - scanner-2", "    USB - scanner-3"}},
      {"four of five, the fourth line below the template's three",
       5,
       {0, 2, 3, 4},
       {"Selected Scanners:", "    USB - scanner-1 (12000)", "    USB - scanner-3 (12000)",
        "    USB - scanner-4 (12000)", "    USB - scanner-5 (12000)"},
       {"Scanner 1/4:  USB - scanner-1", "Scanner 2/4:  USB - scanner-3",
        "Scanner 3/4:  USB - scanner-4", "Scanner 4/4:  USB - scanner-5"},
       {"The following scanners have been updated:", "    USB - scanner-1", "    USB - scanner-3",
        "    USB - scanner-4", "    USB - scanner-5"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    UseScanners(row.fleet);
    UsePackage();
    DownloadEngine& e = engine();
    Choose(row.chosen);
    std::vector<std::string> summary;
    std::vector<std::string> scannerLines;
    std::vector<std::string> result;
    const int outcome = RunWizard(0, [&](WizardSheet& sheet) {
      // Connected before the ready page opens, since the scanner line already changes when the
      // first job starts.
      auto seen = WatchScannerLine(sheet);
      StartAtReadyPage(sheet);
      summary = ShownLines(sheet, kReadyPage);
      Grab(sheet, QStringLiteral("page4_ready_%1_scanners").arg(row.chosen.size()));
      ASSERT_TRUE(Click(sheet, kNext));  // the only click until the result page
      ASSERT_TRUE(WaitForResult(sheet));
      scannerLines = *seen;
      result = ShownLines(sheet, kResultPage);
      Grab(sheet, QStringLiteral("page6_result_%1_scanners").arg(row.chosen.size()));
      EXPECT_TRUE(Click(sheet, kFinish));
    });
    EXPECT_EQ(outcome, WizardSheet::kFinished);
    EXPECT_EQ(summary, row.summary);
    EXPECT_EQ(scannerLines, row.scannerLines);
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(Jobs(), row.chosen.size());
    // Looks at the whole fleet and not just the chosen scanners, so an update that went to the
    // wrong scanner shows up as a 12500 where 12000 is expected.
    for (int i = 0; i < row.fleet; ++i) {
      const bool chosen = std::find(row.chosen.begin(), row.chosen.end(), i) != row.chosen.end();
      EXPECT_EQ(Build("scanner-" + std::to_string(i + 1)), chosen ? 12500 : 12000) << i;
    }
    EXPECT_EQ(e.scannerOrdinal, static_cast<int32_t>(row.chosen.size()));
    EXPECT_EQ(e.anyScannerFailed, 0);
    ResetEngine();
  }
}

// ---------------------------------------------------------------------------------------------
// Flash image

TEST_F(WizardDownloadPagesTest, FlashImageResultTellsWhatWasRestoredAndWhatErased) {
  struct Row {
    int restoreMac;
    int restoreSerial;
    std::vector<std::string> lines;
  };
  // Each row restores exactly one of the two values, so swapped flags or swapped texts cannot
  // pass: one line must say restored and the other erased.
  const Row rows[] = {
      {1, 0, {"The scanner MAC address has been restored.", "The scanner serial number has been erased!"}},
      {0, 1, {"The scanner MAC address has been erased!", "The scanner serial number has been restored."}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.restoreMac ? "MAC address restored" : "serial number restored");
    UseScanners(1);
    UseFlashImage();
    Choose({0});
    // Taken before the run, since the original MAC address and serial number can no longer be read
    // from the scanner once they are erased.
    const json before = sim->ScannerInfo("scanner-1");
    DownloadEngine& e = engine();
    e.restoreMacAddress = row.restoreMac;
    e.restoreSerialNumber = row.restoreSerial;
    std::vector<std::string> lines;
    const int outcome = RunWizard(0, [&](WizardSheet& sheet) {
      StartAtReadyPage(sheet);  // goes on to the download without Next
      ASSERT_TRUE(WaitForResult(sheet));
      lines = ShownLines(sheet, kResultPage);
      if (row.restoreMac) Grab(sheet, QStringLiteral("page6_result_flash"));
      EXPECT_TRUE(Click(sheet, kFinish));
    });
    EXPECT_EQ(outcome, WizardSheet::kFinished);
    EXPECT_EQ(lines, row.lines);
    const json after = sim->ScannerInfo("scanner-1");
    // Compares two truths: the value is unchanged exactly when it was to be restored. For the row
    // {1, 0} the MAC address must equal the old one and the serial number must differ from it.
    EXPECT_EQ(after["mac"] == before["mac"], row.restoreMac == 1) << after["mac"];
    EXPECT_EQ(after["serialNumber"] == before["serialNumber"], row.restoreSerial == 1)
        << after["serialNumber"];
    ResetEngine();
  }
}

// ---------------------------------------------------------------------------------------------
// Cancelling and the message area

TEST_F(WizardDownloadPagesTest, CancelAsksFirstAndEndsOnlyAfterTheJobWithExit) {
  // No fleet is set up here, so the run uses the fixture's default one, whose first entry is
  // "scanner-1" at build 12000.
  EnableFwParts();  // the window menu then has "&Advanced Mode"
  UsePackage();
  Choose({0});
  lib->Hold("scanOpenScanner");  // the job waits where cancelling would harm the scanner
  // Two answers for three clicks on Cancel: the third click comes when a cancel is already pending
  // and must not ask again, which the unchanged box count shows.
  prompts.QueueAnswers({PromptAnswer::No, PromptAnswer::Yes});
  QAction* advanced = nullptr;
  const int outcome = RunWizard(0, [&](WizardSheet& sheet) {
    advanced = FindWindowCommand(sheet.WindowMenu(), WindowCommand::kAdvancedMode);
    ASSERT_NE(advanced, nullptr);
    StartAtReadyPage(sheet);
    ASSERT_TRUE(Click(sheet, kNext));
    ASSERT_TRUE(WaitForPage(sheet, kDownloadPage));
    ASSERT_TRUE(WaitHeld());
    EXPECT_FALSE(Offered(sheet, kBack) || Offered(sheet, kNext) || Offered(sheet, kFinish));
    EXPECT_TRUE(Offered(sheet, kCancel));
    EXPECT_FALSE(advanced->isEnabled()) << "no hand-over while the job runs";
    Grab(sheet, QStringLiteral("page5_open"));

    // No: nothing changes.
    EXPECT_TRUE(Click(sheet, kCancel));
    // The counts here are absolute, as this test makes a single run and no box comes before the
    // first question.
    EXPECT_EQ(prompts.BoxCount(), 1u);
    EXPECT_EQ(Info(sheet), "Please wait...");
    // A zero wait only looks at whether the event is set. After a No the job must not find a
    // cancel request once it is released.
    EXPECT_FALSE(engine().cancelEvent.Wait(0)) << "no cancel requested";
    EXPECT_TRUE(sheet.isVisible());

    // Yes: the job is asked to stop; the wizard stays until it has.
    EXPECT_TRUE(Click(sheet, kCancel));
    EXPECT_EQ(prompts.BoxCount(), 2u);
    EXPECT_EQ(Info(sheet), "Cancelling, please wait...");
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(Click(sheet, kCancel)) << "asked again without a question";
    EXPECT_EQ(prompts.BoxCount(), 2u);
    EXPECT_TRUE(sheet.isVisible());

    // Until this point the job has not been able to see the cancel, which is why the wizard had to
    // stay open after Yes. Now it returns from the library call, notices the request and ends.
    lib->Release();
    ASSERT_TRUE(WaitForWorkers());
    EXPECT_EQ(sheet.ActiveIndex(), kDownloadPage);
    EXPECT_EQ(Info(sheet), "Download has been cancelled. Click Exit to quit.");
    EXPECT_FALSE(sheet.Button(kCancel)->isEnabled());
    EXPECT_FALSE(Offered(sheet, kBack) || Offered(sheet, kNext));
    ASSERT_TRUE(Offered(sheet, kFinish));
    EXPECT_EQ(qobject_cast<QPushButton*>(sheet.Button(kFinish))->text(), "Exit");
    EXPECT_TRUE(advanced->isEnabled());
    EXPECT_EQ(Jobs(), 1u) << "no further job after a cancel";
    sheet.reject();  // Esc: Cancel is greyed, the wizard stays
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(Click(sheet, kFinish));
  });
  EXPECT_EQ(outcome, WizardSheet::kCancelled) << "Exit after a cancel ends with 1";
  for (const PromptRecord& box : prompts.Boxes()) {
    EXPECT_EQ(box.caption, "WARNING!");
    EXPECT_EQ(box.icon, PromptIcon::Question);
    EXPECT_EQ(box.buttons, PromptButtons::YesNoDefaultNo);
    EXPECT_NE(box.text.find("no longer\r\nbe able"), std::string::npos) << "the long warning";
  }
  // The job was stopped while opening the scanner, before any firmware was installed, so the old
  // build is still there.
  EXPECT_EQ(Build("scanner-1"), 12000);
}

// The cancel question waits for the user while the job's end message is handled: the run may
// have moved on when Yes comes. Yes stops the scanner's update it was asked about, also in its
// repeat pass, and nothing else: not a run that has ended, not the next scanner's job.
TEST_F(WizardDownloadPagesTest, ALateYesActsOnlyOnTheUpdateItWasAskedAbout) {
  // Says how far the run gets while the cancel question is still open. The responder below brings
  // the run to that point before it answers.
  enum class YesWhen { RunEnded, NextJobRuns };
  struct Row {
    const char* what;
    int scanners;
    bool repeatPass;  // the check after the first job fails: the same job once more
    YesWhen yesWhen;
    bool cancels;
  };
  // In the first two rows the update that was asked about is over when Yes comes, so the run
  // finishes normally with one and two jobs. In the third row the repeat pass still belongs to the
  // same scanner, so Yes cancels it; the scanner nevertheless has build 12500 from the first job.
  const Row rows[] = {
      {"the only scanner is updated: the run has ended", 1, false, YesWhen::RunEnded, false},
      {"the next scanner's job runs", 2, false, YesWhen::NextJobRuns, false},
      {"the same scanner's repeat pass runs", 1, true, YesWhen::NextJobRuns, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    UseScanners(row.scanners);
    UsePackage();
    Choose(row.scanners == 1 ? std::vector<int>{0} : std::vector<int>{0, 1});
    if (row.repeatPass) lib->Fail("scanReadBuffer", -1, 2, 1, kModelBuffer);
    const size_t boxes = prompts.BoxCount();
    lib->Hold("scanReserveLib");  // the first job, while the user clicks Cancel
    const int outcome = RunWizard(0, [&](WizardSheet& sheet) {
      // Runs inside the click on Cancel, in place of the user who is thinking about the question.
      // Releasing the first job here lets the run move on under the open question, and only then
      // is Yes returned.
      prompts.SetResponder([&](const PromptRecord&) {
        lib->Release();
        if (row.yesWhen == YesWhen::RunEnded) {
          EXPECT_TRUE(WaitForResult(sheet));
        } else {
          // The first job's reservation has passed the hold (the job then waits for this thread
          // to take its first message); hold the next job's.
          const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
          // Sleeps without processing events on purpose. The first job cannot get past its first
          // message meanwhile, so the next reservation cannot slip by before the new hold is set.
          // The count must reach 1 first, or the new hold could catch the first job again. The
          // time limit keeps a stuck job from hanging the test.
          while (lib->Count("scanReserveLib") < 1 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
          lib->Hold("scanReserveLib");
          EXPECT_TRUE(WaitHeld());
          // A held call is not counted until it is let through, so the count is still 1 although
          // the second job has already reached its reservation.
          EXPECT_EQ(Jobs(), 1u);
        }
        return PromptAnswer::Yes;
      });
      StartAtReadyPage(sheet);
      ASSERT_TRUE(Click(sheet, kNext));
      ASSERT_TRUE(WaitForPage(sheet, kDownloadPage));
      ASSERT_TRUE(WaitHeld());
      EXPECT_TRUE(Click(sheet, kCancel));
      EXPECT_EQ(prompts.BoxCount(), boxes + 1);
      ASSERT_TRUE(sheet.isVisible()) << "the wizard was closed";
      if (row.cancels) {
        EXPECT_EQ(Info(sheet), "Cancelling, please wait...");
      } else {
        // The info line may hold another text or none at this point, depending on the row, so the
        // check only rules out the cancelling one.
        EXPECT_NE(Info(sheet).toStdString(), "Cancelling, please wait...");
        EXPECT_FALSE(engine().cancelEvent.Wait(0)) << "a cancel was requested";
      }
      // Lets the second job go on. In the row where the run has already ended nothing is held any
      // more.
      lib->Release();
      if (row.cancels) {
        ASSERT_TRUE(WaitForJobEnd(sheet));
        EXPECT_EQ(Info(sheet), "Download has been cancelled. Click Exit to quit.");
      } else {
        ASSERT_TRUE(WaitForResult(sheet));
      }
      EXPECT_TRUE(Click(sheet, kFinish));
    });
    // The responder refers to this run's sheet and row, so it must be gone before the next row
    // starts.
    prompts.ClearCallbacks();
    EXPECT_EQ(outcome, row.cancels ? WizardSheet::kCancelled : WizardSheet::kFinished);
    // The condition groups as (two scanners or a repeat pass): either one makes a second job,
    // otherwise there is one.
    EXPECT_EQ(Jobs(), row.scanners == 2 || row.repeatPass ? 2u : 1u);
    for (int i = 1; i <= row.scanners; ++i) {
      EXPECT_EQ(Build("scanner-" + std::to_string(i)), 12500) << i;
    }
    const std::vector<PromptRecord> shown = prompts.Boxes();
    ASSERT_EQ(shown.size(), boxes + 1) << "the cancel question only";
    // Both the short question and the long warning end with this sentence, so the check does not
    // depend on which of them is asked at that moment.
    EXPECT_TRUE(shown.back().text.ends_with("Are you sure you want to cancel?"));
    ResetEngine();
  }
}

// A Yes that comes once the firmware is installed, while the scanner restarts: the run stops,
// and the info line says what happened to this scanner rather than a cancelled download.
TEST_F(WizardDownloadPagesTest, ACancelDuringTheRestartSaysTheFirmwareIsIn) {
  struct Row {
    const char* what;
    bool returns;  // the scanner comes back from its restart
    JobEnding ending;
    const char* info;
  };
  // In the first row the scanner never comes back, so the job gives up waiting and ends as
  // cancelled after the change. In the second the scanner is back before the job looks at the
  // cancel, so the job itself ends as completed. The wizard's outcome is kCancelled both times,
  // because the user asked to stop the run.
  const Row rows[] = {
      {"the restart is not awaited", false, JobEnding::kCancelledAfterChange,
       "The firmware has been installed; the scanner is still restarting. Click Exit to quit."},
      {"the restart ends before the cancel is seen", true, JobEnding::kCompleted,
       "Download completed before it could be cancelled. Click Exit to quit."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    json scanner = {{"reinitialises", false}};
    if (!row.returns) scanner["neverReturns"] = true;
    UseScanners(1, {{1, scanner}});
    UsePackage();
    Choose({0});
    lib->Hold("scanRescanScsiBus");  // the first look for the restarting scanner
    prompts.QueueAnswers({PromptAnswer::Yes});
    const int outcome = RunWizard(0, [&](WizardSheet& sheet) {
      StartAtReadyPage(sheet);
      ASSERT_TRUE(Click(sheet, kNext));
      ASSERT_TRUE(WaitForPage(sheet, kDownloadPage));
      ASSERT_TRUE(WaitHeld());
      EXPECT_TRUE(Click(sheet, kCancel));
      EXPECT_EQ(Info(sheet), "Cancelling, please wait...");
      lib->Release();
      ASSERT_TRUE(WaitForJobEnd(sheet));
      EXPECT_EQ(Info(sheet).toStdString(), row.info);
      // Compared by name so that a mismatch prints readable endings.
      EXPECT_EQ(JobEndingName(engine().jobOutcome.ending), std::string(JobEndingName(row.ending)));
      // The firmware is installed by now, so the message area must not claim that the download was
      // cancelled either.
      EXPECT_EQ(Text(sheet, kDownloadPage, DownloadPage::kMessageArea).contains("Download cancelled!"),
                false);
      EXPECT_TRUE(Click(sheet, kFinish));
    });
    EXPECT_EQ(outcome, WizardSheet::kCancelled) << "the user cancelled the run";
    EXPECT_EQ(Build("scanner-1"), 12500) << "the firmware is in";
    ResetEngine();
  }
}

TEST_F(WizardDownloadPagesTest, TransferShowsTheStepAndTheOverallPercent) {
  UsePackage();
  Choose({0});
  const int outcome = RunWizard(0, [&](WizardSheet& sheet) {
    // Once the first part is announced, the job waits at its second chunk.
    QObject::connect(PageControl<QPlainTextEdit>(sheet, kDownloadPage, DownloadPage::kMessageArea),
                     &QPlainTextEdit::textChanged, [&] {
                       // The hold is set from the signal because this is the moment between the
                       // announcement of the part and its first chunk. Waiting at the second chunk
                       // leaves exactly one chunk sent, which is enough to move both bars off 0
                       // without bringing either to 100.
                       if (engine().messageText.ends_with("main.qel")) {
                         lib->Hold("scanWriteBuffer", 2);
                       }
                     });
    StartAtReadyPage(sheet);
    ASSERT_TRUE(Click(sheet, kNext));
    ASSERT_TRUE(WaitHeld());
    QApplication::processEvents();  // the posted progress of the first chunk
    const int step =
        PageControl<QProgressBar>(sheet, kDownloadPage, DownloadPage::kStepBar)->value();
    const int overall =
        PageControl<QProgressBar>(sheet, kDownloadPage, DownloadPage::kOverallBar)->value();
    EXPECT_GT(step, 0);
    EXPECT_LT(step, 100);
    EXPECT_GT(overall, 0);
    EXPECT_LT(overall, 100);
    EXPECT_TRUE(MessageArea(sheet).endsWith("main.qel")) << MessageArea(sheet).toStdString();
    Grab(sheet, QStringLiteral("page5_download"));
    lib->Release();
    ASSERT_TRUE(WaitForResult(sheet));
    EXPECT_TRUE(Click(sheet, kFinish));
  });
  EXPECT_EQ(outcome, WizardSheet::kFinished);
}

TEST_F(WizardDownloadPagesTest, StickyMessagesStandBelowEachOtherUntilAPlainOneReplacesThem) {
  UsePackage();
  Choose({0});
  lib->Hold("scanOpenScanner");
  const int outcome = RunWizard(0, [&](WizardSheet& sheet) {
    StartAtReadyPage(sheet);
    ASSERT_TRUE(Click(sheet, kNext));
    ASSERT_TRUE(WaitHeld());
    EXPECT_EQ(MessageArea(sheet), "Open device ...") << "the job's own first message";
    // Messages the job would send meanwhile; it waits in the library and writes nothing.
    MessageTarget& page = sheet.Page(kDownloadPage)->Window();
    struct Step {
      const char* text;
      WParam sticky;
      const char* shown;
    };
    // The flag describes the message that carries it: a sticky one stays and lets the next stand
    // below it, a plain one is replaced by the next. So "zero" joins the job's sticky text,
    // "first" replaces both because "zero" was plain, "second" joins the sticky "first", and
    // "third" clears them all. The \r\n of a message reads back as a single \n.
    const Step steps[] = {
        {"zero", 0, "Open device ...\nzero"},  // below the job's sticky message
        {"first", 1, "first"},
        {"second\r\nline", 0, "first\nsecond\nline"},
        {"third", 0, "third"},
    };
    for (const Step& step : steps) {
      // The page takes the text from the engine and not from the message's parameters, so it has
      // to be set before each Send.
      engine().messageText = step.text;
      EXPECT_EQ(page.Send(UM_SHOW_MESSAGE, step.sticky, 0), 1);
      EXPECT_EQ(MessageArea(sheet), step.shown) << step.text;
    }
    lib->Release();
    ASSERT_TRUE(WaitForResult(sheet));
    EXPECT_TRUE(Click(sheet, kFinish));
  });
  EXPECT_EQ(outcome, WizardSheet::kFinished);
}

TEST_F(WizardDownloadPagesTest, EveryHandlerAnswersOne) {
  UsePackage();
  Choose({0});
  lib->Hold("scanOpenScanner");
  RunWizard(0, [&](WizardSheet& sheet) {
    StartAtReadyPage(sheet);
    ASSERT_TRUE(Click(sheet, kNext));
    ASSERT_TRUE(WaitHeld());
    MessageTarget& page = sheet.Page(kDownloadPage)->Window();
    EXPECT_EQ(page.Send(UM_ENABLE_CANCEL, 1, 0), 1);
    // Mind which message drives which bar: UM_PROGRESS sets the step bar and UM_PROGRESS_STEP the
    // overall bar. The two values differ, so a mix-up would fail the checks below.
    EXPECT_EQ(page.Send(UM_PROGRESS, 40, 0), 1);
    EXPECT_EQ(page.Send(UM_PROGRESS_STEP, 30, 0), 1);
    EXPECT_EQ(PageControl<QProgressBar>(sheet, kDownloadPage, DownloadPage::kStepBar)->value(), 40);
    EXPECT_EQ(PageControl<QProgressBar>(sheet, kDownloadPage, DownloadPage::kOverallBar)->value(),
              30);
    lib->Release();
    ASSERT_TRUE(WaitForResult(sheet));
    // The own messages of the ready and result pages.
    EXPECT_EQ(sheet.Page(kResultPage)->Window().Send(UM_SHOW_MESSAGE, 0, 0), 1);
    EXPECT_EQ(sheet.Page(kReadyPage)->Window().Send(UM_DOWNLOAD_DONE, 0, 0), 1);
    EXPECT_EQ(sheet.ActiveIndex(), kResultPage);
    EXPECT_TRUE(Click(sheet, kFinish));
  });
}

// ---------------------------------------------------------------------------------------------
// Failed downloads

TEST_F(WizardDownloadPagesTest, FailedDownloadOfTheOnlyScannerOffersBackAndAHarmlessCancel) {
  struct Row {
    const char* what;
    int button;
    int outcome;
  };
  // Both rows end as kCancelled: the first through the button, the second because the script stops
  // on the scanner page and never clicks Finish.
  const Row rows[] = {
      {"cancel quits without a question", kCancel, WizardSheet::kCancelled},
      {"back to the scanner page", kBack, WizardSheet::kCancelled},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A scanner reserved elsewhere makes the job fail with an error of its own. That is a failure
    // and not an incomplete update, so no repeat pass follows and scanReserveUnit is called once.
    UseScanners(1, {{1, {{"reservedElsewhere", true}}}});
    UsePackage();
    Choose({0});
    const size_t boxes = prompts.BoxCount();
    int pageAfter = -1;
    const int outcome = RunWizard(0, [&](WizardSheet& sheet) {
      StartAtReadyPage(sheet);
      ASSERT_TRUE(Click(sheet, kNext));
      ASSERT_TRUE(WaitForPage(sheet, kDownloadPage));
      ASSERT_TRUE(WaitForJobEnd(sheet));
      EXPECT_EQ(sheet.ActiveIndex(), kDownloadPage) << "the run stops at this scanner";
      EXPECT_TRUE(Offered(sheet, kBack));
      EXPECT_FALSE(Offered(sheet, kNext) || Offered(sheet, kFinish));
      EXPECT_TRUE(Offered(sheet, kCancel));
      if (row.button == kCancel) Grab(sheet, QStringLiteral("page5_failed"));
      EXPECT_TRUE(Click(sheet, row.button));
      pageAfter = sheet.ActiveIndex();
    });
    EXPECT_EQ(outcome, row.outcome);
    if (row.button == kBack) {
      EXPECT_EQ(pageAfter, 2) << "the scanner page";
    }
    EXPECT_EQ(lib->Count("scanReserveUnit"), 1u) << "one job";
    // The job's own error box, and no cancel question.
    const std::vector<PromptRecord> shown = prompts.Boxes();
    ASSERT_EQ(shown.size(), boxes + 1);
    EXPECT_EQ(shown.back().icon, PromptIcon::Error);
    EXPECT_NE(shown.back().text.find("reserved by another scanner application"), std::string::npos);
    // A failure of the only scanner is told on the download page and does not set this flag. It is
    // set when one of several chosen scanners fails and the run goes on, as in the next test.
    EXPECT_EQ(engine().anyScannerFailed, 0);
    ResetEngine();
  }
}

TEST_F(WizardDownloadPagesTest, FailedScannerAmongSeveralIsReportedAndTheRunGoesOn) {
  // The failing scanner is the middle one, so the test shows both that an earlier success is kept
  // and that the scanner after the failure is still updated.
  UseScanners(3, {{2, {{"reservedElsewhere", true}}}});
  UsePackage();
  Choose({0, 1, 2});
  const size_t boxes = prompts.BoxCount();
  std::vector<std::string> scannerLines;
  std::vector<std::string> result;
  QString headline;
  const int outcome = RunWizard(0, [&](WizardSheet& sheet) {
    auto seen = WatchScannerLine(sheet);
    StartAtReadyPage(sheet);
    ASSERT_TRUE(Click(sheet, kNext));
    ASSERT_TRUE(WaitForResult(sheet));
    // Without this step the headline could still be the one for success and the error box might
    // not have been recorded yet, since the page changes both when it handles that message.
    QApplication::processEvents();  // the result page's own message
    scannerLines = *seen;
    result = ShownLines(sheet, kResultPage);
    headline = Text(sheet, kResultPage, ResultPage::kHeadline);
    EXPECT_TRUE(Offered(sheet, kBack) && Offered(sheet, kFinish));
    Grab(sheet, QStringLiteral("page6_failed"));
    EXPECT_TRUE(Click(sheet, kFinish));
  });
  EXPECT_EQ(outcome, WizardSheet::kFinished);
  EXPECT_EQ(scannerLines, (std::vector<std::string>{"Scanner 1/3:  USB - scanner-1",
                                                    "Scanner 2/3:  USB - scanner-2",
                                                    "Scanner 3/3:  USB - scanner-3"}));
  EXPECT_EQ(result, (std::vector<std::string>{"Scanner update result:",
                                              "    UPDATED\tUSB - scanner-1",
                                              "    FAILED\tUSB - scanner-2",
                                              "    UPDATED\tUSB - scanner-3"}));
  EXPECT_EQ(headline, "One or more scanners failed to download!");
  DownloadEngine& e = engine();
  EXPECT_EQ(e.anyScannerFailed, 1);
  EXPECT_EQ(e.scanners[0].failed, 0);
  EXPECT_EQ(e.scanners[1].failed, 1);
  EXPECT_EQ(e.scanners[2].failed, 0);
  EXPECT_EQ(Build("scanner-1"), 12500);
  EXPECT_EQ(Build("scanner-2"), 12000);
  EXPECT_EQ(Build("scanner-3"), 12500);
  // Only the result page's error box: the job shows none with several chosen scanners.
  const std::vector<PromptRecord> shown = prompts.Boxes();
  ASSERT_EQ(shown.size(), boxes + 1);
  EXPECT_EQ(shown.back().caption, "ERROR!");
  EXPECT_EQ(shown.back().text, "One or more scanners failed to download!");
  EXPECT_EQ(shown.back().icon, PromptIcon::Error);
}

// ---------------------------------------------------------------------------------------------
// Another run from the result page

TEST_F(WizardDownloadPagesTest, BackFromTheResultPageSearchesAnewForASecondRun) {
  UseScanners(2);
  UsePackage();
  engine();
  std::vector<std::string> summaries;
  const int outcome = RunWizard(0, [&](WizardSheet& sheet) {
    // Found once and used in both runs, as going back returns to the same page and the same list.
    // Unlike the other tests this one does not call Choose; the wizard's own pages search and
    // select.
    auto* list = PageControl<QListWidget>(sheet, 2, ScannerSelectionPage::kScannerList);
    ASSERT_NE(list, nullptr);
    const auto chooseAndRun = [&](int row) {
      ASSERT_TRUE(WaitForPage(sheet, 2));
      ASSERT_TRUE(WaitForWorkers());
      ASSERT_GT(list->count(), row);
      // ClearAndSelect leaves exactly one row selected. Otherwise the second run could also take
      // the scanner of the first, and the ready page would show the list for several scanners
      // instead of the single "Selected Scanner:" line.
      list->setCurrentItem(list->item(row), QItemSelectionModel::ClearAndSelect);
      ASSERT_TRUE(Click(sheet, kNext));
      ASSERT_TRUE(WaitForPage(sheet, kReadyPage));
      summaries.push_back(Text(sheet, kReadyPage, ReadyPage::kLines[0]).toStdString());
      ASSERT_TRUE(Click(sheet, kNext));
      ASSERT_TRUE(WaitForResult(sheet));
    };
    ASSERT_TRUE(Click(sheet, kNext));  // the welcome page
    ASSERT_TRUE(WaitForPage(sheet, 1));
    ASSERT_TRUE(Click(sheet, kNext));  // the connect page
    chooseAndRun(0);
    EXPECT_FALSE(sheet.Button(kCancel)->isEnabled());
    // Noted before going back, so that any further opening of the library proves that the page
    // searched again and did not reuse the old table.
    const size_t searches = lib->Count("scanOpenLib");

    ASSERT_TRUE(Click(sheet, kBack));
    EXPECT_TRUE(sheet.Button(kCancel)->isEnabled()) << "Cancel works again";
    EXPECT_EQ(sheet.ActiveIndex(), 2);
    // The new search has to end before the list is read, because the mark of an updated scanner
    // comes from the versions found by that search.
    ASSERT_TRUE(WaitForWorkers());
    EXPECT_GT(lib->Count("scanOpenLib"), searches) << "a new search";
    EXPECT_TRUE(list->item(0)->text().endsWith("  **")) << "updated in the first run";
    chooseAndRun(1);
    EXPECT_TRUE(Click(sheet, kFinish));
  });
  EXPECT_EQ(outcome, WizardSheet::kFinished);
  EXPECT_EQ(summaries, (std::vector<std::string>{"Selected Scanner:\tUSB - scanner-1",
                                                 "Selected Scanner:\tUSB - scanner-2"}));
  EXPECT_EQ(Build("scanner-1"), 12500);
  EXPECT_EQ(Build("scanner-2"), 12500);
}

// ---------------------------------------------------------------------------------------------
// The texts

// The unnumbered labels of a page (its fixed texts), top to bottom.
std::vector<std::string> FixedTexts(WizardSheet& sheet, int page) {
  // Labels that a page fills in at run time have an object name, so an empty name picks out the
  // fixed texts. The order is the one in which Qt lists the page's children, and empty labels are
  // left out.
  std::vector<std::string> texts;
  for (const QLabel* label : sheet.Page(page)->findChildren<QLabel*>()) {
    if (label->objectName().isEmpty() && !label->text().isEmpty()) {
      texts.push_back(label->text().toStdString());
    }
  }
  return texts;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  // Puts a bar between lines, so that {"a", "b"} becomes "a|b" and an empty list an empty string.
  // The bar depends on the text so far, so an empty first line would leave no trace.
  for (const std::string& line : lines) text += (text.empty() ? "" : "|") + line;
  return text;
}

TEST_F(WizardDownloadPagesTest, TextsOfTheReadyDownloadAndResultPages) {
  // Collects every text under a key during four separate runs; a single comparison at the end
  // checks them all. The states exclude each other, such as one scanner or several and success or
  // failure, so one run could not show them all.
  std::map<std::string, std::string> shown;
  // Adds two entries for each box, its text under the key and its caption under the key with "
  // caption" added.
  const auto box = [&](const std::string& key, const PromptRecord& record) {
    shown[key] = record.text;
    shown[key + " caption"] = record.caption;
  };

  // One scanner, the job held where cancelling is not harmless.
  UseScanners(1);
  UsePackage();
  Choose({0});
  lib->Hold("scanOpenScanner");
  prompts.QueueAnswers({PromptAnswer::No, PromptAnswer::Yes});
  RunWizard(0, [&](WizardSheet& sheet) {
    StartAtReadyPage(sheet);
    shown["page 4 header"] = sheet.Page(kReadyPage)->HeaderTitle().toStdString();
    shown["page 4 one"] = Joined(ShownLines(sheet, kReadyPage));
    shown["page 4 fixed"] = Joined(FixedTexts(sheet, kReadyPage));
    ASSERT_TRUE(Click(sheet, kNext));
    ASSERT_TRUE(WaitHeld());
    shown["page 5 header"] = sheet.Page(kDownloadPage)->HeaderTitle().toStdString();
    shown["page 5 scanner one"] =
        Text(sheet, kDownloadPage, DownloadPage::kScannerLine).toStdString();
    shown["page 5 info"] = Info(sheet).toStdString();
    Click(sheet, kCancel);
    // Tells the page that cancelling does no harm now, as the job would do itself. The first click
    // was answered with No and got the long warning; the next one gets the short question and is
    // answered with Yes. The boxes are read below in that order.
    sheet.Page(kDownloadPage)->Window().Send(UM_ENABLE_CANCEL, 1, 0);
    Click(sheet, kCancel);
    shown["page 5 cancelling"] = Info(sheet).toStdString();
    lib->Release();
    ASSERT_TRUE(WaitForJobEnd(sheet));
    shown["page 5 cancelled"] = Info(sheet).toStdString();
    // Read as a property, which works without knowing the button's class.
    shown["page 5 exit"] = sheet.Button(kFinish)->property("text").toString().toStdString();
    Click(sheet, kFinish);
  });
  std::vector<PromptRecord> boxes = prompts.Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  box("long question", boxes[0]);
  box("short question", boxes[1]);
  ResetEngine();

  // Two scanners, both updated.
  UseScanners(2);
  UsePackage();
  Choose({0, 1});
  RunWizard(0, [&](WizardSheet& sheet) {
    auto lines = WatchScannerLine(sheet);
    StartAtReadyPage(sheet);
    shown["page 4 several"] = Joined(ShownLines(sheet, kReadyPage));
    ASSERT_TRUE(Click(sheet, kNext));
    ASSERT_TRUE(WaitForResult(sheet));
    // The first entry is the line of the first scanner; the line for the second has replaced it on
    // the page by now.
    shown["page 5 scanner several"] = lines->front();
    shown["page 6 headline"] = Text(sheet, kResultPage, ResultPage::kHeadline).toStdString();
    shown["page 6 several"] = Joined(ShownLines(sheet, kResultPage));
    shown["page 6 fixed"] = Joined(FixedTexts(sheet, kResultPage));
    Click(sheet, kFinish);
  });
  ResetEngine();

  // One scanner that fails.
  UseScanners(1, {{1, {{"reservedElsewhere", true}}}});
  UsePackage();
  Choose({0});
  RunWizard(0, [&](WizardSheet& sheet) {
    StartAtReadyPage(sheet);
    ASSERT_TRUE(Click(sheet, kNext));
    ASSERT_TRUE(WaitForPage(sheet, kDownloadPage));
    ASSERT_TRUE(WaitForJobEnd(sheet));
    shown["page 5 failed"] = Info(sheet).toStdString();
  });
  ResetEngine();

  // Two scanners, the second fails.
  UseScanners(2, {{2, {{"reservedElsewhere", true}}}});
  UsePackage();
  Choose({0, 1});
  // The run before this one has shown an error box of its own, so the single new box is found by
  // the difference.
  const size_t before = prompts.BoxCount();
  RunWizard(0, [&](WizardSheet& sheet) {
    StartAtReadyPage(sheet);
    ASSERT_TRUE(Click(sheet, kNext));
    ASSERT_TRUE(WaitForResult(sheet));
    QApplication::processEvents();
    shown["page 6 failed headline"] = Text(sheet, kResultPage, ResultPage::kHeadline).toStdString();
    shown["page 6 failed several"] = Joined(ShownLines(sheet, kResultPage));
    Click(sheet, kFinish);
  });
  boxes = prompts.Boxes();
  ASSERT_EQ(boxes.size(), before + 1);
  box("failure box", boxes.back());

  const std::map<std::string, std::string> expected = {
      {"page 4 header", "The wizard is now ready to download firmware into the scanner"},
      {"page 4 one",
       "Selected Scanner:\tUSB - scanner-1|Current Firmware:\t12000|Wizard Firmware:\t12500-main-3.22"},
      {"page 4 fixed",
       "While download is in progress please do NOT :|   - power off the scanner or your PC|"
       "   - detach any cables from your scanner or PC|"
       "   - cancel/close this wizard before completion|To start the download process, click Next."},
      {"page 4 several", "Selected Scanners:|    USB - scanner-1 (12000)|    USB - scanner-2 (12000)"},
      {"page 5 header", "Downloading firmware to the scanner"},
      {"page 5 scanner one", "Scanner:  USB - scanner-1"},
      {"page 5 scanner several", "Scanner 1/2:  USB - scanner-1"},
      {"page 5 info", "Please wait..."},
      {"long question",
       "If you cancel the download process at this point, you will no longer\r\n"
       "be able to use your scanner for normal scanning operations.\r\n\r\n"
       "To restore the scanner to normal scanner operation later on,\r\n"
       "you must successfully complete a new firmware download.\r\n\r\n"
       "Are you sure you want to cancel?"},
      {"long question caption", "WARNING!"},
      {"short question", "Are you sure you want to cancel?"},
      {"short question caption", "WARNING!"},
      {"page 5 cancelling", "Cancelling, please wait..."},
      {"page 5 cancelled", "Download has been cancelled. Click Exit to quit."},
      {"page 5 exit", "Exit"},
      {"page 5 failed",
       "Download failed. Click Cancel to quit, or click Back for scanner selection."},
      {"page 6 headline", "Firmware download completed successfully."},
      {"page 6 several",
       "The following scanners have been updated:|    USB - scanner-1|    USB - scanner-2"},
      {"page 6 fixed", "To update another scanner, click Back.|To exit the wizard, click Finish."},
      {"page 6 failed headline", "One or more scanners failed to download!"},
      {"page 6 failed several",
       "Scanner update result:|    UPDATED\tUSB - scanner-1|    FAILED\tUSB - scanner-2"},
      {"failure box", "One or more scanners failed to download!"},
      {"failure box caption", "ERROR!"},
  };
  // Looking up a key that was not collected creates it with an empty text, so a missing entry
  // fails here under its name. After the loop every expected key exists, and the size check can
  // only fail for a collected text that nobody expects.
  for (const auto& [key, text] : expected) {
    EXPECT_EQ(shown[key], text) << key;
  }
  EXPECT_EQ(shown.size(), expected.size());
}

// A file transfer's rate and time left stand over the step bar while it runs, and go with it.
TEST_F(WizardDownloadPagesTest, StepBarShowsTheRateOfATransfer) {
  UsePackage();
  Choose({0});
  // The job stays in this call and so cannot report a transfer or progress of its own while the
  // test plays one.
  lib->Hold("scanOpenScanner");
  RunWizard(0, [&](WizardSheet& sheet) {
    StartAtReadyPage(sheet);
    ASSERT_TRUE(Click(sheet, kNext));
    ASSERT_TRUE(WaitHeld());
    MessageTarget& page = sheet.Page(kDownloadPage)->Window();
    QProgressBar* bar = PageControl<QProgressBar>(sheet, kDownloadPage, DownloadPage::kStepBar);
    {
      // The fake clock makes the figures exact: 41,000,000 bytes in 10,000 ms are 4.1 MB/s, and
      // the remaining 172,200,000 bytes take 42 seconds at that rate, hence "0:42 left". The 19 in
      // the message fits as well, being 41.0 out of 213.2 in whole percent.
      MeteredTransfer transfer(sheet.engine()->transferMeter, clock, 213'200'000);
      clock.AdvanceBy(10'000);
      transfer.Sent(41'000'000);
      page.Send(UM_PROGRESS, 19, 0);
      EXPECT_TRUE(bar->isTextVisible());
      EXPECT_EQ(bar->text().toStdString(), "19 % - 4.1 MB/s - 0:42 left");
    }
    // The transfer object has gone out of scope, which ends the transfer for the meter. The page
    // notices this at its next progress message, so one has to be sent before the text can be
    // gone.
    page.Send(UM_PROGRESS, 20, 0);
    EXPECT_FALSE(bar->isTextVisible());
    lib->Release();
    ASSERT_TRUE(WaitForResult(sheet));
    EXPECT_TRUE(Click(sheet, kFinish));
  });
}

}  // namespace
}  // namespace pellamar::test
