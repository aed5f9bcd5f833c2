// The main dialog's window menu commands on the simulator in virtual time: the refusals without a
// supported scanner, the service jobs, the data file and part file choices with their questions,
// the recent items, the flash image refusals, the device details report and "Run Download Wizard"
// during a job.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "main_dialog_fixture.h"
#include "platform/auto_reset_event.h"
#include "ui/main_dialog.h"
#include "ui/qt_prompts.h"
#include "ui/window_menu.h"

namespace pellamar {
namespace {

using nlohmann::json;
using test::MainDialogTest;

constexpr const char* kPartsQuestion = "Do you want to download selected firmware parts ?\r\n\r\n";
constexpr const char* kFilesQuestion = "Do you want to download selected files ?\r\n\r\n";
constexpr const char* kTwoScannersRefusal =
    "You can't update flash image when you have more than one scanner connected to your PC\n";
constexpr const char* kNetworkRefusal =
    "Your scanner is a network connected scanner. You can't update flash images over Ethernet\n";

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string Joined(const std::vector<std::string>& paths) {
  std::string text;
  for (const std::string& path : paths) text += path + "\r\n";
  return text;
}

// The names the simulated scanner received in the order they arrived ("main.qel ok (...)" ->
// "main.qel").
std::vector<std::string> Received(const json& scanner) {
  std::vector<std::string> names;
  for (const json& entry : scanner["received"]) {
    const std::string text = entry.get<std::string>();
    names.push_back(text.substr(0, text.find(' ')));
  }
  return names;
}

using test::ClockBlock;

class CommandsTest : public MainDialogTest {
 protected:
  // Nothing started: no worker, no job fields, the state as it was.
  static void ExpectNoJob(MainDialog& dialog, int32_t state) {
    const DownloadEngine& engine = dialog.engine();
    EXPECT_FALSE(IsWorkerRunning(dialog.engine()));
    EXPECT_EQ(engine.dialogState, state);
    EXPECT_EQ(engine.job, JobKind::kPackage);
  }
  // The dialog after a job with one scanner: the scanner selected, Ready with a package at hand
  // (else Selecting), the job fields cleared and the scanner commands enabled again.
  static void ExpectBackTo(MainDialog& dialog, int32_t state = kStateReady) {
    const DownloadEngine& engine = dialog.engine();
    EXPECT_EQ(engine.dialogState, state);
    EXPECT_EQ(Combo(dialog, MainDialog::kScannerSelector)->currentIndex(), 1);
    EXPECT_EQ(Button(dialog, MainDialog::kDownloadButton)->text(), "Download");
    EXPECT_EQ(Button(dialog, MainDialog::kDownloadButton)->isEnabled(), state == kStateReady);
    EXPECT_EQ(engine.job, JobKind::kPackage);
    EXPECT_TRUE(dialog.windowMenu().Action(WindowCommand::kDeviceDetails)->isEnabled());
  }
};

// A selected scanner that is not supported (SCSI) enables the menu's scanner commands, but each
// refuses with its warning and starts nothing; the file dialog is not shown.
TEST_F(CommandsTest, CommandsRefuseAScannerThatIsNotSupported) {
  struct Row {
    WindowCommand command;
    int entry;
    const char* warning;
  };
  constexpr auto kService = WindowCommand::kServiceJob;
  const Row rows[] = {
      {kService, static_cast<int>(JobKind::kModelSettings), "No valid scanner selected!"},
      {kService, static_cast<int>(JobKind::kProductIdentity), "No valid scanner selected!"},
      {kService, static_cast<int>(JobKind::kEraseParameterBlocks), "No valid scanner selected!"},
      {WindowCommand::kDataFiles, 0, "No valid scanner selected!"},
      {WindowCommand::kFwParts, 0, "No valid download scanner selected!"},
      {WindowCommand::kRecentPart, 0, "No valid download scanner selected!"},
  };
  EnableCommands();
  profile.WriteString("Recent Firmware Parts", "File1", "/fw/main.qel");
  UseFleet({SimFixture::Named("scsi", {{"connection", 2}})});
  const std::string package = Package();
  MainDialog dialog(Services());
  dialog.show();
  TypePackage(dialog, package);
  ASSERT_TRUE(Settle(dialog));
  ASSERT_EQ(Combo(dialog, MainDialog::kScannerSelector)->currentIndex(), 1);
  ASSERT_EQ(dialog.messageLog(), "Selected scanner is not supported!");
  chooser.answer = {"/fw/scan.qel"};
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << WindowCommandName(row.command) << row.entry);
    const size_t before = prompts.BoxCount();
    Choose(dialog, row.command, row.entry);
    const std::vector<PromptRecord> boxes = prompts.Boxes();
    ASSERT_EQ(boxes.size(), before + 1);
    EXPECT_EQ(boxes.back().text, row.warning);
    EXPECT_EQ(boxes.back().icon, PromptIcon::Warning);
    EXPECT_EQ(boxes.back().buttons, PromptButtons::Ok);
    EXPECT_EQ(boxes.back().caption, "") << "the program's name";
    ExpectNoJob(dialog, kStateSelecting);
  }
  EXPECT_TRUE(chooser.requests.empty());
  EXPECT_EQ(dialog.messageLog(), "Selected scanner is not supported!");
  EXPECT_EQ((*dialog.recentParts)[0], "/fw/main.qel");
  dialog.hide();
}

