// The wizard sheet and the page base, with pages of the test's own.
#include "wizard/wizard_sheet.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "engine/messages.h"
#include "support/engine_fixture.h"
#include "ui/ui_test_app.h"
#include "wizard/wizard_page.h"

namespace pellamar {
namespace {

// A page that records its activations and answers the sheet's hooks as the test says.
class TestPage : public WizardPage {
 public:
  // The bar goes to the base class through progressBar1; UM_PROGRESS sent to the page's window
  // then shows on it, which is how the progress test reads the result.
  TestPage(WizardSheet* sheet, WizardPageId id, const QString& header)
      : WizardPage(sheet, id, header) {
    bar = new QProgressBar(this);
    bar->setRange(0, 100);
    progressBar1 = bar;
  }
  // Counts before calling onActive, so the callback already sees the current activation in the
  // number.
  void OnSetActive() override {
    ++activations;
    if (onActive) onActive();
  }
  WizardTurn OnWizardNext() override { return next; }
  WizardTurn OnWizardBack() override { return back; }
  bool OnQueryCancel() override { return mayCancel; }
  // Starts the stepping from 0, so the first UM_PROGRESS afterwards shows 20.
  void Animate() {
    progressAnimation = true;
    progressStep = 0;
  }

  QProgressBar* bar;
  int activations = 0;
  WizardTurn next;
  WizardTurn back;
  bool mayCancel = true;
  std::function<void()> onActive;
};

class TestSheet : public WizardSheet {
 public:
  using WizardSheet::WizardSheet;
  // Filled while CreatePages() runs and in the same order, so pages[i] is the page with sheet
  // index i. These pointers own nothing: the pages belong to the vector handed to the sheet.
  std::vector<TestPage*> pages;

