// The main dialog's window menu: its items in each configuration, the greyed scanner commands,
// the recent lists' popups and the package combo, the ways to open it, About and the wizard item.
#include "ui/window_menu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <string>
#include <vector>

#include "main_dialog_fixture.h"
#include "service/service_jobs.h"
#include "ui/about_dialog.h"

namespace pellamar {
namespace {

using nlohmann::json;
using test::MainDialogTest;

// The item an action stands for: the command's name, with the entry for a recent item, and "?"
// for an action without a command. The action's object name must say the same.
std::string ItemName(const QAction* action) {
  const std::optional<WindowCommandItem> item = WindowCommandOf(action);
  if (!item) return "?";
  std::string name = WindowCommandName(item->command);
  if (item->command == WindowCommand::kRecentPackage ||
      item->command == WindowCommand::kRecentPart) {
    name += std::to_string(item->entry);
  } else if (item->command == WindowCommand::kServiceJob) {
    const ServiceJob* job = FindServiceJob(static_cast<JobKind>(item->entry));
    EXPECT_NE(job, nullptr) << item->entry;
    if (job != nullptr) name = job->commandName;
  } else {
    EXPECT_EQ(item->entry, 0) << name;
  }
  EXPECT_EQ(action->objectName().toStdString(), name);
  return name;
}

// The items of a menu in order: "-" for a separator, "text #command" for an item (with " grey"
// when disabled), "text { ... }" for a popup with its items.
std::vector<std::string> Items(const QMenu* menu) {
  std::vector<std::string> items;
  for (const QAction* action : menu->actions()) {
    if (action->isSeparator()) {
      items.push_back("-");
    } else if (action->menu() != nullptr) {
      std::string popup = action->text().toStdString() + " {";
      for (const std::string& item : Items(action->menu())) popup += " " + item + ";";
      items.push_back(popup + " }");
    } else {
      items.push_back(action->text().toStdString() + " #" + ItemName(action) +
                      (action->isEnabled() ? "" : " grey"));
    }
  }
  return items;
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

class WindowMenuTest : public MainDialogTest {};

TEST_F(WindowMenuTest, HoldsTheItemsOfItsConfigurationInOrder) {
  struct Row {
    const char* name;
    bool packageBesideProgram;
    bool fwPartsEnabled;
    bool productIdEnabled;
    std::vector<std::string> items;
  };
  const Row rows[] = {
      {"package beside the program, wizard mode", true, true, false,
       {"-", "Run Download Wizard #runWizard", "-", "Download data &file(s) #dataFiles grey", "-",
        "&Device Details #deviceDetails grey", "-", "Erase Parameter Blocks #erase grey", "-",
        "&About Pellamar... #about"}},
      {"neither enabling flag", false, false, false,
       {"-", "Download data &file(s) #dataFiles grey", "-",
        "&Recent Firmware Packages { - no packages - #noPackages grey; }", "-",
        "&Device Details #deviceDetails grey", "-", "&About Pellamar... #about"}},
      {"parts and product identity enabled, empty recent lists", false, true, true,
       {"-", "Download data &file(s) #dataFiles grey", "-", "&Download Firmware Part(s) #fwParts",
        "Recent Firmware &Parts { - no parts - #noParts grey; }", "-",
        "&Recent Firmware Packages { - no packages - #noPackages grey; }", "-",
        "&Device Details #deviceDetails grey", "-", "&Change Model Settings #modelSettings grey",
        "Change More Model Settings #moreModelSettings grey", "Erase Parameter Blocks #erase grey",
        "-", "&About Pellamar... #about"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string current = Folder() + "/current-" + std::to_string(&row - rows);
    std::filesystem::create_directories(current);
    if (row.packageBesideProgram) test::WriteFile(current + "/release.nfo");
    test::CurrentFolder inCurrent(current);
    profile.WriteString("RD-VERSION", "Download FW Parts", row.fwPartsEnabled ? "Yes" : "");
    profile.WriteString("FACTORY-VERSION", "Change Product ID", row.productIdEnabled ? "Yes" : "");

    MainDialog dialog(Services());
    dialog.show();
    EXPECT_EQ(Items(dialog.windowMenu().menu()), row.items);
    EXPECT_EQ(dialog.recentPackages != nullptr, !row.packageBesideProgram);
    EXPECT_EQ(dialog.recentParts != nullptr, !row.packageBesideProgram && row.fwPartsEnabled);
    dialog.hide();
  }
}

// The recent lists are read from the profile when the menu is built: the popups list them most
// recent first; the package combo lists the packages sorted, its text the package path.
TEST_F(WindowMenuTest, RecentListsFillTheirPopupsAndThePackageCombo) {
  profile.WriteString("RD-VERSION", "Download FW Parts", "Yes");
  profile.WriteString("Recent Firmware Packages", "File1", "/pkg/b/release.nfo");
  profile.WriteString("Recent Firmware Packages", "File2", "/pkg/A&B/release.nfo");
  profile.WriteString("Recent Firmware Packages", "File4", "/pkg/c/release.nfo");
  profile.WriteString("Recent Firmware Parts", "File1", "/fw/main.qel");

  MainDialog dialog(Services());
  dialog.show();
  WindowMenu& menu = dialog.windowMenu();
  EXPECT_EQ(Items(menu.recentPackagesMenu()),
            (std::vector<std::string>{"/pkg/b/release.nfo #recentPackage0",
                                      "/pkg/A&&B/release.nfo #recentPackage1",
                                      "/pkg/c/release.nfo #recentPackage2"}));
  EXPECT_EQ(Items(menu.recentPartsMenu()),
            (std::vector<std::string>{"/fw/main.qel #recentPart0"}));

  QComboBox* combo = Combo(dialog, MainDialog::kPackageCombo);
  std::vector<std::string> listed;
  for (int i = 0; i < combo->count(); ++i) listed.push_back(combo->itemText(i).toStdString());
  EXPECT_EQ(listed, (std::vector<std::string>{"/pkg/A&B/release.nfo", "/pkg/b/release.nfo",
                                              "/pkg/c/release.nfo"}));
  EXPECT_EQ(combo->currentText(), "");

  // A package used or browsed for goes first; the combo keeps the path as its text.
  dialog.engine().packagePath = "/pkg/new/release.nfo";
  dialog.recentPackages->Add(dialog.engine().packagePath);
  dialog.RefreshRecentPackages();
  EXPECT_EQ(Items(menu.recentPackagesMenu()).front(), "/pkg/new/release.nfo #recentPackage0");
  EXPECT_EQ(combo->count(), 4);
  EXPECT_EQ(combo->currentText(), "/pkg/new/release.nfo");
  dialog.hide();
}

// The scanner commands are greyed until a scanner is selected, and again while a search or a job
// runs; About, the wizard item and the placeholders keep their state.
TEST_F(WindowMenuTest, ScannerCommandsFollowTheScannerSelection) {
  profile.WriteString("RD-VERSION", "Download FW Parts", "Yes");
  profile.WriteString("FACTORY-VERSION", "Change Product ID", "Yes");
  profile.WriteString("Recent Firmware Packages", "File1", "/pkg/a/release.nfo");
  UseFleet({SimFixture::Named("one"), SimFixture::Named("two")});
  MainDialog dialog(Services());
  ASSERT_TRUE(ShowAndSettle(dialog));
  WindowMenu& menu = dialog.windowMenu();
  const std::vector<WindowCommandItem> scannerCommands = {
      {WindowCommand::kDeviceDetails},
      {WindowCommand::kDataFiles},
      {WindowCommand::kFwParts},
      {WindowCommand::kServiceJob, static_cast<int>(JobKind::kModelSettings)},
      {WindowCommand::kServiceJob, static_cast<int>(JobKind::kProductIdentity)},
      {WindowCommand::kServiceJob, static_cast<int>(JobKind::kEraseParameterBlocks)},
      {WindowCommand::kRecentPackage}};
  const auto enabled = [&](WindowCommandItem item) {
    QAction* action = menu.Action(item.command, item.entry);
    EXPECT_NE(action, nullptr) << WindowCommandName(item.command) << item.entry;
    return action != nullptr && action->isEnabled();
  };
  const auto name = [](WindowCommandItem item) {
    return std::string(WindowCommandName(item.command)) + std::to_string(item.entry);
  };
  for (WindowCommandItem command : scannerCommands) {
    EXPECT_FALSE(enabled(command)) << "placeholder " << name(command);
  }

  PickScanner(dialog, 2);
  for (WindowCommandItem command : scannerCommands) {
    EXPECT_TRUE(enabled(command)) << name(command);
  }
  EXPECT_FALSE(enabled({WindowCommand::kNoParts})) << "a placeholder stays greyed";
  EXPECT_TRUE(enabled({WindowCommand::kAbout}));

  PickScanner(dialog, 0);
  for (WindowCommandItem command : scannerCommands) {
    EXPECT_FALSE(enabled(command)) << name(command);
  }

  PickScanner(dialog, 1);
  Button(dialog, MainDialog::kSearchButton)->click();
  QApplication::processEvents();
  ASSERT_TRUE(Settle(dialog));
  for (WindowCommandItem command : scannerCommands) {
    EXPECT_FALSE(enabled(command)) << "after a search " << name(command);
  }
  dialog.hide();
}

// The menu opens from the button in the window's top corner, by a right click on the window and
// by Alt+Space.
TEST_F(WindowMenuTest, OpensFromItsButtonByRightClickAndByAltSpace) {
  MainDialog dialog(Services());
  ASSERT_TRUE(ShowAndSettle(dialog));
  QApplication::setActiveWindow(&dialog);
  QMenu* menu = dialog.windowMenu().menu();
  auto* button = dialog.findChild<QToolButton*>(MainDialog::kWindowMenuButtonName);
  ASSERT_NE(button, nullptr);
  EXPECT_LT(button->geometry().top(), 20) << "in the top corner";
  EXPECT_GT(button->geometry().left(), dialog.width() / 2);

  using Open = std::function<void()>;
  const std::vector<std::pair<const char*, Open>> ways = {
      {"button", [&] { button->click(); }},
      {"right click",
       [&] {
         QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                 dialog.mapToGlobal(QPoint(5, 5)));
         QApplication::sendEvent(&dialog, &event);
       }},
      {"Alt+Space",
       [&] {
         QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Space, Qt::AltModifier);
         QApplication::sendEvent(dialog.focusWidget(), &press);
         QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::AltModifier);
         QApplication::sendEvent(dialog.focusWidget(), &key);
       }},
  };
  for (const auto& [name, open] : ways) {
    open();
    EXPECT_TRUE(test::ProcessEventsUntil([&] { return menu->isVisible(); }, 2000)) << name;
    menu->hide();
  }

  // A look at the open menu, with a scanner's commands enabled.
  dialog.EnableScannerCommands(true);
  button->click();
  ASSERT_TRUE(test::ProcessEventsUntil([&] { return menu->isVisible(); }, 2000));
  QDir().mkpath(QStringLiteral("/tmp/pellamar-main"));
  EXPECT_TRUE(menu->grab().save(QStringLiteral("/tmp/pellamar-main/window_menu.png")));
  menu->hide();
  dialog.hide();
}

TEST_F(WindowMenuTest, AboutOpensTheAboutBox) {
  MainDialog dialog(Services());
  ASSERT_TRUE(ShowAndSettle(dialog));
  QString shown;
  QTimer::singleShot(0, [&shown] {
    if (auto* about = qobject_cast<AboutDialog*>(QApplication::activeModalWidget())) {
      shown = about->windowTitle();
      about->accept();
    }
  });
  dialog.windowMenu().Action(WindowCommand::kAbout)->trigger();
  EXPECT_EQ(shown, "About Scanner Firmware Download");
  dialog.hide();
}

// "Run Download Wizard" runs the wizard again, but not while a search or a job runs.
TEST_F(WindowMenuTest, RunDownloadWizardRunsTheWizardUnlessAWorkerRuns) {
  const std::string current = Folder() + "/current";
  test::WriteFile(current + "/release.nfo");
  test::CurrentFolder inCurrent(current);
  CountingWizardDialog dialog(Services());
  ASSERT_TRUE(ShowAndSettle(dialog));
  ASSERT_EQ(dialog.runs, 1);
  QAction* wizard = dialog.windowMenu().Action(WindowCommand::kRunWizard);
  ASSERT_NE(wizard, nullptr);

  for (int32_t state : {kStateSearching, kStateBusy}) {
    dialog.engine().dialogState = state;
    dialog.engine().wizardMode = 0;
    wizard->trigger();
    QApplication::processEvents();
    EXPECT_EQ(dialog.runs, 1) << state;
    EXPECT_EQ(dialog.engine().wizardMode, 0) << state;
  }
  dialog.engine().dialogState = kStateIdle;
  wizard->trigger();
  ASSERT_TRUE(test::ProcessEventsUntil([&] { return dialog.runs == 2; }));
  EXPECT_EQ(dialog.engine().wizardMode, 1);
  ASSERT_TRUE(Settle(dialog));
  dialog.hide();
}

}  // namespace
}  // namespace pellamar