// Each service job starts from the menu as the Download button starts a job, also without a
// package (Selecting): its kept message, Busy, the job run on the scanner (the model dialog
// answered), and afterwards the dialog is back in Selecting with its scanner selected.
TEST_F(CommandsTest, ServiceJobsFromTheMenuRunOnTheScannerAndComeBack) {
  struct Row {
    const char* message;
    JobKind job;
    std::function<void(const json&)> check;  // the scanner afterwards
  };
  const Row rows[] = {
      {"Model Settings Change selected.", JobKind::kModelSettings,
       [](const json& s) { EXPECT_EQ(s["productId"], "00-SUD-A06"); }},
      {"More model Settings Change selected.", JobKind::kProductIdentity,
       [](const json& s) { EXPECT_EQ(s["serialNumber"], "ZQ1234567890"); }},
      {"Erese Parameter Blocks selected.", JobKind::kEraseParameterBlocks,
       [](const json& s) { EXPECT_EQ(s["parameterBlocksErased"], true); }},
  };
  EnableCommands();
  prompts.OnModelSettings([](ModelSettingsForm& form) {
    form.revision = "6 (06H)";
    return true;
  });
  prompts.OnProductSettings([](ProductSettingsForm& form) {
    form.serialNumber = "ZQ1234567890";
    return true;
  });
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    UseFleet({SimFixture::Named("one")});
    MainDialog dialog(Services());
    ASSERT_TRUE(ShowAndSettle(dialog));
    ASSERT_EQ(dialog.engine().dialogState, kStateSelecting) << "no package";
    if (row.job == JobKind::kEraseParameterBlocks) {
      prompts.QueueAnswer(PromptAnswer::Yes);  // erase the blocks and profiles?
    }

    Choose(dialog, row.job);
    EXPECT_EQ(dialog.engine().dialogState, kStateBusy);
    EXPECT_EQ(dialog.engine().job, row.job);
    EXPECT_EQ(dialog.engine().selectedScanner, 0);
    EXPECT_TRUE(IsWorkerRunning(dialog.engine()));
    EXPECT_TRUE(EndsWith(dialog.messageLog(), row.message)) << dialog.messageLog();
    EXPECT_TRUE(dialog.keepMessage());
    EXPECT_EQ(Button(dialog, MainDialog::kDownloadButton)->text(), "Cancel");
    EXPECT_FALSE(dialog.windowMenu().Action(WindowCommand::kDeviceDetails)->isEnabled());

    ASSERT_TRUE(Settle(dialog));
    row.check(sim->ScannerInfo("one"));
    EXPECT_EQ(sim->ScannerInfo("one")["restarts"], 1);
    ExpectBackTo(dialog, kStateSelecting);
    EXPECT_EQ((*dialog.recentPackages)[0], "") << "no package was downloaded";
    dialog.hide();
  }
}