 protected:
  std::vector<std::unique_ptr<WizardPage>> CreatePages() override {
    std::vector<std::unique_ptr<WizardPage>> made;
    const WizardPageId ids[] = {WizardPageId::kWelcome, WizardPageId::kConnect,
                                WizardPageId::kScannerSelection};
    for (int i = 0; i < 3; ++i) {
      // The first page gets an empty header, the others "Header 1" and "Header 2".
      auto page = std::make_unique<TestPage>(
          this, ids[i], i == 0 ? QString() : QStringLiteral("Header %1").arg(i));
      // The raw pointer has to be taken before the move, which leaves page null.
      pages.push_back(page.get());
      made.push_back(std::move(page));
    }
    return made;
  }
};

class WizardSheetTest : public ::testing::Test, protected EngineFixture {
 protected:
  // Runs the sheet with script run once its first page is active; the outcome.
  int Run(TestSheet& sheet, const std::function<void()>& script) {
    // Queued before sheet.Run() starts, so the script runs from inside the sheet's own event
    // handling. The lambda can hold its captures by reference because this function stays in
    // sheet.Run() until then. A failed ASSERT leaves the lambda alone, skipping the script. A
    // script has to end the sheet, or Run() has no outcome to return.
    QTimer::singleShot(0, &sheet, [&] {
      ASSERT_TRUE(test::ProcessEventsUntil([&] { return sheet.ActiveIndex() == 0; }));
      script();
    });
    return sheet.Run();
  }
  // Pending events go first because a button set made by SetWizardButtons() shows only after the
  // current message, and click() on a disabled button does nothing.
  static void Click(TestSheet& sheet, int id) {
    QApplication::processEvents();
    qobject_cast<QPushButton*>(sheet.Button(id))->click();
  }
  RecordingMessageTarget main;
};

TEST_F(WizardSheetTest, TitleTellsTheKindOfRun) {
  struct Row {
    int flashImageMode;
    const char* flashImageBuild;
    int commandLineParts;
    const char* title;
  };
  // The first two rows also set commandLineParts, so they show that flash image mode decides the
  // title before the part count does. An empty build still leaves its brackets: "(Build )".
  const Row rows[] = {
      {1, "", 1, "Scanner Flash Image Wizard (Build )"},
      {1, "12500", 1, "Scanner Flash Image Wizard (Build 12500)"},
      {0, "", 1, "Scanner Firmware Wizard - FWPART MODE"},
      {0, "", 0, "Scanner Firmware Wizard"},
  };
  for (const Row& row : rows) {
    // The engine reference is taken anew in each pass, as ResetEngine() returns the one this row's
    // sheet has to work with.
    DownloadEngine& e = ResetEngine();
    e.flashImageMode = row.flashImageMode;
    e.flashImageBuild = row.flashImageBuild;
    e.commandLineParts = row.commandLineParts;
    e.wizardMode = 1;
    TestSheet sheet(&e, &main);
    Run(sheet, [&] { sheet.EndWizard(WizardSheet::kEndOk); });
    EXPECT_EQ(sheet.Title().toStdString(), row.title);
    EXPECT_EQ(sheet.windowTitle().toStdString(), row.title);
  }
}

TEST_F(WizardSheetTest, OutcomesAndWhatTheRunLeavesBehind) {
  struct Row {
    const char* what;
    std::function<void(TestSheet&)> end;
    int outcome;
  };
  // One row for each way out of the sheet tried here. Escape and the Cancel button have to give
  // the same outcome.
  const Row rows[] = {
      {"finish", [](TestSheet& s) { s.EndWizard(WizardSheet::kEndOk); }, WizardSheet::kFinished},
      {"cancel button", [](TestSheet& s) { Click(s, WizardSheet::kCancel); },
       WizardSheet::kCancelled},
      {"escape", [](TestSheet& s) { s.reject(); }, WizardSheet::kCancelled},
      {"advanced mode",
       [](TestSheet& s) {
         if (QAction* advanced = FindWindowCommand(s.WindowMenu(), WindowCommand::kAdvancedMode)) {
           advanced->trigger();
         }
       },
       WizardSheet::kAdvancedMode},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    DownloadEngine& e = ResetEngine();
    e.wizardMode = 1;
    // The advanced mode row needs an enabling flag, without which the window menu does not offer
    // that command.
    e.fwPartsEnabled = 1;
    // A value other than -1, so that the check after the run proves the selection was reset and
    // not just left untouched.
    e.selectedScanner = 2;
    TestSheet sheet(&e, &main);
    EXPECT_EQ(Run(sheet, [&] { row.end(sheet); }), row.outcome);
    EXPECT_EQ(e.notifyWindow, &main);
    EXPECT_EQ(e.selectedScanner, -1);
  }
}

TEST_F(WizardSheetTest, WindowMenuOffersAdvancedModeOnlyWithAnEnablingFlag) {
  for (int enabled : {0, 1}) {
    DownloadEngine& e = ResetEngine();
    e.productIdEnabled = enabled;
    e.wizardMode = 1;
    TestSheet sheet(&e, &main);
    std::vector<std::string> items;
    Run(sheet, [&] {
      for (QAction* action : sheet.WindowMenu()->actions()) {
        // Separators are written as "-", so the comparison below checks the grouping as well as
        // the texts: the flag adds the command together with a separator of its own.
        items.push_back(action->isSeparator() ? "-" : action->text().toStdString());
      }
      sheet.EndWizard(WizardSheet::kEndOk);
    });
    if (enabled) {
      EXPECT_EQ(items, (std::vector<std::string>{"-", "&Advanced Mode", "-", "&About Pellamar..."}));
    } else {
      EXPECT_EQ(items, (std::vector<std::string>{"-", "&About Pellamar..."}));
    }
  }
}

TEST_F(WizardSheetTest, NextAndBackGoToNeighboursOrJumpByTemplate) {
  DownloadEngine& e = engine();
  e.wizardMode = 1;
  TestSheet sheet(&e, &main);
  Run(sheet, [&] {
    TestPage& first = *sheet.pages[0];
    sheet.SetWizardButtons(WizardSheet::kNext);
    first.next = WizardTurn::To(WizardPageId::kScannerSelection);  // straight to the third page
    Click(sheet, WizardSheet::kNext);
    EXPECT_EQ(sheet.ActiveIndex(), 2);
    TestPage& third = *sheet.pages[2];
    // Back goes by position, not by history: the sheet came here from index 0, yet the neighbour
    // before index 2 is 1.
    third.back = WizardTurn::Neighbour();
    sheet.SetWizardButtons(WizardSheet::kBack | WizardSheet::kNext);
    Click(sheet, WizardSheet::kBack);
    EXPECT_EQ(sheet.ActiveIndex(), 1);
    sheet.pages[1]->next = WizardTurn::Stay();
    Click(sheet, WizardSheet::kNext);
    EXPECT_EQ(sheet.ActiveIndex(), 1);
    // The single activation is the one from the Back turn. The jump from 0 to 2 passed this page
    // by, and Stay did not activate it again.
    EXPECT_EQ(sheet.pages[1]->activations, 1);
    sheet.EndWizard(WizardSheet::kEndOk);
  });
}

TEST_F(WizardSheetTest, ButtonSetsTakeEffectAfterTheCurrentMessage) {
  DownloadEngine& e = engine();
  e.wizardMode = 1;
  TestSheet sheet(&e, &main);
  Run(sheet, [&] {
    auto* next = qobject_cast<QPushButton*>(sheet.Button(WizardSheet::kNext));
    auto* finish = qobject_cast<QPushButton*>(sheet.Button(WizardSheet::kFinish));
    // Lets button changes made while the page became active take effect, so the checks below see
    // just the set requested next.
    QApplication::processEvents();
    sheet.SetWizardButtons(WizardSheet::kBack | WizardSheet::kFinish);
    EXPECT_TRUE(next->isVisible()) << "not before the current message has been handled";
    QApplication::processEvents();
    EXPECT_FALSE(next->isVisible());
    EXPECT_TRUE(finish->isVisible() && finish->isEnabled());
    sheet.SetFinishText(QStringLiteral("Exit"));
    EXPECT_EQ(finish->text(), "Exit");
    // Pages grey the Cancel button through the sheet's window.
    sheet.Window().Send(UM_WIZARD_BUTTONS, 0, 0);
    // Sent, not posted, so the result can be checked without processing events first.
    EXPECT_FALSE(sheet.Button(WizardSheet::kCancel)->isEnabled());
    sheet.reject();  // Cancel greyed: the wizard stays
    EXPECT_TRUE(sheet.isVisible());
    sheet.Window().Send(UM_WIZARD_BUTTONS, 1, 0);
    EXPECT_TRUE(sheet.Button(WizardSheet::kCancel)->isEnabled());
    // Cancel is enabled again by now, so the refusal below can come from OnQueryCancel() alone.
    sheet.pages[0]->mayCancel = false;
    sheet.reject();  // the page refuses
    EXPECT_TRUE(sheet.isVisible());
    sheet.EndWizard(WizardSheet::kEndOk);
  });
}

TEST_F(WizardSheetTest, ProgressAnimationStepsByTwentyWhateverThePercent) {
  DownloadEngine& e = engine();
  e.wizardMode = 1;
  TestSheet sheet(&e, &main);
  Run(sheet, [&] {
    TestPage& page = *sheet.pages[0];
    page.Animate();
    std::vector<int> shown;
    for (WParam percent : {57u, 3u, 99u, 10u, 10u, 10u}) {
      page.Window().Send(UM_PROGRESS, percent, 0);
      shown.push_back(page.bar->value());
    }
    // From 0 each message adds 20 and ignores its percent: 57 shows 20, 3 shows 40, up to 100 at
    // the fifth. The sixth starts over at 20.
    EXPECT_EQ(shown, (std::vector<int>{20, 40, 60, 80, 100, 20}));
    sheet.pages[1]->Window().Send(UM_PROGRESS, 57, 0);  // without animation: the percent
    EXPECT_EQ(sheet.pages[1]->bar->value(), 57);
    sheet.EndWizard(WizardSheet::kEndOk);
  });
}

TEST_F(WizardSheetTest, SidePictureIsChosenOncePerSheet) {
  DownloadEngine& e = engine();
  e.wizardMode = 1;
  TestSheet sheet(&e, &main);
  Run(sheet, [&] {
    QLabel first;
    QLabel second;
    sheet.SetPagePicture(&first);
    const QSize size = first.pixmap().size();
    EXPECT_TRUE(size == QSize(132, 230) || size == QSize(132, 300)) << size.height();
    EXPECT_EQ(size.height(), sheet.height() <= 400 ? 230 : 300);
    // Moves the height across the 400 limit: 600 if the small picture was taken, 300 if the large
    // one was. A fresh choice would now give the other picture, so an equal size proves the first
    // one was kept.
    sheet.resize(sheet.width(), size.height() == 230 ? 600 : 300);
    sheet.SetPagePicture(&second);
    EXPECT_EQ(second.pixmap().size(), size);
    sheet.EndWizard(WizardSheet::kEndOk);
  });
}

}  // namespace
}  // namespace pellamar
