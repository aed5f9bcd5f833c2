// The scanner selection page: the search, the list and its marks, the selection rule, the flash
// image rules with the restore boxes, Refresh, Back, Next and cancelling a search.
#include <QAction>
#include <QCheckBox>
#include <QItemSelection>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "wizard/scanner_selection_page.h"
#include "wizard/wizard_fixture.h"

namespace pellamar::test {
namespace {

using nlohmann::json;

constexpr int kWelcomePage = 0;
constexpr int kConnectPage = 1;
constexpr int kScannerPage = 2;
constexpr int kReadyPage = 3;

const std::string kPackageWizardTitle = "Scanner Firmware Wizard (Build 12500-main-3.22)";

// A scanner already at the build of the simulator's package.
json Updated(const std::string& name) {
  return SimFixture::Named(
      name, {{"firmware", {{"build", 12500}}},
             {"parts",
              {{{"name", "main.qel"}, {"build", 12500}, {"text", "Main controller 12500"}},
               {{"name", "scan.qel"}, {"build", 12500}, {"text", "Scan engine 12500"}}}}});
}
// A scanner that the package updates (build 12000).
json Older(const std::string& name, const json& overrides = json::object()) {
  return SimFixture::Named(name, overrides);
}
json Unsupported(const std::string& name) {
  return SimFixture::Named(name, {{"supportLevel", 5}});
}
std::vector<json> OlderFleet(int count) {
  std::vector<json> fleet;
  for (int i = 1; i <= count; ++i) fleet.push_back(Older("scanner-" + std::to_string(i)));
  return fleet;
}

class ScannerSelectionPageTest : public WizardTest {
 protected:
  static QListWidget* List(WizardSheet& sheet) {
    return PageControl<QListWidget>(sheet, kScannerPage, ScannerSelectionPage::kScannerList);
  }
  static QLabel* InfoLine(WizardSheet& sheet) {
    return PageControl<QLabel>(sheet, kScannerPage, ScannerSelectionPage::kInfoLine);
  }
  static QWidget* Control(WizardSheet& sheet, const char* id) {
    return PageControl(sheet, kScannerPage, id);
  }
  static QCheckBox* Box(WizardSheet& sheet, const char* id) {
    return PageControl<QCheckBox>(sheet, kScannerPage, id);
  }
  static std::string ListTitle(WizardSheet& sheet) {
    return PageControl<QLineEdit>(sheet, kScannerPage, ScannerSelectionPage::kListTitle)
        ->text()
        .toStdString();
  }
  static std::vector<std::string> Lines(WizardSheet& sheet) {
    std::vector<std::string> lines;
    QListWidget* list = List(sheet);
    for (int i = 0; i < list->count(); ++i) lines.push_back(list->item(i)->text().toStdString());
    return lines;
  }
  static std::vector<int> SelectedRows(WizardSheet& sheet) {
    std::vector<int> rows;
    QListWidget* list = List(sheet);
    for (int i = 0; i < list->count(); ++i) {
      if (list->item(i)->isSelected()) rows.push_back(i);
    }
    return rows;
  }
  std::vector<int> CheckedEntries() {
    std::vector<int> rows;
    for (int i = 0; i < engine().scannerCount; ++i) {
      if (engine().scanners[static_cast<size_t>(i)].wizardChecked) rows.push_back(i);
    }
    return rows;
  }
  // The user adds a line to the selection (Ctrl-click): it gets the focus and is selected.
  static void CtrlClick(WizardSheet& sheet, int row) {
    QListWidget* list = List(sheet);
    list->setCurrentItem(list->item(row), QItemSelectionModel::Select);
  }
  // The user clicks a line: it alone is selected and has the focus.
  static void ClickLine(WizardSheet& sheet, int row) {
    QListWidget* list = List(sheet);
    list->setCurrentItem(list->item(row), QItemSelectionModel::ClearAndSelect);
  }
  // The user adds the lines first to last at once (Shift-click); last gets the focus.
  static void ShiftClick(WizardSheet& sheet, int first, int last) {
    QListWidget* list = List(sheet);
    list->setCurrentItem(list->item(last), QItemSelectionModel::NoUpdate);
    const QModelIndex top = list->model()->index(first, 0);
    const QModelIndex bottom = list->model()->index(last, 0);
    list->selectionModel()->select(QItemSelection(top, bottom), QItemSelectionModel::Select);
  }
  // A double-click on a line; the clicks before it have set the selection.
  static void DoubleClick(WizardSheet& sheet, int row) {
    QListWidget* list = List(sheet);
    emit list->itemDoubleClicked(list->item(row));
  }
  static bool AdvancedModeEnabled(WizardSheet& sheet) {
    if (QAction* advanced = FindWindowCommand(sheet.WindowMenu(), WindowCommand::kAdvancedMode)) {
      return advanced->isEnabled();
    }
    ADD_FAILURE() << "no \"&Advanced Mode\" in the window menu";
    return false;
  }

