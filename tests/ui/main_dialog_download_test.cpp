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

class DialogDownloadTest : public MainDialogTest {
 protected:
  // Makes the package folder the current folder, so that the package lies beside the program.
  std::unique_ptr<test::CurrentFolder> PackageBesideProgram() {
    return std::make_unique<test::CurrentFolder>(sim->WritePackage("beside"));
  }
};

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

// An automatic run with the package beside the program updates the first scanner without a
// question, ends with 0 and writes every text of the message area to the terminal report.
TEST_F(DialogDownloadTest, AnAutomaticDownloadEndsWithZeroAndReportsInTheTerminal) {
  UseFleet({SimFixture::Named("front-desk")});
  auto beside = PackageBesideProgram();
  MainDialog dialog(Services());
  dialog.engine().automaticMode = 1;
  dialog.show();
  int code = -1;
  ASSERT_TRUE(WaitForEnd(dialog, &code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(dialog.size(), QSize(0, 0)) << "the window had no area during the run";
  EXPECT_EQ(sim->ScannerInfo("front-desk")["build"], 12500);
  EXPECT_TRUE(prompts.BoxTexts().empty());

  const std::string texts = out.str();
  size_t at = 0;
  for (const char* line : {"Searching for scanners ...\n", "Open device ...\n",
                           "Scanner has older firmware.\n", "Downloading file: ",
                           "Download completed successfully.\n"}) {
    const size_t found = texts.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << " in\n" << texts;
    if (found != std::string::npos) at = found;
  }
  EXPECT_EQ(texts.find('\r'), std::string::npos) << "lines end with LF in the terminal";
  EXPECT_FALSE(err.str().empty()) << "the progress line";
}

// An automatic run ends with 0 only when the job succeeded or the version decision needed no
// download; with 1 for a missing package, a missing scanner and a failed job.
TEST_F(DialogDownloadTest, AutomaticRunsEndWithTheirResult) {
  struct Row {
    const char* name;
    std::vector<json> fleet;
    bool packageBeside;
    bool refuseReservation;
    int code;
    int buildAfter;
  };
  const Row rows[] = {
      {"no package", {SimFixture::Named("one")}, false, false, 1, 12000},
      {"no scanner", {}, true, false, 1, 0},
      {"same build: nothing to do", {SimFixture::Named("one", {{"firmware", {{"build", 12500}}}})},
       true, false, 0, 12500},
      {"newer build without -o", {SimFixture::Named("one", {{"firmware", {{"build", 13000}}}})},
       true, false, 0, 13000},
      {"the job fails", {SimFixture::Named("one")}, true, true, 1, 12000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UseFleet(row.fleet);
    std::unique_ptr<test::CurrentFolder> beside;
    if (row.packageBeside) beside = PackageBesideProgram();
    if (row.refuseReservation) lib->Fail("scanReserveUnit", -151, 1, 0);
    out.str("");
    MainDialog dialog(Services());
    dialog.engine().automaticMode = 1;
    dialog.show();
    int code = -1;
    ASSERT_TRUE(WaitForEnd(dialog, &code));
    EXPECT_EQ(code, row.code);
    if (!row.fleet.empty()) {
      EXPECT_EQ(sim->ScannerInfo("one")["build"], row.buildAfter);
    }
    EXPECT_EQ(out.str().rfind("Searching for scanners ...\n", 0), 0u) << out.str();
  }
}

// Ctrl-C in an automatic run cancels the search or the job, and the run ends with 1.
TEST_F(DialogDownloadTest, AnInterruptedAutomaticRunEndsWithOne) {
  for (const bool duringJob : {false, true}) {
    SCOPED_TRACE(duringJob ? "during the job" : "during the search");
    UseFleet({SimFixture::Named("one")});
    auto beside = PackageBesideProgram();
    std::unique_ptr<ClockBlock> block;
    if (duringJob) {
      block = std::make_unique<ClockBlock>(clock, clock.NowMilliseconds() + 3000);
    } else {
      lib->Hold("scanInquiry");
    }
    MainDialog dialog(Services());
    dialog.engine().automaticMode = 1;
    dialog.show();
    ASSERT_TRUE(test::ProcessEventsUntil([&] {
      return duringJob ? block->Reached() : lib->WaitHeld(std::chrono::milliseconds(1));
    }));
    dialog.Interrupt();
    if (duringJob) {
      block->Release();
    } else {
      lib->Release();
    }
    int code = -1;
    ASSERT_TRUE(WaitForEnd(dialog, &code));
    EXPECT_EQ(code, 1);
    EXPECT_EQ(sim->ScannerInfo("one")["build"], 12000);
    EXPECT_FALSE(IsWorkerRunning(dialog.engine()));
  }
}

// Part files on the command line in an automatic run: after the search the parts job starts as
// the Download button starts a job, and the run ends with the job's result.
TEST_F(DialogDownloadTest, PartFilesFromTheCommandLineRunInAnAutomaticRun) {
  struct Row {
    const char* name;
    std::vector<std::string> parts;
    bool refuseReservation;
    int code;
  };
  const Row rows[] = {
      {"one part", {"main.qel"}, false, 0},
      {"two parts", {"main.qel", "scan.qel"}, false, 0},
      {"the job fails", {"main.qel"}, true, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UseFleet({SimFixture::Named("one")});
    const std::string folder = sim->WritePackage("parts");
    if (row.refuseReservation) lib->Fail("scanReserveUnit", -151, 1, 0);
    out.str("");
    MainDialog dialog(Services());
    DownloadEngine& engine = dialog.engine();
    engine.automaticMode = 1;
    engine.commandLineParts = 1;
    engine.fwPartCount = static_cast<int32_t>(row.parts.size());
    for (size_t i = 0; i < row.parts.size(); ++i) engine.fwPartFiles[i] = folder + row.parts[i];
    dialog.show();
    int code = -1;
    ASSERT_TRUE(WaitForEnd(dialog, &code));
    EXPECT_EQ(code, row.code);
    const std::string selected = row.parts.size() == 1
                                     ? "FW Part download selected (" + folder + "main.qel).\n"
                                     : "FW Part download selected (multiple files).\n";
    EXPECT_NE(out.str().find(selected), std::string::npos) << out.str();
    const json parts = sim->ScannerInfo("one")["parts"];
    EXPECT_EQ(parts.dump().find("12500") != std::string::npos, row.code == 0) << parts.dump();
  }
}

TEST_F(DialogDownloadTest, PartFilesWithoutAScannerWarnAndEndWithOne) {
  UseFleet({});
  const std::string folder = sim->WritePackage("parts");
  MainDialog dialog(Services());
  DownloadEngine& engine = dialog.engine();
  engine.automaticMode = 1;
  engine.commandLineParts = 1;
  engine.fwPartCount = 1;
  engine.fwPartFiles[0] = folder + "main.qel";
  dialog.show();
  int code = -1;
  ASSERT_TRUE(WaitForEnd(dialog, &code));
  EXPECT_EQ(code, 1);
  ASSERT_EQ(prompts.Boxes().size(), 1u);
  EXPECT_EQ(prompts.Boxes()[0].text, "No supported scanners found!");
  EXPECT_EQ(prompts.Boxes()[0].icon, PromptIcon::Warning);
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
