// The main dialog's download runs on the simulator in virtual time: an interactive download from
// the search back to Ready, the end of a job in each way, automatic runs with their exit codes
// and terminal texts, runs with part files on the command line, cancels and closing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <atomic>
#include <string>
#include <vector>

#include "download/download_thread.h"
#include "main_dialog_fixture.h"
#include "platform/auto_reset_event.h"
#include "ui/main_dialog.h"

namespace pellamar {
namespace {

using nlohmann::json;
using test::MainDialogTest;

constexpr const char* kSelectHint =
    "Select scanner and firmware package.\r\nThen press Download button to start.";

void Grab(QWidget& widget, const char* name) {
  QDir().mkpath(QStringLiteral("/tmp/pellamar-main"));
  EXPECT_TRUE(widget.grab().save(QStringLiteral("/tmp/pellamar-main/%1.png").arg(name))) << name;
}

int BarValue(MainDialog& dialog, const char* id) {
  return qobject_cast<QProgressBar*>(dialog.Control(id))->value();
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

using test::ClockBlock;

class DialogDownloadTest : public MainDialogTest {};

// Search, select, package, Download: Busy with the bars moving, the scanner updated, the package
// remembered, and after the new search the scanner is selected and Ready again.
TEST_F(DialogDownloadTest, AnInteractiveDownloadRunsFromTheSearchBackToReady) {
  UseFleet({SimFixture::Named("front-desk")});
  const std::string package = Package();
  MainDialog dialog(Services());
  dialog.show();
  TypePackage(dialog, package);
  ASSERT_TRUE(Settle(dialog));
  ASSERT_EQ(dialog.engine().dialogState, kStateReady);
  Grab(dialog, "main_ready");

  prompts.QueueAnswer(PromptAnswer::Yes);  // "Do you want to update ?"
  ClockBlock during(clock, clock.NowMilliseconds() + 14000);
  Button(dialog, MainDialog::kDownloadButton)->click();
  EXPECT_EQ(dialog.engine().dialogState, kStateBusy);
  EXPECT_EQ(Button(dialog, MainDialog::kDownloadButton)->text(), "Cancel");
  EXPECT_FALSE(Button(dialog, MainDialog::kExitButton)->isEnabled());
  EXPECT_FALSE(dialog.Control(MainDialog::kScannerSelector)->isEnabled());
  ASSERT_TRUE(test::ProcessEventsUntil([&] { return during.Reached(); }));
  QApplication::processEvents();
  EXPECT_GT(BarValue(dialog, MainDialog::kOverallBar), 0);
  Grab(dialog, "main_busy");
  during.Release();

  ASSERT_TRUE(Settle(dialog));
  EXPECT_EQ(sim->ScannerInfo("front-desk")["build"], 12500);
  EXPECT_EQ(dialog.engine().dialogState, kStateReady);
  EXPECT_EQ(SelectorItems(dialog).at(1), "USB - front-desk (Build-12500)");
  EXPECT_EQ(Combo(dialog, MainDialog::kScannerSelector)->currentIndex(), 1);
  EXPECT_TRUE(Button(dialog, MainDialog::kDownloadButton)->isDefault());
  EXPECT_EQ(Button(dialog, MainDialog::kDownloadButton)->text(), "Download");
  EXPECT_TRUE(EndsWith(dialog.messageLog(), std::string("Download completed successfully.\r\n"
                                                        "Searching for scanners ...\r\n") +
                                                kSelectHint))
      << dialog.messageLog();
  EXPECT_EQ((*dialog.recentPackages)[0], package);
  EXPECT_EQ(dialog.engine().packagePath, package);
  EXPECT_EQ(BarValue(dialog, MainDialog::kStepBar), 0);
  dialog.hide();
}

// How the end of a job without a new search leaves the dialog, by the job's outcome: a job that
// ended otherwise than cancelled selects its scanner again (Ready); a cancelled one leaves no
// scanner in the table and none in the list, Idle, and says how to get them back: a hint to
// select a scanner would name a list that is empty. The job is cleared.
TEST_F(DialogDownloadTest, TheEndOfAJobReselectsItsScannerOrLeavesTheListIdle) {
  struct Row {
    JobEnding ending;
    int32_t state;
    int selection;
    const char* hint;
  };
  const Row rows[] = {
      {JobEnding::kNothingToDo, kStateReady, 2, kSelectHint},
      {JobEnding::kDeclined, kStateReady, 2, kSelectHint},
      {JobEnding::kFailed, kStateReady, 2, kSelectHint},
      {JobEnding::kCancelled, kStateIdle, -1, "Press Search button to search for scanners."},
  };
  UseFleet({SimFixture::Named("one"), SimFixture::Named("two")});
  const std::string package = Package();
  for (const Row& row : rows) {
    SCOPED_TRACE(JobEndingName(row.ending));
    MainDialog dialog(Services());
    dialog.show();
    TypePackage(dialog, package);
    ASSERT_TRUE(Settle(dialog));
    PickScanner(dialog, 2);
    ASSERT_EQ(dialog.engine().dialogState, kStateReady);
    // The job as a service command would have set it up; its end message without a worker.
    dialog.engine().selectedScanner = 1;
    dialog.engine().job = JobKind::kEraseParameterBlocks;
    dialog.engine().jobOutcome = JobOutcome{};
    dialog.engine().jobOutcome.ending = row.ending;
    dialog.SetState(kStateBusy);
    dialog.ShowMessage(true, "Erese Parameter Blocks selected.");
    dialog.engine().cancelEvent.Set();  // a cancel the job did not see
    dialog.messageTarget().Post(UM_DOWNLOAD_DONE, 0, 0);
    QApplication::processEvents();
    const bool emptied = row.state == kStateIdle;
    EXPECT_FALSE(dialog.engine().cancelEvent.Wait(0));
    EXPECT_EQ(dialog.engine().dialogState, row.state);
    EXPECT_EQ(Combo(dialog, MainDialog::kScannerSelector)->currentIndex(), row.selection);
    EXPECT_EQ(SelectorItems(dialog).size(), emptied ? 0u : 3u);
    EXPECT_EQ(dialog.engine().job, JobKind::kPackage);
    EXPECT_EQ(dialog.messageLog(), std::string("Erese Parameter Blocks selected.\r\n") + row.hint);
    EXPECT_EQ(dialog.engine().scannerCount, emptied ? 0 : 2);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ((*dialog.recentPackages)[0], "") << "a service job is no package download";
    dialog.hide();
  }
}

// Closing the window during a search: the search is cancelled, the dialog ends once it has, and
// the library is closed after the search's last call.
TEST_F(DialogDownloadTest, ClosingDuringASearchEndsItFirst) {
  UseFleet({SimFixture::Named("one"), SimFixture::Named("two")});
  lib->Hold("scanInquiry", 2);
  {
    MainDialog dialog(Services());
    dialog.show();
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return lib->WaitHeld(std::chrono::milliseconds(1)); }));
    dialog.close();
    EXPECT_TRUE(dialog.isVisible());
    lib->Release();
    int code = -1;
    ASSERT_TRUE(WaitForEnd(dialog, &code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(dialog.engine().dialogState, kStateSearching) << "the search ended no other way";
  }
  const std::vector<std::string> log = lib->Log();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "scanApplyDataProcessing(-1, 1)");
  EXPECT_EQ(log.back(), "scanCloseLib(-1)");
  EXPECT_EQ(lib->Count("scanCloseLib"), 1u);
}

}  // namespace
}  // namespace pellamar