// Data files: the file dialog's offer, the folder remembered with every confirmed choice, and the
// question for several files, whose No starts nothing but keeps the new list.
TEST_F(CommandsTest, DataFilesAreChosenConfirmedAndSent) {
  struct Row {
    const char* name;
    int files;                 // chosen; 0: the dialog cancelled
    PromptAnswer answer;       // to the question
    bool job;
  };
  const Row rows[] = {
      {"cancelled", 0, PromptAnswer::No, false},
      {"one file, no question", 1, PromptAnswer::No, true},
      {"three files answered No", 3, PromptAnswer::No, false},
      {"three files answered Yes", 3, PromptAnswer::Yes, true},
  };
  profile.WriteString("Settings", "Last Data File", "/old/data");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UseFleet({SimFixture::Named("one")});
    const std::string package = Package();
    const std::string folder = sim->folder() + "/data files";
    std::vector<std::string> files;
    for (int i = 1; i <= row.files; ++i) {
      files.push_back(folder + "/file " + std::to_string(i) + ".dat");
      test::WriteFile(files.back(), std::string(100 * i, 'x'));
    }
    chooser.answer = files;
    chooser.requests.clear();
    const size_t boxesBefore = prompts.BoxCount();
    MainDialog dialog(Services());
    dialog.show();
    TypePackage(dialog, package);
    ASSERT_TRUE(Settle(dialog));
    ASSERT_EQ(dialog.engine().dialogState, kStateReady);
    const std::string logBefore = dialog.messageLog();
    if (row.files > 1) prompts.QueueAnswer(row.answer);

    Choose(dialog, WindowCommand::kDataFiles);
    ASSERT_EQ(chooser.requests.size(), 1u);
    const FileChoiceRequest& request = chooser.requests[0];
    EXPECT_EQ(request.title, "Select Data File(s)");
    EXPECT_EQ(request.filterName, "Data Files");
    EXPECT_EQ(request.filterPattern, "*.*");
    EXPECT_EQ(request.defaultSuffix, "");
    EXPECT_EQ(request.start, "/old/data");
    EXPECT_TRUE(request.multiple);

    DownloadEngine& engine = dialog.engine();
    const std::vector<PromptRecord> boxes = prompts.Boxes();
    if (row.files > 1) {
      ASSERT_GT(boxes.size(), boxesBefore);
      const PromptRecord& question = boxes[boxesBefore];
      EXPECT_EQ(question.text, kFilesQuestion + Joined(files));
      EXPECT_EQ(question.icon, PromptIcon::Question);
      EXPECT_EQ(question.buttons, PromptButtons::YesNo);
    } else {
      EXPECT_EQ(boxes.size(), boxesBefore) << "no question";
    }
    EXPECT_EQ(engine.dataFileCount, row.files);
    for (int i = 0; i < row.files; ++i) EXPECT_EQ(engine.dataFiles[static_cast<size_t>(i)], files[static_cast<size_t>(i)]);
    EXPECT_EQ(engine.lastDataFilePath, row.files == 0 ? "/old/data" : folder);
    if (!row.job) {
      ExpectNoJob(dialog, kStateReady);
      EXPECT_EQ(dialog.messageLog(), logBefore);
      dialog.hide();
      continue;
    }
    EXPECT_EQ(engine.dialogState, kStateBusy);
    EXPECT_EQ(engine.job, JobKind::kDataFiles);
    EXPECT_EQ(dialog.messageLog(), "Data file download selected.");
    ASSERT_TRUE(Settle(dialog));
    const json sent = sim->ScannerInfo("one")["dataFiles"];
    ASSERT_EQ(sent.size(), files.size()) << sent.dump();
    for (size_t i = 0; i < files.size(); ++i) {
      EXPECT_EQ(sent[i]["size"], 100 * (i + 1)) << sent.dump();
    }
    ExpectBackTo(dialog);
    dialog.hide();
  }
}

