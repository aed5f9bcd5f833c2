/*
 * Drives CQelDownloadDlg through real Qt widgets and events, with an in-memory profile, scripted
 * prompts and a virtual clock in place of the user's own. The tests find controls by numeric id
 * through Control() and cast them to the expected widget type. Progress is posted to
 * messageTarget() and checked on the bars once events have been processed. The closing tests start
 * a real worker on the dialog's engine and hold it at an event, so that a refused and an accepted
 * close can be told apart.
 */
#include "ui/qel_download_dlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <vector>

#include "engine/messages.h"
#include "engine/worker.h"
#include "platform/auto_reset_event.h"
#include "platform/memory_profile.h"
#include "platform/virtual_clock.h"
#include "support/scripted_prompts.h"
#include "ui/ui_test_app.h"

namespace pellamar {
namespace {

using Dlg = CQelDownloadDlg;

// Owns everything the dialog borrows. Each test builds its dialog as a local, so the dialog is
// gone before these members are destroyed.
class DownloadDlgTest : public ::testing::Test {
 protected:
  // Hands out pointers to the fixture's members, not copies. The probe lambda reads probeAnswer_
  // when it is called, so a test that wants another answer has to set it before the dialog asks.
  DownloadDlgServices Services() {
    return {&profile_, &prompts_, &clock_, nullptr, [this] { return probeAnswer_; }};
  }

  MemoryProfile profile_;
  ScriptedPrompts prompts_;
  VirtualClock clock_;
  bool probeAnswer_ = false;
};

TEST_F(DownloadDlgTest, ControlsAreAddressableByIdWithTheirKindTextAndState) {
  CQelDownloadDlg dialog(Services());
  EXPECT_EQ(dialog.windowTitle(), "Scanner Firmware Download");
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);

  struct Button {
    int id;
    const char* text;
    bool enabled;
  };
  // Download is the one button expected to start disabled; it is still the default button, as
  // checked after the loop.
  for (const Button& row : std::vector<Button>{{Dlg::kSearchId, "&Search", true},
                                               {Dlg::kDownloadId, "Download", false},
                                               {Dlg::kBrowseId, "&Browse", true},
                                               {Dlg::kExitId, "E&xit", true}}) {
    auto* button = qobject_cast<QPushButton*>(dialog.Control(row.id));
    // Fatal, because the next lines dereference the pointer; a wrong id and a wrong widget type
    // both give null here.
    ASSERT_NE(button, nullptr) << row.id;
    EXPECT_EQ(button->text(), row.text) << row.id;
    EXPECT_EQ(button->isEnabled(), row.enabled) << row.id;
  }
  EXPECT_TRUE(qobject_cast<QPushButton*>(dialog.Control(Dlg::kDownloadId))->isDefault());

  auto* scanners = qobject_cast<QComboBox*>(dialog.Control(Dlg::kScannerSelectorId));
  ASSERT_NE(scanners, nullptr);
  EXPECT_FALSE(scanners->isEditable());
  auto* package = qobject_cast<QComboBox*>(dialog.Control(Dlg::kPackageComboId));
  ASSERT_NE(package, nullptr);
  EXPECT_TRUE(package->isEditable());
  auto* messages = qobject_cast<QPlainTextEdit*>(dialog.Control(Dlg::kMessageAreaId));
  ASSERT_NE(messages, nullptr);
  EXPECT_TRUE(messages->isReadOnly());
  for (int id : {Dlg::kStepBarId, Dlg::kOverallBarId}) {
    auto* bar = qobject_cast<QProgressBar*>(dialog.Control(id));
    ASSERT_NE(bar, nullptr) << id;
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
  }
  // An id that no control has gives null instead of some other widget.
  EXPECT_EQ(dialog.Control(9999), nullptr);
}

TEST_F(DownloadDlgTest, TabOrderFollowsTheResourceOrder) {
  CQelDownloadDlg dialog(Services());
  dialog.Control(Dlg::kDownloadId)->setEnabled(true);  // a disabled button is skipped by Tab
  dialog.show();
  // QApplication::focusWidget() is null while no window of the program is active, and the loop
  // below sends its key events to that widget.
  QApplication::setActiveWindow(&dialog);
  dialog.Control(Dlg::kExitId)->setFocus();

  std::vector<int> order;
  // The id is recorded before Tab is sent, so the first entry is Exit, where the focus was put,
  // and the seventh Tab's effect is not checked.
  for (int step = 0; step < 7; ++step) {
    order.push_back(test::ControlId(QApplication::focusWidget()));
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &tab);
  }
  EXPECT_EQ(order, (std::vector<int>{Dlg::kExitId, Dlg::kScannerSelectorId, Dlg::kPackageComboId,
                                     Dlg::kDownloadId, Dlg::kSearchId, Dlg::kBrowseId,
                                     Dlg::kMessageAreaId}));
  dialog.hide();
}

TEST_F(DownloadDlgTest, LooksLikeACompactDialog) {
  CQelDownloadDlg dialog(Services());
  dialog.show();
  // With a last argument of 0 this moves the step bar alone, to 60; the next message moves the
  // overall bar to 35, so the saved picture shows two different fillings.
  dialog.messageTarget().Post(UM_PROGRESS, 60, 0);
  dialog.messageTarget().Post(UM_PROGRESS_STEP, 35, 0);
  QApplication::processEvents();
  test::SaveGrab(dialog, QStringLiteral("qel_download_dlg"));
  EXPECT_LT(dialog.width(), 800);
  EXPECT_LT(dialog.height(), 400);
  dialog.hide();
}

