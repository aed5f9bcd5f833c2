// The main dialog's search and selection on the simulator in virtual time: the scanner list,
// readiness with a package, cancels, the texts of a search without scanners, library failures,
// the package combo and Browse.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <string>
#include <vector>

#include "engine/worker.h"
#include "main_dialog_fixture.h"
#include "ui/main_dialog.h"

namespace pellamar {
namespace {

using nlohmann::json;
using test::MainDialogTest;

constexpr const char* kSelectHint =
    "Select scanner and firmware package.\r\nThen press Download button to start.";
constexpr const char* kSearchHint = "Press Search button to search for scanners.";

std::string ScannerItem(const std::string& name) { return "USB - " + name + " (Build-12000)"; }

class DialogSearchTest : public MainDialogTest {};

TEST_F(DialogSearchTest, ASingleScannerIsSelectedAtOnceAndReadyWithAPackage) {
  UseFleet({SimFixture::Named("front-desk")});
  MainDialog dialog(Services());
  ASSERT_TRUE(ShowAndSettle(dialog));
  DownloadEngine& engine = dialog.engine();
  EXPECT_EQ(SelectorItems(dialog),
            (std::vector<std::string>{"Select scanner...", ScannerItem("front-desk")}));
  EXPECT_EQ(Combo(dialog, MainDialog::kScannerSelector)->currentIndex(), 1);
  EXPECT_EQ(engine.dialogState, kStateSelecting) << "no package yet";
  EXPECT_EQ(dialog.messageLog(), kSelectHint);
  EXPECT_FALSE(Button(dialog, MainDialog::kDownloadButton)->isEnabled());

  TypePackage(dialog, Package());
  EXPECT_EQ(engine.dialogState, kStateReady);
  EXPECT_TRUE(Button(dialog, MainDialog::kDownloadButton)->isEnabled());
  EXPECT_TRUE(Button(dialog, MainDialog::kDownloadButton)->isDefault());

  // The same with the package chosen before the search: Ready at once.
  Button(dialog, MainDialog::kSearchButton)->click();
  ASSERT_TRUE(Settle(dialog));
  EXPECT_EQ(engine.dialogState, kStateReady);
  EXPECT_EQ(dialog.messageLog(), kSelectHint);
  dialog.hide();
}

TEST_F(DialogSearchTest, SeveralScannersLeaveThePlaceholderSelectedUntilOneIsPicked) {
  UseFleet({SimFixture::Named("one"), SimFixture::Named("two")});
  MainDialog dialog(Services());
  dialog.show();
  TypePackage(dialog, Package());
  ASSERT_TRUE(Settle(dialog));
  EXPECT_EQ(SelectorItems(dialog), (std::vector<std::string>{"Select scanner...", ScannerItem("one"),
                                                             ScannerItem("two")}));
  EXPECT_EQ(Combo(dialog, MainDialog::kScannerSelector)->currentIndex(), 0);
  EXPECT_EQ(dialog.engine().dialogState, kStateSelecting);
  EXPECT_FALSE(Button(dialog, MainDialog::kDownloadButton)->isEnabled());

  PickScanner(dialog, 2);
  EXPECT_EQ(dialog.engine().dialogState, kStateReady);
  PickScanner(dialog, 0);
  EXPECT_EQ(dialog.engine().dialogState, kStateSelecting);
  EXPECT_FALSE(Button(dialog, MainDialog::kDownloadButton)->isEnabled());
  dialog.hide();
}

// A scanner on a connection the tool does not update (SCSI) is listed, but choosing it says so.
TEST_F(DialogSearchTest, AnUnsupportedConnectionIsListedButNeverReady) {
  UseFleet({SimFixture::Named("usb"), SimFixture::Named("scsi", {{"connection", 2}})});
  MainDialog dialog(Services());
  dialog.show();
  TypePackage(dialog, Package());
  ASSERT_TRUE(Settle(dialog));
  ASSERT_EQ(SelectorItems(dialog).at(2), "SCSI - scsi (Build-12000)");

  PickScanner(dialog, 1);
  ASSERT_EQ(dialog.engine().dialogState, kStateReady);
  PickScanner(dialog, 2);
  EXPECT_EQ(dialog.engine().dialogState, kStateSelecting);
  EXPECT_EQ(dialog.messageLog(), std::string("Selected scanner is not supported!\r\n") + kSelectHint);
  EXPECT_FALSE(Button(dialog, MainDialog::kDownloadButton)->isEnabled());
  dialog.hide();
}

// Only a readable file named release.nfo, in any letter case, makes the dialog ready.
TEST_F(DialogSearchTest, ThePackageMustBeAReadableReleaseNfoInAnyLetterCase) {
  UseFleet({SimFixture::Named("front-desk")});
  const std::string upper = Folder() + "/pkg/RELEASE.NFO";
  const std::string part = Folder() + "/pkg/main.qel";
  const std::string folderNamedLikeIt = Folder() + "/odd/release.nfo";
  test::WriteFile(upper);
  test::WriteFile(part);
  std::filesystem::create_directories(folderNamedLikeIt);
  struct Row {
    std::string text;
    bool ready;
  };
  const Row rows[] = {
      {upper, true},
      {Folder() + "\\pkg/RELEASE.NFO", false},  // no such file
      {part, false},
      {Folder() + "/pkg/missing/release.nfo", false},
      {folderNamedLikeIt, false},
      {"", false},
      {upper, true},
  };
  MainDialog dialog(Services());
  ASSERT_TRUE(ShowAndSettle(dialog));
  for (const Row& row : rows) {
    TypePackage(dialog, row.text);
    EXPECT_EQ(dialog.engine().packagePath, row.text);
    EXPECT_EQ(dialog.engine().dialogState, row.ready ? kStateReady : kStateSelecting) << row.text;
    EXPECT_EQ(Button(dialog, MainDialog::kDownloadButton)->isEnabled(), row.ready) << row.text;
  }
  EXPECT_EQ(dialog.messageLog(), kSelectHint) << "a package that is not ready shows no text";
  dialog.hide();
}

TEST_F(DialogSearchTest, PickingAListedPackageUsesIt) {
  UseFleet({SimFixture::Named("front-desk")});
  const std::string package = Package();
  profile.WriteString("Recent Firmware Packages", "File1", "/nowhere/release.nfo");
  profile.WriteString("Recent Firmware Packages", "File2", package);
  MainDialog dialog(Services());
  ASSERT_TRUE(ShowAndSettle(dialog));
  QComboBox* combo = Combo(dialog, MainDialog::kPackageCombo);
  const int index = combo->findText(QString::fromStdString(package));
  ASSERT_GE(index, 0);
  combo->setCurrentIndex(index);
  emit combo->activated(index);
  EXPECT_EQ(dialog.engine().packagePath, package);
  EXPECT_EQ(dialog.engine().packageFileName, "release.nfo");
  EXPECT_EQ(dialog.engine().dialogState, kStateReady);
  dialog.hide();
}

// Browse offers the package description files, starting at the current package when it exists;
// a chosen one becomes the package and the most recent one.
TEST_F(DialogSearchTest, BrowseChoosesThePackage) {
  UseFleet({SimFixture::Named("front-desk")});
  const std::string package = Package();
  MainDialog dialog(Services());
  ASSERT_TRUE(ShowAndSettle(dialog));

  chooser.answer = {};
  Button(dialog, MainDialog::kBrowseButton)->click();
  ASSERT_EQ(chooser.requests.size(), 1u);
  const FileChoiceRequest& first = chooser.requests[0];
  EXPECT_EQ(first.title, "Select Firmware Package");
  EXPECT_EQ(first.filterName, "FirmwarePackage");
  EXPECT_EQ(first.filterPattern, "release.nfo");
  EXPECT_EQ(first.defaultSuffix, "nfo");
  EXPECT_EQ(first.start, "") << "no package yet";
  EXPECT_FALSE(first.multiple);
  EXPECT_EQ(dialog.engine().dialogState, kStateSelecting) << "cancelled: nothing changes";

  chooser.answer = {package};
  Button(dialog, MainDialog::kBrowseButton)->click();
  EXPECT_EQ(Combo(dialog, MainDialog::kPackageCombo)->currentText().toStdString(), package);
  EXPECT_EQ(dialog.engine().packagePath, package);
  EXPECT_EQ(dialog.engine().dialogState, kStateReady);
  EXPECT_EQ((*dialog.recentPackages)[0], package);

  Button(dialog, MainDialog::kBrowseButton)->click();
  EXPECT_EQ(chooser.requests.back().start, package) << "starts at the current package";
  dialog.hide();
}

TEST_F(DialogSearchTest, ACancelledSearchSaysSoAndEndsIdle) {
  UseFleet({SimFixture::Named("one"), SimFixture::Named("two")});
  lib->Hold("scanInquiry", 2);  // the second scanner's inquiry waits
  MainDialog dialog(Services());
  dialog.show();
  ASSERT_TRUE(test::ProcessEventsUntil([&] { return lib->WaitHeld(std::chrono::milliseconds(1)); }));
  ASSERT_EQ(dialog.engine().dialogState, kStateSearching);
  Button(dialog, MainDialog::kDownloadButton)->click();  // "Cancel"
  lib->Release();
  ASSERT_TRUE(Settle(dialog));
  EXPECT_EQ(dialog.messageLog(),
            std::string("Scanner search cancelled!\r\n") + kSearchHint);
  EXPECT_EQ(dialog.engine().dialogState, kStateIdle);
  EXPECT_EQ(dialog.engine().scannerCount, 0);
  EXPECT_EQ(Combo(dialog, MainDialog::kScannerSelector)->currentIndex(), -1);
  EXPECT_TRUE(Button(dialog, MainDialog::kExitButton)->isDefault());
  EXPECT_FALSE(Button(dialog, MainDialog::kDownloadButton)->isEnabled());
  EXPECT_EQ(Button(dialog, MainDialog::kDownloadButton)->text(), "Download");
  EXPECT_FALSE(dialog.engine().cancelEvent.Wait(0)) << "the request does not outlive the search";
  dialog.hide();
}

// A cancel that comes after the search's last look at it is dropped with the search's end, so
// that it does not stop the next worker.
TEST_F(DialogSearchTest, ACancelTooLateForTheSearchDoesNotOutliveIt) {
  UseFleet({SimFixture::Named("old", {{"supportLevel", 3}})});
  lib->Hold("scanInquiry");
  MainDialog dialog(Services());
  dialog.show();
  ASSERT_TRUE(test::ProcessEventsUntil([&] { return lib->WaitHeld(std::chrono::milliseconds(1)); }));
  // A scanner that is not added is no point to stop.
  Button(dialog, MainDialog::kDownloadButton)->click();
  lib->Release();
  ASSERT_TRUE(Settle(dialog));
  EXPECT_EQ(dialog.messageLog(),
            std::string("No supported scanners found!\r\nFound 1 unsupported scanner(s).\r\n") +
                kSearchHint);
  EXPECT_FALSE(dialog.engine().cancelEvent.Wait(0));
  dialog.hide();
}

// A cancel while the library answers busy ends the opening with the library closed: the dialog
// reports no scanner and is idle.
TEST_F(DialogSearchTest, ACancelWhileTheLibraryIsBusyReportsNoScanner) {
  UseFleet({SimFixture::Named("one")}, {{"openBusyCount", 3}});
  AutoResetEvent release(false);
  AutoResetEvent sleeping(false);
  clock.ScheduleAt(clock.NowMilliseconds() + 1, [&] {
    sleeping.Set();
    release.Wait(20000);
  });
  MainDialog dialog(Services());
  dialog.show();
  ASSERT_TRUE(test::ProcessEventsUntil([&] { return sleeping.Wait(0); }));
  Button(dialog, MainDialog::kDownloadButton)->click();
  release.Set();
  ASSERT_TRUE(Settle(dialog));
  EXPECT_EQ(dialog.engine().libraryOpen, 0);
  EXPECT_EQ(dialog.messageLog(), std::string("No supported scanners found!\r\n") + kSearchHint);
  EXPECT_EQ(dialog.engine().dialogState, kStateIdle);
  EXPECT_TRUE(dialog.isVisible()) << "a cancelled opening does not end the program";
  dialog.hide();
}

TEST_F(DialogSearchTest, ACancelWithNoWorkerRunningDoesNothing) {
  UseFleet({SimFixture::Named("one")});
  MainDialog dialog(Services());
  ASSERT_TRUE(ShowAndSettle(dialog));
  QPushButton* download = Button(dialog, MainDialog::kDownloadButton);
  // The button reads Cancel in the Searching state; no worker runs now.
  dialog.SetState(kStateSearching);
  download->click();
  EXPECT_FALSE(dialog.engine().cancelEvent.Wait(0));
  EXPECT_FALSE(IsWorkerRunning(dialog.engine()));
  EXPECT_EQ(dialog.engine().dialogState, kStateSearching);
  dialog.SetState(kStateSelecting);
  dialog.hide();
}

TEST_F(DialogSearchTest, UnsupportedScannersAreCountedWhenNoneIsSupported) {
  const json old = {{"supportLevel", 3}};
  UseFleet({SimFixture::Named("a", old), SimFixture::Named("b", old), SimFixture::Named("c", old)});
  MainDialog dialog(Services());
  ASSERT_TRUE(ShowAndSettle(dialog));
  EXPECT_EQ(dialog.messageLog(), std::string("No supported scanners found!\r\nFound 3 unsupported "
                                             "scanner(s).\r\n") +
                                     kSearchHint);
  EXPECT_EQ(dialog.engine().dialogState, kStateIdle);
  EXPECT_TRUE(SelectorItems(dialog).empty());
  dialog.hide();
}

// The library's answer: only a library that cannot be used ends the program (with 1), after the
// no-scanner text; a reserved or busy library leaves the dialog running.
TEST_F(DialogSearchTest, ALibraryThatCannotBeOpenedEndsTheRunWithOne) {
  struct Row {
    int32_t openResult;
    bool ends;
    const char* box;
  };
  const Row rows[] = {
      {-111, true, "There is no scanner drivers installed."},
      {-99, true, "Unable to open scanner library!"},
      {-151, false, "Scanner driver is reserved by another application."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.openResult);
    UseFleet({SimFixture::Named("one")}, {{"openResult", row.openResult}});
    MainDialog dialog(Services());
    int code = -1;
    QObject::connect(&dialog, &QDialog::finished, [&code](int result) { code = result; });
    ASSERT_TRUE(ShowAndSettle(dialog));
    QApplication::processEvents();
    EXPECT_EQ(code, row.ends ? 1 : -1);
    EXPECT_EQ(dialog.messageLog(), std::string("No supported scanners found!\r\n") + kSearchHint);
    ASSERT_FALSE(prompts.BoxTexts().empty());
    EXPECT_EQ(prompts.BoxTexts().back().rfind(row.box, 0), 0u) << prompts.BoxTexts().back();
    dialog.hide();
  }
}

// With a package beside the program the package is fixed: the combo and Browse are disabled by
// the first search and stay so.
TEST_F(DialogSearchTest, APackageBesideTheProgramDisablesComboAndBrowseForGood) {
  UseFleet({SimFixture::Named("one")});
  const std::string folder = sim->WritePackage("beside");
  test::CurrentFolder inPackage(folder);
  MainDialog dialog(Services());
  dialog.show();
  EXPECT_TRUE(dialog.Control(MainDialog::kPackageCombo)->isEnabled()) << "before the first search";
  for (int search = 0; search < 2; ++search) {
    if (search > 0) Button(dialog, MainDialog::kSearchButton)->click();
    ASSERT_TRUE(Settle(dialog));
    EXPECT_EQ(dialog.engine().dialogState, kStateReady) << search;
    EXPECT_EQ(dialog.messageLog(), "Select scanner and press Download button to start.");
    EXPECT_FALSE(dialog.Control(MainDialog::kPackageCombo)->isEnabled()) << search;
    EXPECT_FALSE(dialog.Control(MainDialog::kBrowseButton)->isEnabled()) << search;
    EXPECT_TRUE(dialog.Control(MainDialog::kSearchButton)->isEnabled()) << search;
  }
  dialog.hide();
}

// A search request that comes while a search is under way (two quick clicks, or a click handled
// while the worker is inside the library) is dropped: one search runs, and the user-interface
// thread never waits for the worker.
TEST_F(DialogSearchTest, ASearchRequestWhileASearchRunsIsIgnored) {
  UseFleet({SimFixture::Named("one")});
  MainDialog dialog(Services());
  ASSERT_TRUE(ShowAndSettle(dialog));

  lib->ClearLog();
  Button(dialog, MainDialog::kSearchButton)->click();
  Button(dialog, MainDialog::kSearchButton)->click();  // before the first click is handled
  ASSERT_TRUE(test::ProcessEventsUntil([&] { return lib->Count("scanOpenLib") > 0; }));
  ASSERT_TRUE(Settle(dialog));
  QApplication::processEvents();  // anything still posted
  EXPECT_EQ(lib->Count("scanOpenLib"), 1u);
  EXPECT_EQ(lib->Count("scanInquiry"), 1u) << "one scanner examined once";
  EXPECT_EQ(SelectorItems(dialog).size(), 2u);

  lib->ClearLog();
  lib->Hold("scanOpenLib");
  Button(dialog, MainDialog::kSearchButton)->click();
  ASSERT_TRUE(test::ProcessEventsUntil([&] { return lib->WaitHeld(std::chrono::milliseconds(1)); }));
  dialog.messageTarget().Post(UM_START_SEARCH, 0, 0);
  QApplication::processEvents();  // handled at once, with the worker still inside the library
  EXPECT_TRUE(IsWorkerRunning(dialog.engine()));
  EXPECT_EQ(dialog.engine().dialogState, kStateSearching);
  lib->Release();
  ASSERT_TRUE(Settle(dialog));
  QApplication::processEvents();
  EXPECT_EQ(lib->Count("scanOpenLib"), 1u);
  EXPECT_EQ(SelectorItems(dialog).size(), 2u);
  EXPECT_EQ(dialog.engine().dialogState, kStateSelecting);
  dialog.hide();
}

// A sticky text stays above a new search's texts, which are appended in turn.
TEST_F(DialogSearchTest, AStickyTextStaysAboveTheNextSearchsTexts) {
  UseFleet({});
  MainDialog dialog(Services());
  ASSERT_TRUE(ShowAndSettle(dialog));
  dialog.ShowMessage(true, "Download completed successfully.");
  dialog.messageTarget().Post(UM_START_SEARCH, 1, 0);
  ASSERT_TRUE(test::ProcessEventsUntil(
      [&] { return dialog.messageLog().find("Searching") != std::string::npos; }));
  EXPECT_EQ(dialog.messageLog().rfind("Download completed successfully.\r\nSearching for scanners ...", 0),
            0u);
  ASSERT_TRUE(Settle(dialog));
  EXPECT_EQ(dialog.messageLog(), std::string("Download completed successfully.\r\n"
                                             "Searching for scanners ...\r\n"
                                             "No supported scanners found!\r\n") +
                                     kSearchHint);
  dialog.hide();
}

}  // namespace
}  // namespace pellamar