  // Runs the event loop until a worker waits in the library call that lib holds (the page
  // starts the search from its handler of the library's opening).
  bool WaitForHold() {
    return ProcessEventsUntil([&] { return lib->WaitHeld(std::chrono::milliseconds(0)); });
  }
  // Runs the event loop until the page's search has reported (or the wizard has ended).
  bool WaitForSearch(WizardSheet& sheet) {
    QWidget* bar = Control(sheet, ScannerSelectionPage::kProgressBar);
    return WaitForWorkers() &&
           ProcessEventsUntil([&] { return bar->isHidden() || !sheet.isVisible(); });
  }
  // From the welcome page to the scanner page as the user goes there (Next once in a flash image
  // run, twice in a package run).
  static bool ClickToScannerPage(WizardSheet& sheet) {
    for (int clicks = 0; sheet.ActiveIndex() != kScannerPage; ++clicks) {
      if (clicks == 2 || !Click(sheet, kNext)) return false;
    }
    return true;
  }
  // The same, and the end of the page's search.
  bool ReachScannerPage(WizardSheet& sheet) {
    return ClickToScannerPage(sheet) && WaitForSearch(sheet);
  }
  // A package run over this fleet; script runs once the scanner page's search has ended.
  int RunPackage(std::vector<json> fleet, const std::function<void(WizardSheet&)>& script) {
    UseFleet(std::move(fleet));
    UsePackage();
    return RunWizard(kWelcomePage, [&](WizardSheet& sheet) {
      ASSERT_TRUE(ReachScannerPage(sheet));
      script(sheet);
    });
  }
  // The same for a flash image run.
  int RunFlashImage(std::vector<json> fleet, const std::function<void(WizardSheet&)>& script) {
    UseFleet(std::move(fleet));
    UseFlashImage();
    return RunWizard(kWelcomePage, [&](WizardSheet& sheet) {
      ASSERT_TRUE(ReachScannerPage(sheet));
      script(sheet);
    });
  }

