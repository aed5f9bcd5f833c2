// The main dialog's job fields describe the job being started: a flash image chosen for one job
// (sent, declined at the hardware question, or refused before it started) changes none of the
// jobs that follow it in the same run.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <string>
#include <vector>

#include "main_dialog_fixture.h"
#include "ui/main_dialog.h"
#include "ui/window_menu.h"

namespace pellamar {
namespace {

using nlohmann::json;

// Takes one dialog per table row through two jobs and checks that the second carries nothing over
// from the first. The first job is a flash image picked from the recent parts; the second is a
// package, a part file or a data file. A new search separates them, and the library's call log is
// cleared after it, so the install count belongs to the second job alone. Prompt and chooser
// answers are set before the click that needs them, and each job or search is waited out with
// Settle before the next step.
constexpr const char* kRestoreQuestion =
    "Do you want to restore the scanners MAC address and serialnumber ?";
constexpr int32_t kInstallCommand = 0x82;

class JobFieldsTest : public test::MainDialogTest {
 protected:
  // Counts from the last ClearLog. The selector is compared as well as the operation, so that
  // other buffer writes of a transfer are not taken for installs.
  size_t Installs() {
    size_t count = 0;
    for (const ScanCall& call : lib->Calls()) {
      count += call.op == "scanWriteBuffer" && call.selector == kInstallCommand ? 1 : 0;
    }
    return count;
  }
  // The prompts object keeps its boxes across rows, so a job's own boxes are found by position:
  // with 3 texts in all and before = 1, the last two remain. The argument must be an earlier
  // BoxCount, as a larger number would erase past the end.
  std::vector<std::string> BoxesSince(size_t before) {
    std::vector<std::string> texts = prompts.BoxTexts();
    texts.erase(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(before));
    return texts;
  }
};

TEST_F(JobFieldsTest, AFlashImageChangesOnlyItsOwnJob) {
  enum class First { Sent, Declined, Refused };
  enum class Then { Package, PartFile, DataFile };
  struct Row {
    const char* name;
    std::vector<json> fleet;
    First first;
    Then then;
  };
  const json otherHardware = {{"productId", "00-SUF-A05"}};
  const Row rows[] = {
      {"package after a flash image", {SimFixture::Named("one")}, First::Sent, Then::Package},
      {"package after a refused flash image",
       {SimFixture::Named("one"), SimFixture::Named("two")}, First::Refused, Then::Package},
      {"part file after a flash image", {SimFixture::Named("one")}, First::Sent, Then::PartFile},
      {"data file after a declined flash image", {SimFixture::Named("one", otherHardware)},
       First::Declined, Then::DataFile},
  };
  EnableCommands();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UseFleet(row.fleet);
    const std::string image = sim->WritePackage("image") + "flash-012500.qel";
    // Build 12600 differs from the image's 12500, so the builds read at the end tell which of the
    // two jobs wrote them.
    const std::string folder = sim->WritePackage("package", {{"build", 12600}});
    profile.WriteString("Recent Firmware Parts", "File1", image);
    MainDialog dialog(Services());
    DownloadEngine& engine = dialog.engine();
    dialog.show();
    TypePackage(dialog, folder + "release.nfo");
    ASSERT_TRUE(Settle(dialog));
    // With two scanners the search leaves the placeholder at index 0 selected, so the first
    // scanner has to be picked by hand, and again after the second search.
    if (row.fleet.size() > 1) PickScanner(dialog, 1);

    // The flash image's job.
    if (row.first == First::Sent) prompts.QueueAnswer(PromptAnswer::Yes);      // restore?
    if (row.first == First::Declined) prompts.QueueAnswer(PromptAnswer::No);   // other hardware
    Choose(dialog, WindowCommand::kRecentPart);
    ASSERT_TRUE(Settle(dialog));
    if (row.first == First::Sent) {
      ASSERT_EQ(sim->ScannerInfo("one")["build"], 12500) << "the image went in";
    }
    EXPECT_EQ(engine.flashImageMode, 0) << "the flag belongs to the job it was set for";
    // A new search, as the user starts it after a job that ended without one; once it enumerates,
    // Settle waits for its end.
    const size_t enumerations = lib->Count("scanGetNextScanner");
    Button(dialog, MainDialog::kSearchButton)->click();
    ASSERT_TRUE(test::ProcessEventsUntil(
        [&] { return lib->Count("scanGetNextScanner") > enumerations; }));
    ASSERT_TRUE(Settle(dialog));
    if (row.fleet.size() > 1) PickScanner(dialog, 1);
    ASSERT_EQ(engine.dialogState, kStateReady);

    // The next job.
    const size_t boxesBefore = prompts.BoxCount();
    lib->ClearLog();
    switch (row.then) {
      case Then::Package:
        prompts.QueueAnswer(PromptAnswer::Yes);  // "Do you want to update ?"
        Button(dialog, MainDialog::kDownloadButton)->click();
        break;
      case Then::PartFile:
        chooser.answer = {folder + "main.qel"};
        Choose(dialog, WindowCommand::kFwParts);
        break;
      case Then::DataFile:
        chooser.answer = {sim->folder() + "/settings.dat"};
        test::WriteFile(chooser.answer.front(), std::string(100, 'd'));
        Choose(dialog, WindowCommand::kDataFiles);
        break;
    }
    // The job has to be under way as soon as the click returns. Without this check a job that
    // never started would settle at once and be judged by the first job's leftovers.
    ASSERT_EQ(engine.dialogState, kStateBusy);
    ASSERT_TRUE(Settle(dialog));
    const std::vector<std::string> boxes = BoxesSince(boxesBefore);
    // A package asks whether to update and warns before the transfer.
    EXPECT_EQ(boxes.size(), row.then == Then::Package ? 2u : 0u)
        << "no hardware question, no restore question: " << (boxes.empty() ? "" : boxes.back());
    for (const std::string& box : boxes) EXPECT_NE(box, kRestoreQuestion);
    const json scanner = sim->ScannerInfo("one");
    if (row.then == Then::DataFile) {
      EXPECT_EQ(scanner["dataFiles"].size(), 1u);
      EXPECT_EQ(Installs(), 0u);
    } else {
      EXPECT_EQ(Installs(), 1u) << "the install command is sent";
      // Stays 0 when the scanner lists no main.qel, so a lost part fails the check below as an old
      // build does.
      int mainBuild = 0;
      for (const json& part : scanner["parts"]) {
        if (part["name"] == "main.qel") mainBuild = part["build"];
      }
      EXPECT_EQ(mainBuild, 12600) << scanner["parts"].dump();
      // The scanner's own build is expected to move only with a whole package; a single part file
      // is judged by that part's build.
      if (row.then == Then::Package) {
        EXPECT_EQ(scanner["build"], 12600);
      }
    }
    EXPECT_EQ(engine.flashImageMode, 0);
    dialog.hide();
  }
}

}  // namespace
}  // namespace pellamar