TEST_F(DownloadDlgTest, ProgressMessagesMoveTheBars) {
  CQelDownloadDlg dialog(Services());
  auto* step = qobject_cast<QProgressBar*>(dialog.Control(Dlg::kStepBarId));
  auto* overall = qobject_cast<QProgressBar*>(dialog.Control(Dlg::kOverallBarId));

  // One message to post and the values both bars must show after it.
  struct Row {
    uint32_t message;
    WParam percent;
    LParam lparam;
    int step;
    int overall;
  };
  // The rows share one dialog and build on each other, so their order matters. The third row
  // expects step 55 because the second left it there, and the last expects overall 70, left by the
  // third, while the step bar goes back to 0.
  const std::vector<Row> rows = {
      {UM_PROGRESS, 40, 0, 40, 0},       // the step bar alone
      {UM_PROGRESS, 55, 1, 55, 55},      // both bars
      {UM_PROGRESS_STEP, 70, 0, 55, 70}, // the overall bar alone
      {UM_PROGRESS, 0, 0, 0, 70},
  };
  for (const Row& row : rows) {
    dialog.messageTarget().Post(row.message, row.percent, row.lparam);
    QApplication::processEvents();
    EXPECT_EQ(step->value(), row.step) << MessageName(row.message) << " " << row.percent;
    EXPECT_EQ(overall->value(), row.overall) << MessageName(row.message) << " " << row.percent;
  }
}

TEST_F(DownloadDlgTest, EngineIsBuiltOverTheServicesAndInitialisedOnFirstShow) {
  // The profile and the probe answer are filled before the dialog is constructed, because the
  // engine's two flags are checked before it is ever shown.
  profile_.WriteString("RD-VERSION", "Download FW Parts", "Yes");
  profile_.WriteString("Settings", "Last FW Part", "/srv/fw");
  profile_.WriteString("Settings", "Last Data File", "/srv/data");
  probeAnswer_ = true;
  CQelDownloadDlg dialog(Services());
  DownloadEngine& engine = dialog.engine();
  EXPECT_EQ(engine.fwPartsEnabled, 1);
  EXPECT_EQ(engine.productIdEnabled, 1);
  // The engine has no window to notify until the dialog is shown; after show() it must point at
  // the dialog's message target.
  EXPECT_EQ(engine.notifyWindow, nullptr);
  // A leftover path, so that the empty value after show() proves it was cleared and not merely
  // never set.
  engine.packagePath = "/left/over/release.nfo";

  dialog.show();
  EXPECT_EQ(engine.packagePath, "");
  EXPECT_EQ(engine.lastFwPartPath, "/srv/fw");
  EXPECT_EQ(engine.lastDataFilePath, "/srv/data");
  EXPECT_EQ(engine.notifyWindow, &dialog.messageTarget());
  dialog.hide();
}

TEST_F(DownloadDlgTest, ExitEscAndCloseEndTheDialogWithZeroButNotWhileAWorkerRuns) {
  using Close = std::function<void(CQelDownloadDlg&)>;
  // Each way of closing gets a fresh dialog and is tried twice on it: once while the worker runs,
  // when the dialog must stay, and once after it has finished.
  const std::vector<std::pair<const char*, Close>> ways = {
      {"Exit",
       [](CQelDownloadDlg& d) { qobject_cast<QPushButton*>(d.Control(Dlg::kExitId))->click(); }},
      {"Esc",
       [](CQelDownloadDlg& d) {
         // Sent to the dialog itself, since QDialog handles Escape in its own key handler.
         QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(&d, &esc);
       }},
      {"close", [](CQelDownloadDlg& d) { d.close(); }},
  };
  for (const auto& [name, close] : ways) {
    CQelDownloadDlg dialog(Services());
    dialog.show();
    AutoResetEvent release(false);
    // The worker waits on the event before finishing, so it is certain to be still running at the
    // first close, however the threads are scheduled.
    StartWorker(dialog.engine(), [&release](DownloadEngine& engine) {
      release.Wait();
      FinishWorker(engine, UM_DOWNLOAD_DONE, 0, 0);
      return 0;
    });
    close(dialog);
    EXPECT_TRUE(dialog.isVisible()) << name << " ended the dialog under a running worker";

    release.Set();
    // Events are processed while waiting for the worker to end; if it doesn't, the test stops here
    // instead of trying the second close.
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return !IsWorkerRunning(dialog.engine()); }));
    // A new QDialog already has result 0, so without this the check for 0 below would pass even if
    // closing set nothing.
    dialog.setResult(-1);
    close(dialog);
    EXPECT_FALSE(dialog.isVisible()) << name;
    EXPECT_EQ(dialog.result(), 0) << name;
  }
}

TEST_F(DownloadDlgTest, EndRequestsEndTheModalRunWithTheLastCode) {
  CQelDownloadDlg dialog(Services());
  // A zero timer fires only once an event loop runs, so both requests arrive inside exec(). They
  // come from one callback, before the loop can return, and the later code, 7, must win over 1.
  QTimer::singleShot(0, &dialog, [&dialog] {
    dialog.RequestEnd(1);
    dialog.RequestEnd(7);
  });
  EXPECT_EQ(dialog.exec(), 7);
}

}  // namespace
}  // namespace pellamar