  std::vector<PromptRecord> BoxesSince(size_t first) {
    std::vector<PromptRecord> boxes = prompts.Boxes();
    boxes.erase(boxes.begin(), boxes.begin() + static_cast<std::ptrdiff_t>(
                                                   std::min(first, boxes.size())));
    return boxes;
  }
};

struct ExpectedBox {
  std::string text;
  std::string caption;
  PromptIcon icon;
};

void ExpectBoxes(const std::vector<PromptRecord>& boxes, const std::vector<ExpectedBox>& expected) {
  ASSERT_EQ(boxes.size(), expected.size());
  for (size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_EQ(boxes[i].text, expected[i].text);
    EXPECT_EQ(boxes[i].caption, expected[i].caption);
    EXPECT_EQ(boxes[i].icon, expected[i].icon);
    EXPECT_EQ(boxes[i].buttons, PromptButtons::Ok);
  }
}

// Every text of the page: while searching and cancelling, after the search by what it found (the
// list, its title, the info line, the hint, the page's boxes), and the boxes the user's choices
// and the flash image refusals raise.
TEST_F(ScannerSelectionPageTest, TextsBySituation) {
  const std::string plain = "Detected scanners";
  const std::string marked = "Detected scanners   (scanners marked with ** are already updated)";
  const std::string refresh = "Click Refresh to search for scanners or click Cancel to quit.";
  const std::string hint = "Use Ctrl key + left mouse button for multiple scanner selection";

  // Searching, then cancelling.
  lib->Hold("scanInquiry");
  UsePackage();
  RunWizard(kWelcomePage, [&](WizardSheet& sheet) {
    ASSERT_TRUE(ClickToScannerPage(sheet));
    ASSERT_TRUE(WaitForHold());
    QApplication::processEvents();
    EXPECT_EQ(Lines(sheet), std::vector<std::string>{"Searching for scanners..."});
    EXPECT_EQ(ListTitle(sheet), plain);
    EXPECT_TRUE(InfoLine(sheet)->isHidden());
    ASSERT_TRUE(Click(sheet, kCancel));
    EXPECT_EQ(InfoLine(sheet)->text().toStdString(), "Canceling, please wait...");
    lib->Release();
    EXPECT_TRUE(WaitForEnd(sheet));
  });
  ResetEngine();

  struct Found {
    const char* what;
    std::vector<json> fleet;
    json library;
    bool flash;
    std::vector<std::string> lines;
    std::string title;
    std::string info;
    bool hint;
    std::vector<ExpectedBox> boxes;  // the page's own, after the library's
  };
  const std::vector<Found> found = {
      {"one scanner", {Older("alpha")}, {}, false, {"USB - alpha (Build-12000)"}, plain,
       "Please select a scanner from above list and click Next to continue.", false, {}},
      {"two, one marked", {Older("alpha"), Updated("beta")}, {}, false,
       {"USB - alpha (Build-12000)", "USB - beta (Build-12500)  **"}, marked,
       "Please select one or more scanners from above list and click Next to continue.", true,
       {}},
      {"all marked", {Updated("alpha"), Updated("beta")}, {}, false,
       {"USB - alpha (Build-12500)  **", "USB - beta (Build-12500)  **"}, marked,
       "Click Refresh to search for more scanners or click Cancel to quit.", false,
       {{"All scanners found are already updated with the firmware in this package.",
         kPackageWizardTitle, PromptIcon::Information}}},
      {"one unsupported", {Unsupported("alpha")}, {}, false, {"Found 1 unsupported scanner!"},
       plain, refresh, false, {}},
      {"two unsupported", {Unsupported("alpha"), Unsupported("beta")}, {}, false,
       {"Found 2 unsupported scanners!"}, plain, refresh, false, {}},
      {"none", {}, {}, false, {"No scanners found!"}, plain, refresh, false, {}},
      {"library not open", {Older("alpha")}, {{"openResult", -111}}, false,
       {"No scanners found!"}, plain, refresh, false, {}},
      {"flash image", {Older("alpha")}, {}, true, {"USB - alpha (Build-12000)"}, plain,
       "Please select a scanner from above list and click Next to continue.", false, {}},
  };
  for (const Found& row : found) {
    SCOPED_TRACE(row.what);
    UseFleet(row.fleet, row.library);
    if (row.flash) {
      UseFlashImage();
    } else {
      UsePackage();
    }
    // A library that cannot be opened raises its own box first.
    const size_t before = prompts.BoxCount() + (row.library.empty() ? 0 : 1);
    RunWizard(kWelcomePage, [&](WizardSheet& sheet) {
      ASSERT_TRUE(ClickToScannerPage(sheet));
      ASSERT_TRUE(WaitForSearch(sheet));
      EXPECT_EQ(Lines(sheet), row.lines);
      EXPECT_EQ(ListTitle(sheet), row.title);
      EXPECT_EQ(InfoLine(sheet)->text().toStdString(), row.info);
      EXPECT_FALSE(InfoLine(sheet)->isHidden());
      auto* hintLabel = PageControl<QLabel>(sheet, kScannerPage, ScannerSelectionPage::kHint);
      EXPECT_EQ(!hintLabel->isHidden(), row.hint);
      EXPECT_EQ(hintLabel->text().toStdString(), hint);
    });
    ExpectBoxes(BoxesSince(before), row.boxes);
    ResetEngine();
  }

  struct Raised {
    const char* what;
    std::function<void()> run;
    ExpectedBox box;
  };
  const std::vector<Raised> raised = {
      {"fifth selection",
       [&] {
         RunPackage(OlderFleet(5), [&](WizardSheet& sheet) {
           for (int row = 0; row < 5; ++row) CtrlClick(sheet, row);
         });
       },
       {"You have reached the maximum number of selectable scanners!", "WARNING!",
        PromptIcon::Information}},
      {"updated scanner selected",
       [&] { RunPackage({Older("a"), Updated("b")}, [&](WizardSheet& s) { CtrlClick(s, 1); }); },
       {"The scanner you have selected is already updated with the firmware in this package.",
        kPackageWizardTitle, PromptIcon::Information}},
      {"flash image, two scanners",
       [&] { RunFlashImage({Older("a"), Older("b")}, [](WizardSheet&) {}); },
       {"You can't update flash image when you have more than one scanner connected to your PC\n",
        "Flash Image Download", PromptIcon::Warning}},
      {"flash image, network scanner",
       [&] {
         RunFlashImage({SimFixture::NetworkScanner("net", "10.0.0.7", "net-host")},
                       [](WizardSheet&) {});
       },
       {"Your scanner is a network connected scanner. You can't update flash images over "
        "Ethernet\n",
        "Flash Image Download", PromptIcon::Warning}},
  };
  for (const Raised& row : raised) {
    SCOPED_TRACE(row.what);
    const size_t before = prompts.BoxCount();
    row.run();
    ExpectBoxes(BoxesSince(before), {row.box});
    ResetEngine();
  }
}

// While the search runs the list is disabled and holds only the searching line, no button but
// Cancel is offered and "&Advanced Mode" is greyed; the search's end gives all of them back.
TEST_F(ScannerSelectionPageTest, SearchingStateHoldsTheUserBack) {
  UseFleet({Older("alpha"), Updated("beta"), Older("gamma")});
  EnableFwParts();  // the window menu has "&Advanced Mode"
  UsePackage();
  lib->Hold("scanInquiry", 2);
  RunWizard(kWelcomePage, [&](WizardSheet& sheet) {
    ASSERT_TRUE(ClickToScannerPage(sheet));
    ASSERT_TRUE(WaitForHold());
    QApplication::processEvents();
    EXPECT_FALSE(List(sheet)->isEnabled());
    EXPECT_EQ(List(sheet)->count(), 1);
    EXPECT_FALSE(Offered(sheet, kBack));
    EXPECT_FALSE(Offered(sheet, kNext));
    EXPECT_TRUE(Offered(sheet, kCancel));
    EXPECT_FALSE(AdvancedModeEnabled(sheet));
    EXPECT_FALSE(Control(sheet, ScannerSelectionPage::kProgressBar)->isHidden());
    EXPECT_TRUE(Control(sheet, ScannerSelectionPage::kRefreshButton)->isHidden());
    Grab(sheet, QStringLiteral("page3_searching"));
    lib->Release();
    ASSERT_TRUE(WaitForSearch(sheet));
    EXPECT_TRUE(List(sheet)->isEnabled());
    EXPECT_EQ(List(sheet)->count(), 3);
    EXPECT_TRUE(AdvancedModeEnabled(sheet));
    EXPECT_TRUE(Offered(sheet, kBack));
    EXPECT_FALSE(Offered(sheet, kNext));
    EXPECT_FALSE(Control(sheet, ScannerSelectionPage::kRefreshButton)->isHidden());
  });
}

// The bar steps 20, 40 ... 100, 20 once per progress message of the library opening and the
// search, whatever percent they carry; a new search starts again at 20.
TEST_F(ScannerSelectionPageTest, ProgressBarStepsDuringTheSearch) {
  UseFleet(OlderFleet(6));
  UsePackage();
  RunWizard(kWelcomePage, [&](WizardSheet& sheet) {
    std::vector<int> values;
    auto* bar = PageControl<QProgressBar>(sheet, kScannerPage, ScannerSelectionPage::kProgressBar);
    QObject::connect(bar, &QProgressBar::valueChanged, bar, [&](int v) { values.push_back(v); });
    const auto expectSteps = [&] {
      // One message of the library opening, one at the search's start and one per scanner.
      ASSERT_EQ(values.size(), 8u);
      for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i], 20 * static_cast<int>(i % 5 + 1)) << "step " << i;
      }
    };
    ASSERT_TRUE(ReachScannerPage(sheet));
    expectSteps();
    values.clear();
    qobject_cast<QPushButton*>(Control(sheet, ScannerSelectionPage::kRefreshButton))->click();
    ASSERT_TRUE(WaitForSearch(sheet));
    expectSteps();
  });
}

