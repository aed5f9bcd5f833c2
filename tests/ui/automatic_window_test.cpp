// -d: the main window shows the automatic run's download and nothing else; the run, not the
// window, decides, and closing the window stops the run.
#include "app/automatic_mode.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <sstream>

#include "main_dialog_fixture.h"

namespace pellamar {
namespace {

using test::MainDialogTest;

class AutomaticWindowTest : public MainDialogTest {
 protected:
  AutomaticServices Automatic() {
    AutomaticServices services;
    services.profile = &profile;
    services.prompts = &prompts;
    services.clock = &clock;
    services.scanLibrary = lib.get();
    services.probeFactoryTool = [] { return false; };
    services.programFolder = sim->WritePackage("program");
    services.report = &report;
    return services;
  }
  std::ostringstream out;
  std::ostringstream err;
  TerminalReport report{out, err, false};
};

// The window appears when the download starts, busy with the run's scanner and the package's
// build in its title, and shows the run's texts; the run ends with the job's result.
TEST_F(AutomaticWindowTest, TheWindowAppearsForTheDownloadAndShowsTheRun) {
  UseFleet({SimFixture::Named("front-desk")});
  AutomaticMode mode(Automatic(), ProgramStart{"-d", ""}, true);
  MainDialog& window = *mode.window();
  bool shownBusy = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (window.isVisible() && window.engine().dialogState == kStateBusy) shownBusy = true;
  });
  watch.start(1);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(mode.Run(), 0) << out.str();
  mode.Close();
  EXPECT_TRUE(shownBusy);
  EXPECT_EQ(window.windowTitle().toStdString(), "Scanner Firmware Download (Build 12500-main-3.22)");
  EXPECT_EQ(Combo(window, MainDialog::kScannerSelector)->currentText().toStdString(),
            "USB - front-desk (Build-12000)");
  EXPECT_EQ(window.messageLog().substr(window.messageLog().rfind('\n') + 1),
            "Download completed successfully.");
  EXPECT_EQ(sim->ScannerInfo("front-desk")["build"], 12500);
}

// Closing the window while the download runs cancels it and ends the run with 1; the window
// starts nothing of its own.
TEST_F(AutomaticWindowTest, ClosingTheWindowStopsTheRun) {
  UseFleet({SimFixture::Named("front-desk")});
  AutomaticMode mode(Automatic(), ProgramStart{"-d", ""}, true);
  MainDialog& window = *mode.window();
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (window.isVisible()) {
      watch.stop();
      window.close();
    }
  });
  watch.start(1);
  EXPECT_EQ(mode.Run(), 1) << out.str();
  mode.Close();
  EXPECT_EQ(sim->ScannerInfo("front-desk")["build"], 12000);
  EXPECT_NE(out.str().find("Download cancelled!"), std::string::npos) << out.str();
  EXPECT_EQ(lib->Count("scanOpenLib"), 1u) << "one search, the run's";
}

}  // namespace
}  // namespace pellamar