// One part file: no question, its full path in the message, first in the recent parts (an entry
// differing only in letter case names another file and stays), and the part sent.
TEST_F(CommandsTest, OnePartFileGoesFirstInTheRecentPartsAndIsSent) {
  EnableCommands();
  UseFleet({SimFixture::Named("one")});
  const std::string folder = sim->WritePackage("parts");
  const std::string part = folder + "main.qel";
  const std::string upper = folder + "MAIN.QEL";
  profile.WriteString("Settings", "Last FW Part", "/old/parts");
  profile.WriteString("Recent Firmware Parts", "File1", "/fw/older.qel");
  profile.WriteString("Recent Firmware Parts", "File2", upper);
  const std::string package = Package();
  MainDialog dialog(Services());
  dialog.show();
  TypePackage(dialog, package);
  ASSERT_TRUE(Settle(dialog));
  chooser.answer = {part};

  Choose(dialog, WindowCommand::kFwParts);
  ASSERT_EQ(chooser.requests.size(), 1u);
  const FileChoiceRequest& request = chooser.requests[0];
  EXPECT_EQ(request.title, "Select Firmware Part");
  EXPECT_EQ(request.filterName, "FirmwareParts");
  EXPECT_EQ(request.filterPattern, "*.qel");
  EXPECT_EQ(request.defaultSuffix, "qel");
  EXPECT_EQ(request.start, "/old/parts");
  EXPECT_TRUE(request.multiple);

  DownloadEngine& engine = dialog.engine();
  EXPECT_EQ(engine.dialogState, kStateBusy);
  EXPECT_EQ(engine.job, JobKind::kPartFiles);
  EXPECT_EQ(engine.fwPartCount, 1);
  EXPECT_EQ(engine.flashImageMode, 0);
  EXPECT_EQ(engine.lastFwPartPath, folder.substr(0, folder.size() - 1));
  EXPECT_TRUE(EndsWith(dialog.messageLog(), "FW Part download selected (" + part + ")."))
      << dialog.messageLog();
  EXPECT_EQ(dialog.recentParts->Entries()[0], part);
  EXPECT_EQ(dialog.recentParts->Entries()[1], "/fw/older.qel");
  EXPECT_EQ(dialog.recentParts->Entries()[2], upper);
  EXPECT_EQ(dialog.recentParts->Size(), 3);
  const QList<QAction*> items = dialog.windowMenu().recentPartsMenu()->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0]->text().toStdString(), part);
  EXPECT_EQ(items[0], dialog.windowMenu().Action(WindowCommand::kRecentPart, 0));

  ASSERT_TRUE(Settle(dialog));
  EXPECT_TRUE(prompts.Boxes().empty()) << prompts.BoxTexts().front();
  EXPECT_EQ(Received(sim->ScannerInfo("one")), std::vector<std::string>{"main.qel"});
  ExpectBackTo(dialog);
  dialog.hide();
}