// A part file run comes to the page straight from the welcome page: no Back, and no scanner is
// marked or refused, even one at the build of a package beside the program.
TEST_F(ScannerSelectionPageTest, PartFileRunHasNoBackAndNoMarks) {
  UseFleet({Older("alpha"), Updated("beta")});
  UsePackage();
  UsePartFiles();
  RunWizard(kScannerPage, [&](WizardSheet& sheet) {
    ASSERT_TRUE(WaitForSearch(sheet));
    ASSERT_EQ(List(sheet)->count(), 2);
    for (const std::string& line : Lines(sheet)) EXPECT_EQ(line.find("**"), std::string::npos);
    EXPECT_EQ(ListTitle(sheet).find("**"), std::string::npos);
    EXPECT_FALSE(Offered(sheet, kBack));
    CtrlClick(sheet, 1);
    EXPECT_EQ(SelectedRows(sheet), std::vector<int>{1});
    EXPECT_EQ(CheckedEntries(), std::vector<int>{1});
    EXPECT_TRUE(Offered(sheet, kNext));
    EXPECT_FALSE(Offered(sheet, kBack));
  });
  EXPECT_EQ(prompts.BoxCount(), 0u);
}

// Back leads to where the run came from: the connect page, or the welcome page of a flash image
// run (which skipped the connect page on its way here).
TEST_F(ScannerSelectionPageTest, BackGoesWhereTheRunCameFrom) {
  struct Row {
    bool flash;
    int nextClicks;
    int backTo;
  };
  for (const Row& row : {Row{false, 2, kConnectPage}, Row{true, 1, kWelcomePage}}) {
    SCOPED_TRACE(row.flash ? "flash image" : "package");
    UseFleet({Older("alpha")});
    if (row.flash) {
      UseFlashImage();
    } else {
      UsePackage();
    }
    RunWizard(kWelcomePage, [&](WizardSheet& sheet) {
      for (int i = 0; i < row.nextClicks; ++i) ASSERT_TRUE(Click(sheet, kNext));
      ASSERT_EQ(sheet.ActiveIndex(), kScannerPage);
      ASSERT_TRUE(WaitForSearch(sheet));
      EXPECT_TRUE(Offered(sheet, kBack));
      ASSERT_TRUE(Click(sheet, kBack));
      EXPECT_EQ(sheet.ActiveIndex(), row.backTo);
    });
    ResetEngine();
  }
}

