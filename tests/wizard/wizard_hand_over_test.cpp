// The main dialog hands its wizard runs to a real wizard sheet (the program's own runWizard):
// the wizard's end ends the program, "&Advanced Mode" brings the main dialog back.
#include <gtest/gtest.h>

#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <string>

#include "app/wizard_run.h"
#include "ui/main_dialog_fixture.h"
#include "wizard/wizard_sheet.h"

namespace pellamar {
namespace {


class WizardHandOverTest : public test::MainDialogTest {
 protected:
  MainDialogServices WizardServices() {
    MainDialogServices services = Services();
    services.runWizard = RunWizardSheet;
    return services;
  }

  // Runs script once inside the wizard's modal run, when a wizard sheet shows its first page.
  void OnWizard(QObject* context, std::function<void(WizardSheet&)> script) {
    auto* poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [this, poll, script = std::move(script)] {
      for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* sheet = qobject_cast<WizardSheet*>(window);
        if (sheet == nullptr || !sheet->isVisible() || sheet->ActiveIndex() != 0) continue;
        poll->stop();
        poll->deleteLater();
        ++wizardRuns;
        script(*sheet);
        return;
      }
    });
    poll->start(5);
  }

  static void Click(WizardSheet& sheet, int id) {
    QApplication::processEvents();
    qobject_cast<QPushButton*>(sheet.Button(id))->click();
  }

  // Ctrl-C as the signal watcher delivers it: the windows above the dialog close at once. A
  // window still open is closed after a test failure, so that the test goes on.
  static void InterruptClosesAll(MainDialog& dialog) {
    dialog.Interrupt();
    for (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != &dialog;
         modal = QApplication::activeModalWidget()) {
      ADD_FAILURE() << "still open: " << modal->windowTitle().toStdString();
      modal->hide();
    }
  }

  int wizardRuns = 0;
};

TEST_F(WizardHandOverTest, TheWizardsEndEndsTheProgram) {
  struct Row {
    const char* what;
    bool scannerFailed;  // a scanner failed in the wizard's run
    std::function<void(WizardSheet&)> end;
    int exitCode;
  };
  MainDialog* current = nullptr;
  // Ctrl-C: no worker runs, so the wizard closes as cancelled.
  const auto interrupt = [&current](WizardSheet&) { InterruptClosesAll(*current); };
  // The same while the About box is open above the wizard: both close.
  const auto interruptAbove = [&current](WizardSheet& s) {
    QTimer::singleShot(0, &s, [&current, &s] {
      ASSERT_TRUE(test::ProcessEventsUntil([&] {
        QWidget* modal = QApplication::activeModalWidget();
        return modal != nullptr && modal != &s;
      }));
      InterruptClosesAll(*current);
    });
    if (QAction* about = FindWindowCommand(s.WindowMenu(), WindowCommand::kAbout)) {
      about->trigger();
    }
  };
  const Row rows[] = {
      {"finish", false, [](WizardSheet& s) { s.EndWizard(WizardSheet::kEndOk); }, 0},
      {"interrupt", false, interrupt, 1},
      {"interrupt above the about box", false, interruptAbove, 1},
      {"finish after a failed scanner", true,
       [](WizardSheet& s) { s.EndWizard(WizardSheet::kEndOk); }, 1},
      {"cancel", false, [](WizardSheet& s) { Click(s, WizardSheet::kCancel); }, 1},
      {"cancel after a failed scanner", true,
       [](WizardSheet& s) { Click(s, WizardSheet::kCancel); }, 1},
  };
  test::CurrentFolder beside(sim->WritePackage("beside"));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    wizardRuns = 0;
    MainDialog dialog(WizardServices());
    current = &dialog;
    OnWizard(&dialog, [&](WizardSheet& sheet) {
      EXPECT_EQ(sheet.engine(), &dialog.engine());
      EXPECT_EQ(dialog.size(), QSize(0, 0)) << "only the wizard is seen";
      if (row.scannerFailed) dialog.engine().anyScannerFailed = 1;
      row.end(sheet);
    });
    int code = -1;
    dialog.show();
    ASSERT_TRUE(WaitForEnd(dialog, &code));
    EXPECT_EQ(wizardRuns, 1);
    EXPECT_EQ(code, row.exitCode);
    EXPECT_EQ(dialog.engine().notifyWindow, &dialog.messageTarget());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no window stays open";
  }
}