// 25 part files: the question lists the first 20, and Yes sends those 20; the recent parts stay.
TEST_F(CommandsTest, TwentyFivePartFilesAreCutToTwenty) {
  EnableCommands();
  UseFleet({SimFixture::Named("one")});
  json parts = json::array();
  std::vector<std::string> names;
  for (int i = 1; i <= 25; ++i) {
    names.push_back("p" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".qel");
    parts.push_back({{"name", names.back()}, {"size", 512}});
  }
  const std::string folder = sim->WritePackage("parts", {{"parts", parts}});
  std::vector<std::string> paths;
  for (const std::string& name : names) paths.push_back(folder + name);
  const std::vector<std::string> first20(paths.begin(), paths.begin() + 20);
  const std::string package = Package();
  MainDialog dialog(Services());
  dialog.show();
  TypePackage(dialog, package);
  ASSERT_TRUE(Settle(dialog));
  chooser.answer = paths;
  prompts.QueueAnswer(PromptAnswer::Yes);

  Choose(dialog, WindowCommand::kFwParts);
  const std::vector<PromptRecord> boxes = prompts.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kPartsQuestion + Joined(first20));
  EXPECT_EQ(boxes[0].icon, PromptIcon::Question);
  EXPECT_EQ(boxes[0].buttons, PromptButtons::YesNo);
  DownloadEngine& engine = dialog.engine();
  EXPECT_EQ(engine.fwPartCount, 20);
  EXPECT_EQ(engine.fwPartFiles[19], paths[19]);
  EXPECT_EQ(engine.job, JobKind::kPartFiles);
  EXPECT_TRUE(EndsWith(dialog.messageLog(), "FW Part download selected (multiple files)."));
  EXPECT_EQ(dialog.recentParts->Size(), 0) << "several files are no recent part";

  ASSERT_TRUE(Settle(dialog));
  std::vector<std::string> sent(names.begin(), names.begin() + 20);
  EXPECT_EQ(Received(sim->ScannerInfo("one")), sent);
  ExpectBackTo(dialog);
  dialog.hide();
}

// The recent items take their paths from the lists, not from the item texts, where '&' is doubled:
// a recent package becomes the package, a recent part file is sent.
TEST_F(CommandsTest, RecentItemsTakeTheirPathsFromTheLists) {
  EnableCommands();
  UseFleet({SimFixture::Named("one")});
  const std::string package = sim->WritePackage("A&B") + "release.nfo";
  const std::string part = sim->WritePackage("parts & more") + "scan.qel";
  profile.WriteString("Recent Firmware Packages", "File1", "/pkg/gone/release.nfo");
  profile.WriteString("Recent Firmware Packages", "File2", package);
  profile.WriteString("Recent Firmware Parts", "File1", "/fw/older.qel");
  profile.WriteString("Recent Firmware Parts", "File2", part);
  MainDialog dialog(Services());
  ASSERT_TRUE(ShowAndSettle(dialog));
  ASSERT_EQ(dialog.engine().dialogState, kStateSelecting) << "no package yet";

  Choose(dialog, WindowCommand::kRecentPackage, 1);
  EXPECT_EQ(Combo(dialog, MainDialog::kPackageCombo)->currentText().toStdString(), package);
  EXPECT_EQ(dialog.engine().packagePath, package);
  EXPECT_EQ(dialog.engine().dialogState, kStateReady);
  EXPECT_EQ((*dialog.recentPackages)[0], "/pkg/gone/release.nfo") << "the list is unchanged";

  Choose(dialog, WindowCommand::kRecentPart, 1);
  DownloadEngine& engine = dialog.engine();
  EXPECT_EQ(engine.fwPartFiles[0], part);
  EXPECT_EQ(engine.fwPartCount, 1);
  EXPECT_EQ(engine.dialogState, kStateBusy);
  EXPECT_TRUE(EndsWith(dialog.messageLog(), "FW Part download selected (" + part + ")."));
  EXPECT_EQ((*dialog.recentParts)[0], "/fw/older.qel") << "a recent part stays where it is";
  ASSERT_TRUE(Settle(dialog));
  EXPECT_EQ(Received(sim->ScannerInfo("one")), std::vector<std::string>{"scan.qel"});
  ExpectBackTo(dialog);
  dialog.hide();
}

