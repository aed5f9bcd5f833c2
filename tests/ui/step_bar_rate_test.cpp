// The rate and time left of a file transfer: as the main dialog's step bar text, and in the
// automatic mode's terminal progress line during a simulated transfer in virtual time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>
#include <string>

#include "engine/messages.h"
#include "main_dialog_fixture.h"
#include "ui/main_dialog.h"
#include "ui/step_bar_rate.h"

namespace pellamar {
namespace {

using test::MainDialogTest;

QProgressBar* StepBar(MainDialog& dialog) {
  return qobject_cast<QProgressBar*>(dialog.Control(MainDialog::kStepBar));
}

TEST(StepBarRateTest, ShowsTheTextOnlyWithARate) {
  QProgressBar bar;
  bar.setRange(0, 100);
  bar.setTextVisible(false);
  bar.setValue(63);
  ShowStepBarRate(bar, "4.1 MB/s - 0:42 left");
  EXPECT_TRUE(bar.isTextVisible());
  EXPECT_EQ(bar.text().toStdString(), "63 % - 4.1 MB/s - 0:42 left");
  bar.setValue(0);
  ShowStepBarRate(bar, "");
  EXPECT_FALSE(bar.isTextVisible());
}

// The worker feeds the engine's meter before it posts UM_PROGRESS; the dialog reads it while
// handling the message. After the transfer the bar has no text again.
TEST_F(MainDialogTest, TheStepBarShowsTheTransfersRateAndTimeLeft) {
  MainDialog dialog(Services());
  ASSERT_TRUE(ShowAndSettle(dialog));
  TransferMeter& meter = dialog.engine().transferMeter;
  {
    MeteredTransfer transfer(meter, clock, 213'200'000);
    dialog.messageTarget().Post(UM_PROGRESS, 0, 0);
    QApplication::processEvents();
    EXPECT_FALSE(StepBar(dialog)->isTextVisible()) << "nothing in the first second";

    clock.AdvanceBy(10'000);
    transfer.Sent(41'000'000);
    dialog.messageTarget().Post(UM_PROGRESS, 19, 0);
    dialog.messageTarget().Post(UM_PROGRESS_STEP, 2, 0);
    QApplication::processEvents();
    EXPECT_TRUE(StepBar(dialog)->isTextVisible());
    EXPECT_EQ(StepBar(dialog)->text().toStdString(), "19 % - 4.1 MB/s - 0:42 left");
    test::SaveGrab(dialog, QStringLiteral("main_dialog_rate"));
  }
  dialog.messageTarget().Post(UM_PROGRESS, 0, 0);
  QApplication::processEvents();
  EXPECT_FALSE(StepBar(dialog)->isTextVisible());
  dialog.hide();
}

}  // namespace
}  // namespace pellamar