// Each activation searches again and forgets the earlier choice.
TEST_F(ScannerSelectionPageTest, ComingBackSearchesAgain) {
  RunPackage({Older("alpha"), Older("beta")}, [&](WizardSheet& sheet) {
    ClickLine(sheet, 1);
    ASSERT_TRUE(Click(sheet, kNext));
    ASSERT_EQ(sheet.ActiveIndex(), kReadyPage);
    lib->Hold("scanInquiry");
    ASSERT_TRUE(Click(sheet, kBack));
    ASSERT_EQ(sheet.ActiveIndex(), kScannerPage);
    ASSERT_TRUE(WaitForHold());
    // Emptying the list is no choice of the user's: no button comes back during the search.
    EXPECT_EQ(List(sheet)->count(), 1);
    EXPECT_FALSE(List(sheet)->isEnabled());
    EXPECT_FALSE(Offered(sheet, kBack));
    EXPECT_FALSE(Offered(sheet, kNext));
    lib->Release();
    ASSERT_TRUE(WaitForSearch(sheet));
    EXPECT_EQ(List(sheet)->count(), 2);
    EXPECT_TRUE(SelectedRows(sheet).empty());
    EXPECT_FALSE(Offered(sheet, kNext));
  });
}

// Three scanners, one already updated: its line is marked, and choosing it brings the box and
// takes it back out, also beside other chosen lines.
TEST_F(ScannerSelectionPageTest, MarkedScannerCannotBeChosen) {
  RunPackage({Older("alpha"), Updated("beta"), Older("gamma")}, [&](WizardSheet& sheet) {
    EXPECT_TRUE(List(sheet)->item(1)->text().endsWith(QStringLiteral("**")));
    CtrlClick(sheet, 1);
    EXPECT_EQ(prompts.BoxCount(), 1u);
    EXPECT_TRUE(SelectedRows(sheet).empty());
    EXPECT_FALSE(Offered(sheet, kNext));
    EXPECT_EQ(engine().selectedScannerCount, 0);

    CtrlClick(sheet, 0);
    CtrlClick(sheet, 2);
    EXPECT_EQ(SelectedRows(sheet), (std::vector<int>{0, 2}));
    EXPECT_EQ(CheckedEntries(), (std::vector<int>{0, 2}));
    EXPECT_EQ(engine().selectedScannerCount, 2);
    EXPECT_TRUE(Offered(sheet, kNext));
    EXPECT_TRUE(Offered(sheet, kBack));
    Grab(sheet, QStringLiteral("page3_list"));

    CtrlClick(sheet, 1);
    EXPECT_EQ(prompts.BoxCount(), 2u);
    EXPECT_EQ(SelectedRows(sheet), (std::vector<int>{0, 2}));
    EXPECT_EQ(CheckedEntries(), (std::vector<int>{0, 2}));
    EXPECT_EQ(engine().selectedScannerCount, 2);
    EXPECT_TRUE(Offered(sheet, kNext));
  });
}