// A flash image is refused with more than one scanner found (also from the menu), and on a network
// scanner when a run with part files goes on after its search, which then ends with 1; from the
// menu a single network scanner takes it. flashImageMode is cleared with the job: refused, or
// ended.
TEST_F(CommandsTest, FlashImagesAreRefusedWithTwoScannersAndOnTheNetworkAfterTheSearch) {
  struct Row {
    const char* name;
    std::vector<json> fleet;
    bool commandLine;       // part files on the command line: StartFwPartDownload after the search
    const char* refusal;    // null: the job starts
  };
  const Row rows[] = {
      {"recent part from the menu, two scanners",
       {SimFixture::Named("one"), SimFixture::Named("two")}, false, kTwoScannersRefusal},
      {"command line, network scanner", {SimFixture::NetworkScanner("net", "10.0.0.7", "net")},
       true, kNetworkRefusal},
      {"recent part from the menu, network scanner",
       {SimFixture::NetworkScanner("net", "10.0.0.7", "net")}, false, nullptr},
  };
  EnableCommands();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UseFleet(row.fleet);
    const std::string image = sim->WritePackage("parts") + "flash-012500.qel";
    profile.WriteString("Recent Firmware Parts", "File1", image);
    const size_t boxesBefore = prompts.BoxCount();
    MainDialog dialog(Services());
    DownloadEngine& engine = dialog.engine();
    int code = -1;
    QObject::connect(&dialog, &QDialog::finished, [&code](int result) { code = result; });
    dialog.show();
    if (row.commandLine) {
      // A run with part files whose search selects the scanner (the run mode was chosen already).
      engine.commandLineParts = 1;
      engine.flashImageMode = 1;
      engine.fwPartFiles[0] = image;
      engine.fwPartCount = 1;
      ASSERT_TRUE(test::ProcessEventsUntil([&] { return code != -1; }));
      EXPECT_EQ(code, 1);
    } else {
      ASSERT_TRUE(Settle(dialog));
      if (row.fleet.size() > 1) PickScanner(dialog, 1);
      const int32_t state = engine.dialogState;
      if (row.refusal == nullptr) prompts.QueueAnswer(PromptAnswer::Yes);  // restore the identity?
      Choose(dialog, WindowCommand::kRecentPart);
      if (row.refusal != nullptr) {
        ExpectNoJob(dialog, state);
      } else {
        EXPECT_EQ(engine.dialogState, kStateBusy);
        ASSERT_TRUE(Settle(dialog));
        EXPECT_EQ(Received(sim->ScannerInfo("net")),
                  std::vector<std::string>{"flash-012500.qel"});
      }
      EXPECT_EQ(code, -1) << "an interactive run goes on";
    }
    EXPECT_EQ(engine.flashImageMode, 0);
    const std::vector<PromptRecord> boxes = prompts.Boxes();
    if (row.refusal != nullptr) {
      ASSERT_EQ(boxes.size(), boxesBefore + 1);
      EXPECT_EQ(boxes.back().text, row.refusal);
      EXPECT_EQ(boxes.back().icon, PromptIcon::Warning);
      EXPECT_FALSE(Contains(dialog.messageLog(), "FW Part download selected"));
    }
    dialog.hide();
  }
}

// A cancelled job leaves no scanner in the table, and none in the list: the two scanners of the
// last search cannot be picked again, so a flash image cannot go out beside a second scanner while the
// refusal would count none.
TEST_F(CommandsTest, AfterACancelledJobNoOldEntryLetsAFlashImageOutBesideASecondScanner) {
  EnableCommands();
  UseFleet({SimFixture::Named("one", {{"productId", "00"}}), SimFixture::Named("two")});
  const std::string image = sim->WritePackage("parts") + "flash-012500.qel";
  profile.WriteString("Recent Firmware Parts", "File1", image);
  const std::string package = Package();
  MainDialog dialog(Services());
  DownloadEngine& engine = dialog.engine();
  dialog.show();
  TypePackage(dialog, package);
  ASSERT_TRUE(Settle(dialog));
  PickScanner(dialog, 1);
  ASSERT_EQ(engine.dialogState, kStateReady);

  // The download asks for the model settings of the unset scanner; the user cancels.
  Button(dialog, MainDialog::kDownloadButton)->click();
  ASSERT_TRUE(Settle(dialog));
  ASSERT_EQ(prompts.ModelSettingsShown(), 1);
  ASSERT_TRUE(Contains(dialog.messageLog(), "Download cancelled!")) << dialog.messageLog();
  ASSERT_EQ(engine.scannerCount, 0);
  EXPECT_EQ(engine.dialogState, kStateIdle);
  EXPECT_TRUE(SelectorItems(dialog).empty());
  EXPECT_FALSE(dialog.windowMenu().Action(WindowCommand::kFwParts)->isEnabled());

  // The user tries the old first entry, then the recent flash image (say by its accelerator).
  const size_t boxesBefore = prompts.BoxCount();
  PickScanner(dialog, 1);
  EXPECT_NE(engine.dialogState, kStateReady);
  dialog.windowMenu().onCommand(WindowCommand::kRecentPart, 0);
  ExpectNoJob(dialog, engine.dialogState);
  const std::vector<PromptRecord> boxes = prompts.Boxes();
  ASSERT_EQ(boxes.size(), boxesBefore + 1);
  EXPECT_EQ(boxes.back().text, "No valid download scanner selected!");
  QApplication::processEvents();
  EXPECT_FALSE(IsWorkerRunning(engine));
  for (const char* name : {"one", "two"}) {
    const std::vector<std::string> received = Received(sim->ScannerInfo(name));
    EXPECT_EQ(std::count(received.begin(), received.end(), "flash-012500.qel"), 0) << name;
  }
  dialog.hide();
}