TEST_F(WizardHandOverTest, AdvancedModeBringsTheMainDialogBackWithANewSearch) {
  UseFleet({SimFixture::Named("one")});
  MainDialog dialog(WizardServices());
  DownloadEngine& engine = dialog.engine();
  engine.commandLineParts = 1;
  engine.flashImageMode = 1;
  engine.flashImageBuild = "012500";
  engine.fwPartFiles[0] = sim->WritePackage("parts") + "flash-012500.qel";
  engine.fwPartCount = 1;
  engine.fwPartsEnabled = 1;
  std::string title;
  OnWizard(&dialog, [&](WizardSheet& sheet) {
    title = sheet.windowTitle().toStdString();
    if (QAction* advanced = FindWindowCommand(sheet.WindowMenu(), WindowCommand::kAdvancedMode)) {
      advanced->trigger();
    }
  });
  dialog.show();
  const QRect shown = dialog.geometry();
  ASSERT_EQ(engine.wizardMode, 1);
  ASSERT_TRUE(test::ProcessEventsUntil([&] { return wizardRuns == 1; }));
  ASSERT_TRUE(Settle(dialog));
  EXPECT_EQ(title, "Scanner Flash Image Wizard (Build 012500)");
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.geometry(), shown);
  EXPECT_EQ(engine.wizardMode, 0);
  EXPECT_EQ(engine.commandLineParts, 0);
  EXPECT_EQ(engine.flashImageMode, 0);
  EXPECT_EQ(engine.selectedScannerCount, 1);
  EXPECT_EQ(engine.notifyWindow, &dialog.messageTarget());
  EXPECT_EQ(SelectorItems(dialog),
            (std::vector<std::string>{"Select scanner...", "USB - one (Build-12000)"}))
      << "the main dialog searched";
  EXPECT_EQ(engine.dialogState, kStateSelecting) << "no package chosen yet";
  dialog.hide();
}

// "&Advanced Mode" leaves none of the command line's job behind: the main dialog's first
// Download sends the package chosen there (package mode 0x81, the parts the scanner asks for),
// not the part file or flash image named on the command line.
TEST_F(WizardHandOverTest, AdvancedModeLeavesNoJobOfTheCommandLine) {
  struct Row {
    const char* name;
    const char* part;
    int32_t flash;
  };
  const Row rows[] = {{"part file", "main.qel", 0}, {"flash image", "flash-012500.qel", 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UseFleet({SimFixture::Named("one")});
    const std::string part = sim->WritePackage("parts") + row.part;
    const std::string package = Package();
    wizardRuns = 0;
    MainDialog dialog(WizardServices());
    DownloadEngine& engine = dialog.engine();
    engine.fwPartsEnabled = 1;
    engine.commandLineParts = 1;
    engine.flashImageMode = row.flash;
    engine.fwPartFiles[0] = part;
    engine.fwPartCount = 1;
    // "&Advanced Mode" once the wizard offers it (a part file run shows the scanner page at once
    // and offers it after its search).
    auto* poll = new QTimer(&dialog);
    QObject::connect(poll, &QTimer::timeout, &dialog, [this, poll] {
      for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* sheet = qobject_cast<WizardSheet*>(window);
        if (sheet == nullptr || !sheet->isVisible()) continue;
        QAction* advanced = FindWindowCommand(sheet->WindowMenu(), WindowCommand::kAdvancedMode);
        if (advanced == nullptr || !advanced->isEnabled()) continue;
        poll->stop();
        poll->deleteLater();
        ++wizardRuns;
        advanced->trigger();
        return;
      }
    });
    poll->start(5);
    dialog.show();
    ASSERT_EQ(engine.job, row.flash ? JobKind::kFlashImage : JobKind::kPartFiles)
        << "the run was started as a parts job";
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return wizardRuns == 1; }));
    ASSERT_TRUE(Settle(dialog));
    EXPECT_EQ(engine.job, JobKind::kPackage);
    EXPECT_EQ(engine.commandLineParts, 0);
    EXPECT_EQ(engine.flashImageMode, 0);

    TypePackage(dialog, package);
    ASSERT_EQ(engine.dialogState, kStateReady);
    lib->ClearLog();
    prompts.QueueAnswer(PromptAnswer::Yes);  // "Do you want to update ?"
    Button(dialog, MainDialog::kDownloadButton)->click();
    ASSERT_TRUE(Settle(dialog));
    size_t packageMode = 0;
    size_t partsMode = 0;
    for (const ScanCall& call : lib->Calls()) {
      if (call.op != "scanWriteBuffer") continue;
      packageMode += call.selector == 0x81 ? 1 : 0;
      partsMode += call.selector == 0x86 ? 1 : 0;
    }
    EXPECT_EQ(packageMode, 1u);
    EXPECT_EQ(partsMode, 0u);
    const nlohmann::json scanner = sim->ScannerInfo("one");
    EXPECT_EQ(scanner["build"], 12500);
    EXPECT_EQ(scanner["received"].size(), 2u) << scanner["received"].dump();
    dialog.hide();
  }
}

}  // namespace
}  // namespace pellamar