// All scanners updated: Refresh or Cancel, never Next, whatever the user clicks.
TEST_F(ScannerSelectionPageTest, AllMarkedNeverOffersNext) {
  RunPackage({Updated("alpha"), Updated("beta")}, [&](WizardSheet& sheet) {
    EXPECT_EQ(prompts.BoxCount(), 1u);
    EXPECT_FALSE(Offered(sheet, kNext));
    EXPECT_FALSE(Control(sheet, ScannerSelectionPage::kRefreshButton)->isHidden());
    ClickLine(sheet, 0);
    CtrlClick(sheet, 1);
    EXPECT_EQ(prompts.BoxCount(), 3u);
    EXPECT_TRUE(SelectedRows(sheet).empty());
    EXPECT_FALSE(Offered(sheet, kNext));
    EXPECT_TRUE(Offered(sheet, kBack));
  });
}

// At most four: a fifth line added is refused and the four stay chosen; a range that goes beyond
// four, by one line or by more, returns to the choice made before it, in the list as in the engine.
TEST_F(ScannerSelectionPageTest, FifthSelectionIsRefused) {
  struct Range {
    const char* what;
    std::vector<int> chosen;  // a click on the first, Ctrl-clicks on the rest
    int first;
    int last;
  };
  const Range ranges[] = {
      {"six lines from one chosen", {0}, 1, 5},
      {"exactly five lines from one chosen", {0}, 1, 4},
      {"five lines from two chosen", {0, 1}, 2, 4},
      {"a range over chosen lines reaching five", {1, 2}, 0, 4},
  };
  RunPackage(OlderFleet(6), [&](WizardSheet& sheet) {
    for (int row = 0; row < 4; ++row) CtrlClick(sheet, row);
    EXPECT_EQ(prompts.BoxCount(), 0u);
    EXPECT_EQ(engine().selectedScannerCount, 4);

    CtrlClick(sheet, 4);
    EXPECT_EQ(prompts.BoxCount(), 1u);
    EXPECT_EQ(SelectedRows(sheet), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(CheckedEntries(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(engine().selectedScannerCount, 4);
    EXPECT_TRUE(Offered(sheet, kNext));

    for (const Range& range : ranges) {
      SCOPED_TRACE(range.what);
      ClickLine(sheet, range.chosen[0]);
      for (size_t i = 1; i < range.chosen.size(); ++i) CtrlClick(sheet, range.chosen[i]);
      ASSERT_EQ(CheckedEntries(), range.chosen);
      const size_t boxes = prompts.BoxCount();
      ShiftClick(sheet, range.first, range.last);
      EXPECT_EQ(prompts.BoxCount(), boxes + 1);
      EXPECT_EQ(SelectedRows(sheet), range.chosen);
      EXPECT_EQ(CheckedEntries(), range.chosen);
      EXPECT_EQ(engine().selectedScannerCount, static_cast<int32_t>(range.chosen.size()));
      EXPECT_TRUE(Offered(sheet, kNext));
    }
  });
}

// A double-click presses Next only when it leaves exactly the double-clicked line chosen.
TEST_F(ScannerSelectionPageTest, DoubleClickPressesNextForOneLine) {
  struct Row {
    const char* what;
    std::vector<int> clicked;  // first a click, then Ctrl-clicks (a second one takes a line out)
    int doubleClicked;
    int page;
  };
  const Row rows[] = {
      {"one line", {1}, 1, kReadyPage},
      {"two lines", {0, 1}, 1, kScannerPage},
      {"a line just taken out", {0, 1, 1}, 1, kScannerPage},
      {"updated line", {2}, 2, kScannerPage},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    RunPackage({Older("alpha"), Older("beta"), Updated("gamma")}, [&](WizardSheet& sheet) {
      ClickLine(sheet, row.clicked[0]);
      for (size_t i = 1; i < row.clicked.size(); ++i) {
        QListWidget* list = List(sheet);
        list->setCurrentItem(list->item(row.clicked[i]), QItemSelectionModel::Toggle);
      }
      DoubleClick(sheet, row.doubleClicked);
      QApplication::processEvents();
      QApplication::processEvents();
      EXPECT_EQ(sheet.ActiveIndex(), row.page);
    });
    ResetEngine();
  }
}

// The restore boxes of a flash image run: shown unchecked, enabled by what the search found
// stored in the scanner; Next writes the restore flags from them. Without a flash image they
// stay hidden and Next clears both flags, which the search had set.
TEST_F(ScannerSelectionPageTest, RestoreBoxesFollowWhatTheScannerStores) {
  struct Row {
    const char* what;
    bool flash;
    json overrides;
    bool macEnabled;
    bool serialEnabled;
    bool checkMac;
    bool checkSerial;
    int32_t restoreMac;
    int32_t restoreSerial;
  };
  const Row rows[] = {
      {"MAC, no serial", true, {{"serialNumber", ""}}, true, false, true, false, 1, 0},
      {"both, serial checked", true, json::object(), true, true, false, true, 0, 1},
      {"both, none checked", true, json::object(), true, true, false, false, 0, 0},
      {"neither", true, {{"serialNumber", ""}, {"mac", "00-00-00-00-00-00"}}, false, false, false,
       false, 0, 0},
      {"package run", false, json::object(), false, false, false, false, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const auto script = [&](WizardSheet& sheet) {
      QCheckBox* mac = Box(sheet, ScannerSelectionPage::kRestoreMacBox);
      QCheckBox* serial = Box(sheet, ScannerSelectionPage::kRestoreSerialBox);
      EXPECT_EQ(mac->isHidden(), !row.flash);
      EXPECT_EQ(serial->isHidden(), !row.flash);
      EXPECT_EQ(Control(sheet, ScannerSelectionPage::kRefreshButton)->isHidden(), row.flash);
      if (row.flash) {
        EXPECT_EQ(mac->isEnabled(), row.macEnabled);
        EXPECT_EQ(serial->isEnabled(), row.serialEnabled);
        EXPECT_FALSE(mac->isChecked());
        EXPECT_FALSE(serial->isChecked());
      } else {
        // The search stored what the scanner has; the boxes are not there to take it.
        EXPECT_EQ(engine().restoreMacAddress, 1);
        EXPECT_EQ(engine().restoreSerialNumber, 1);
      }
      mac->setChecked(row.checkMac);
      serial->setChecked(row.checkSerial);
      ClickLine(sheet, 0);
      if (row.checkMac && !row.checkSerial) Grab(sheet, QStringLiteral("page3_flash"));
      ASSERT_TRUE(Click(sheet, kNext));
      EXPECT_EQ(engine().restoreMacAddress, row.restoreMac);
      EXPECT_EQ(engine().restoreSerialNumber, row.restoreSerial);
      EXPECT_EQ(sheet.ActiveIndex(), kReadyPage);
      // Ends the wizard before the ready page of a flash image run starts its download.
      sheet.EndWizard(WizardSheet::kEndCancel);
    };
    if (row.flash) {
      RunFlashImage({Older("alpha", row.overrides)}, script);
    } else {
      RunPackage({Older("alpha", row.overrides)}, script);
    }
    ResetEngine();
  }
}

// A flash image run goes on only with exactly one scanner that is not on the network; otherwise
// the box, and the wizard ends as cancelled without leaving the page.
TEST_F(ScannerSelectionPageTest, FlashImageNeedsOneLocalScanner) {
  const std::vector<std::vector<json>> fleets = {
      {Older("alpha"), Older("beta")},
      {SimFixture::NetworkScanner("net", "10.0.0.7", "net-host")},
  };
  for (const auto& fleet : fleets) {
    const size_t before = prompts.BoxCount();
    int lastPage = -1;
    const int outcome = RunFlashImage(fleet, [&](WizardSheet& sheet) {
      lastPage = sheet.ActiveIndex();
      EXPECT_FALSE(sheet.isVisible());
    });
    EXPECT_EQ(outcome, WizardSheet::kCancelled);
    EXPECT_EQ(lastPage, kScannerPage);
    EXPECT_EQ(prompts.BoxCount(), before + 1);
    ResetEngine();
  }
}

// Cancel during the library opening or the search asks the worker to stop; the wizard stays
// until the worker has reported, then ends as cancelled, without starting the search after an
// opening.
TEST_F(ScannerSelectionPageTest, CancelWhileSearchingWaitsForTheWorker) {
  for (const char* held : {"scanOpenLib", "scanInquiry"}) {
    SCOPED_TRACE(held);
    UseFleet({Older("alpha")});
    UsePackage();
    lib->Hold(held);
    const int outcome = RunWizard(kWelcomePage, [&](WizardSheet& sheet) {
      ASSERT_TRUE(ClickToScannerPage(sheet));
      ASSERT_TRUE(WaitForHold());
      ASSERT_TRUE(Click(sheet, kCancel));
      EXPECT_FALSE(InfoLine(sheet)->isHidden());
      EXPECT_FALSE(ProcessEventsUntil([&] { return !sheet.isVisible(); }, 300));
      EXPECT_TRUE(IsWorkerRunning(engine()));
      lib->Release();
      EXPECT_TRUE(WaitForEnd(sheet));
    });
    EXPECT_EQ(outcome, WizardSheet::kCancelled);
    EXPECT_FALSE(IsWorkerRunning(engine()));
    if (std::string(held) == "scanOpenLib") {
      EXPECT_EQ(lib->Count("scanGetNextScanner"), 0u);
    }
    ResetEngine();
  }
}

// A library that cannot be opened: its box, then "No scanners found!" at once, Refresh and Back.
TEST_F(ScannerSelectionPageTest, LibraryNotOpenOffersRefresh) {
  UseFleet({Older("alpha")}, {{"openResult", -111}});
  UsePackage();
  RunWizard(kWelcomePage, [&](WizardSheet& sheet) {
    ASSERT_TRUE(ReachScannerPage(sheet));
    EXPECT_EQ(List(sheet)->count(), 1);
    EXPECT_EQ(lib->Count("scanGetNextScanner"), 0u);
    EXPECT_FALSE(List(sheet)->isEnabled());
    EXPECT_FALSE(Control(sheet, ScannerSelectionPage::kRefreshButton)->isHidden());
    EXPECT_TRUE(Offered(sheet, kBack));
    EXPECT_FALSE(Offered(sheet, kNext));
  });
  EXPECT_EQ(prompts.BoxCount(), 1u);
}

// Refresh searches again and lists what is found now; Back and Next wait for the new list.
TEST_F(ScannerSelectionPageTest, RefreshSearchesAgain) {
  RunPackage({Older("alpha")}, [&](WizardSheet& sheet) {
    ClickLine(sheet, 0);
    ASSERT_TRUE(Offered(sheet, kNext));
    sim->WriteConfig(SimFixture::Config({Older("alpha"), Older("beta")}));
    sim->ResetState();
    lib->Hold("scanInquiry");
    qobject_cast<QPushButton*>(Control(sheet, ScannerSelectionPage::kRefreshButton))->click();
    ASSERT_TRUE(WaitForHold());
    QApplication::processEvents();
    EXPECT_EQ(List(sheet)->count(), 1);
    EXPECT_FALSE(List(sheet)->isEnabled());
    EXPECT_TRUE(Control(sheet, ScannerSelectionPage::kRefreshButton)->isHidden());
    EXPECT_TRUE(InfoLine(sheet)->isHidden());
    EXPECT_FALSE(Offered(sheet, kNext));
    EXPECT_FALSE(Offered(sheet, kBack));
    lib->Release();
    ASSERT_TRUE(WaitForSearch(sheet));
    EXPECT_EQ(List(sheet)->count(), 2);
    EXPECT_TRUE(SelectedRows(sheet).empty());
    EXPECT_FALSE(Offered(sheet, kNext));
  });
}

}  // namespace
}  // namespace pellamar::test