// Device details: the report of the selected scanner in an information box (a scanner without a
// MAC address text and without a previous build leaves out the one and says "- none -" for the
// other), or the error in an error box; the scanner is closed again either way.
TEST_F(CommandsTest, DeviceDetailsShowTheReportOrTheError) {
  struct Row {
    const char* name;
    const char* failOp;  // null: none
    PromptIcon icon;
    std::vector<std::string> has;
    std::vector<std::string> hasNot;
  };
  const Row rows[] = {
      {"report", nullptr, PromptIcon::Information,
       {"\t- Scanner Details -\r\n\r\nProduct Type:\t", "Previous Build ID:\t- none -\r\nBuild ID:\t\t12000\r\n",
        "Firmware Parts:\r\n\r\nmain.qel:\r\n   "},
       {"MAC Address:"}},
      {"open refused", "scanOpenScanner", PromptIcon::Error, {"Can't open selected scanner!"}, {}},
      {"read refused", "scanReadBuffer", PromptIcon::Error,
       {"Unable to read scanner information!"}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // No MAC address: the record's MAC address text is "- none -".
    UseFleet({SimFixture::Named("one", {{"mac", "00-00-00-00-00-00"}, {"previousBuild", ""}})});
    MainDialog dialog(Services());
    ASSERT_TRUE(ShowAndSettle(dialog));
    lib->ClearLog();
    if (row.failOp != nullptr) lib->Fail(row.failOp, -1);
    const size_t before = prompts.BoxCount();

    Choose(dialog, WindowCommand::kDeviceDetails);
    const std::vector<PromptRecord> boxes = prompts.Boxes();
    ASSERT_EQ(boxes.size(), before + 1);
    const PromptRecord& box = boxes.back();
    EXPECT_EQ(box.icon, row.icon);
    EXPECT_EQ(box.buttons, PromptButtons::Ok);
    for (const std::string& part : row.has) EXPECT_TRUE(Contains(box.text, part)) << box.text;
    for (const std::string& part : row.hasNot) EXPECT_FALSE(Contains(box.text, part)) << box.text;
    EXPECT_EQ(lib->Count("scanCloseScanner"),
              std::string(row.failOp ? row.failOp : "") == "scanOpenScanner" ? 0u : 1u);
    ExpectNoJob(dialog, kStateSelecting);
    dialog.hide();
  }
}

// A subclass that counts the wizard's runs (its seam answers the advanced mode).
class CountingWizardDialog : public MainDialog {
 public:
  using MainDialog::MainDialog;
  int runs = 0;

 protected:
  int RunWizard() override {
    ++runs;
    return MainDialog::RunWizard();
  }
};

// "Run Download Wizard" while a download job runs does nothing, neither then nor when the job has
// ended; afterwards it runs the wizard again.
TEST_F(CommandsTest, RunDownloadWizardDuringAJobDoesNothing) {
  UseFleet({SimFixture::Named("one")});
  test::CurrentFolder beside(sim->WritePackage("beside"));
  CountingWizardDialog dialog(Services());
  ASSERT_TRUE(ShowAndSettle(dialog));
  ASSERT_EQ(dialog.runs, 1);
  ASSERT_EQ(dialog.engine().dialogState, kStateReady);

  ClockBlock during(clock, clock.NowMilliseconds() + 14000);
  Button(dialog, MainDialog::kDownloadButton)->click();
  ASSERT_TRUE(test::ProcessEventsUntil([&] { return during.Reached(); }));
  Choose(dialog, WindowCommand::kRunWizard);
  QApplication::processEvents();
  EXPECT_EQ(dialog.runs, 1);
  EXPECT_EQ(dialog.engine().dialogState, kStateBusy);
  during.Release();
  ASSERT_TRUE(Settle(dialog));
  EXPECT_EQ(dialog.runs, 1);
  EXPECT_EQ(sim->ScannerInfo("one")["build"], 12500) << "the job went on";

  Choose(dialog, WindowCommand::kRunWizard);
  ASSERT_TRUE(test::ProcessEventsUntil([&] { return dialog.runs == 2; }));
  ASSERT_TRUE(Settle(dialog));
  dialog.hide();
}

// Pictures for a look by eye: the open window menu with recent items, its recent parts popup, and
// the device details report of a simulated scanner in the real Qt message box.
TEST_F(CommandsTest, PicturesOfTheMenuAndTheDeviceDetails) {
  EnableCommands();
  profile.WriteString("Recent Firmware Packages", "File1", "/srv/packages/12500 R&D/release.nfo");
  profile.WriteString("Recent Firmware Packages", "File2", "/srv/packages/12000/release.nfo");
  profile.WriteString("Recent Firmware Parts", "File1", "/srv/parts/flash-012500.qel");
  profile.WriteString("Recent Firmware Parts", "File2", "/srv/parts/main.qel");
  UseFleet({SimFixture::Named("front-desk", {{"parts",
                                              {{{"name", "main.qel"}, {"build", 12000},
                                                {"text", "Main controller 12000"}},
                                               {{"name", "scan.qel"}, {"build", 12000},
                                                {"text", "Scan engine 12000"}}}},
                                             {"previousBuild", "11800-main-3.20"}})});
  QtPrompts qtPrompts;
  MainDialogServices services = Services();
  services.prompts = &qtPrompts;
  MainDialog dialog(services);
  ASSERT_TRUE(ShowAndSettle(dialog));
  QDir().mkpath(QStringLiteral("/tmp/pellamar-commands"));

  QMenu* menu = dialog.windowMenu().menu();
  menu->popup(dialog.mapToGlobal(QPoint(dialog.width() - 10, 10)));
  ASSERT_TRUE(test::ProcessEventsUntil([&] { return menu->isVisible(); }, 2000));
  EXPECT_TRUE(menu->grab().save(QStringLiteral("/tmp/pellamar-commands/window_menu.png")));
  const std::pair<QMenu*, const char*> popups[] = {
      {dialog.windowMenu().recentPackagesMenu(), "recent_packages"},
      {dialog.windowMenu().recentPartsMenu(), "recent_parts"},
  };
  for (const auto& [popup, name] : popups) {
    popup->popup(menu->mapToGlobal(QPoint(menu->width(), 0)));
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return popup->isVisible(); }, 2000)) << name;
    EXPECT_TRUE(popup->grab().save(QStringLiteral("/tmp/pellamar-commands/%1.png").arg(name)));
    popup->hide();
  }
  menu->hide();

  QString shown;
  QTimer::singleShot(0, [&shown] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text();
      EXPECT_TRUE(box->grab().save(QStringLiteral("/tmp/pellamar-commands/device_details.png")));
      box->accept();
    }
  });
  Choose(dialog, WindowCommand::kDeviceDetails);
  EXPECT_TRUE(shown.startsWith(QStringLiteral("\t- Scanner Details -\n"))) << shown.toStdString();
  dialog.hide();
}

}  // namespace
}  // namespace pellamar
