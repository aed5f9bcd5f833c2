/*
 * Checks that prompts asked for on a worker thread appear as modal windows on the user-interface
 * thread and that their outcome gets back to the worker. AskFromWorker drives nearly all tests: it
 * runs the question on a worker, processes events here, and passes the window that comes up to a
 * callback that plays the user. The callback must end the window, since the worker's call returns
 * only then. The tests build QtPrompts directly, because on the offscreen platform CreatePrompts
 * gives the headless kind, as the last test checks.
 */
#include "ui/qt_prompts.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <functional>
#include <thread>
#include <tuple>
#include <utility>

#include "platform/headless_prompts.h"
#include "ui/model_settings_dialog.h"
#include "ui/product_settings_dialog.h"
#include "ui/ui_test_app.h"

namespace pellamar {
namespace {

// Runs ask on a worker thread while the user-interface thread waits for the modal window it
// raises and hands it to answer.
void AskFromWorker(const std::function<void()>& ask, const std::function<void(QWidget*)>& answer) {
  // Atomic because the worker sets it while this thread polls it; answered needs no such care, as
  // only this thread touches it.
  std::atomic<bool> done{false};
  bool answered = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || answered) return;
    // Set before the call, so a timer tick that comes while answer is still processing events, or
    // before the window is gone, does not answer twice.
    answered = true;
    answer(modal);
  });
  poll.start(10);
  std::thread worker([&] {
    ask();
    done = true;
  });
  // This thread has to process events instead of joining at once: the worker is blocked in ask
  // until the window, which lives here, has been answered.
  const bool finished = test::ProcessEventsUntil([&] { return done.load(); });
  if (!finished && QApplication::activeModalWidget() != nullptr) {
    QApplication::activeModalWidget()->close();  // let the worker go before failing
  }
  worker.join();
  EXPECT_TRUE(finished);
  EXPECT_TRUE(answered);
}

// Every field of a form, for comparing whole forms.
auto Fields(const ModelSettingsForm& f) {
  // The tuple holds references, so the form must outlive it. A field added to the form has to be
  // added here too, or the whole-form comparisons will overlook it.
  return std::tie(f.keyboardSwitchEnabled, f.macAddressEnabled, f.boardTypeEnabled, f.boardType,
                  f.revision, f.variant, f.macAddress, f.keyboardSwitch);
}
auto Fields(const ProductSettingsForm& f) {
  return std::tie(f.hasVendorList, f.vendorList, f.vendorText, f.serialNumber);
}

// Types into a control of a dialog as a user does (through its validator).
void TypeInto(QWidget* control, const QString& text) {
  auto* edit = qobject_cast<QLineEdit*>(control);
  // A combo is no QLineEdit, so the first cast gives null and its inner edit is used instead. A
  // combo that is not editable has none, and the assertion below then ends this helper, though not
  // the calling test.
  if (auto* combo = qobject_cast<QComboBox*>(control)) edit = combo->lineEdit();
  ASSERT_NE(edit, nullptr);
  // With everything selected, insert replaces the old text and validates the result, as typing
  // over it would.
  edit->selectAll();
  edit->insert(text);
}

TEST(QtPromptsTest, MessageBoxFromAWorkerIsShownOnTheUiThreadAndReturnsTheAnswer) {
  struct Row {
    const char* name;
    std::string text;
    std::string caption;
    PromptIcon icon;
    PromptButtons buttons;
    QMessageBox::StandardButton click;
    const char* shownText;
    const char* shownCaption;
    QMessageBox::Icon shownIcon;
    PromptAnswer answer;
  };
  // The rows also cover how text is adapted: "\r\n" is shown as "\n", an empty caption becomes
  // "Pellamar", and the "<b>" of the error row stays visible as characters because the box shows
  // plain text.
  const Row rows[] = {
      {"information", "Done.\r\nAll parts sent.", "", PromptIcon::Information, PromptButtons::Ok,
       QMessageBox::Ok, "Done.\nAll parts sent.", "Pellamar", QMessageBox::Information,
       PromptAnswer::Ok},
      {"error", "<b>FW Error (0A01)!</b>", "Scanner", PromptIcon::Error, PromptButtons::Ok,
       QMessageBox::Ok, "<b>FW Error (0A01)!</b>", "Scanner", QMessageBox::Critical,
       PromptAnswer::Ok},
      {"question yes", "Download?", "", PromptIcon::Question, PromptButtons::YesNo,
       QMessageBox::Yes, "Download?", "Pellamar", QMessageBox::Question, PromptAnswer::Yes},
      {"warning no", "Sure?", "", PromptIcon::Warning, PromptButtons::YesNo, QMessageBox::No,
       "Sure?", "Pellamar", QMessageBox::Warning, PromptAnswer::No},
  };
  QtPrompts prompts;
  for (const Row& row : rows) {
    // No row expects Cancel, so an answer that never arrives fails the comparison below.
    PromptAnswer answer = PromptAnswer::Cancel;
    AskFromWorker([&] { answer = prompts.MessageBox(row.text, row.caption, row.icon, row.buttons); },
                  [&](QWidget* modal) {
                    auto* box = qobject_cast<QMessageBox*>(modal);
                    // A failed assertion leaves only this callback, with the window still open;
                    // AskFromWorker closes it once its wait has run out.
                    ASSERT_NE(box, nullptr) << row.name;
                    EXPECT_EQ(box->text(), row.shownText) << row.name;
                    EXPECT_EQ(box->textFormat(), Qt::PlainText) << row.name;
                    EXPECT_EQ(box->windowTitle(), row.shownCaption) << row.name;
                    EXPECT_EQ(box->icon(), row.shownIcon) << row.name;
                    QAbstractButton* button = box->button(row.click);
                    if (button == nullptr) {
                      ADD_FAILURE() << row.name << ": no such button";
                      // Closing lets the worker return right away instead of holding it until the
                      // wait runs out.
                      box->close();
                      return;
                    }
                    button->click();
                  });
    EXPECT_EQ(answer, row.answer) << row.name;
  }
}

TEST(QtPromptsTest, ClosingAYesNoBoxAnswersNo) {
  QtPrompts prompts;
  // Starts at a value other than the expected No, so that the No must come from the closed box.
  PromptAnswer answer = PromptAnswer::Cancel;
  AskFromWorker(
      [&] { answer = prompts.MessageBox("Sure?", "", PromptIcon::Question, PromptButtons::YesNo); },
      [](QWidget* modal) { modal->close(); });
  EXPECT_EQ(answer, PromptAnswer::No);
}

TEST(QtPromptsTest, QuestionsHaveTheDefaultButtonTheyAskFor) {
  QtPrompts prompts;
  for (auto [buttons, expected] : {std::pair{PromptButtons::YesNo, QMessageBox::Yes},
                                   std::pair{PromptButtons::YesNoDefaultNo, QMessageBox::No}}) {
    // Neither case expects NoButton, so it fails the check if the callback never reads the box.
    QMessageBox::StandardButton shown = QMessageBox::NoButton;
    AskFromWorker([&] { prompts.MessageBox("Sure?", "", PromptIcon::Question, buttons); },
                  [&](QWidget* modal) {
                    auto* box = qobject_cast<QMessageBox*>(modal);
                    ASSERT_NE(box, nullptr);
                    // Maps the default button back to its standard value, which is Yes for YesNo
                    // and No for YesNoDefaultNo. It is read before closing, while the box still
                    // exists.
                    shown = box->standardButton(box->defaultButton());
                    box->close();
                  });
    EXPECT_EQ(shown, expected);
  }
}

TEST(QtPromptsTest, ModelSettingsFromAWorkerTakeTheEntriesOnlyOnOk) {
  QtPrompts prompts;
  ModelSettingsForm form;
  form.boardTypeEnabled = true;
  form.keyboardSwitch = "00";
  bool confirmed = false;
  AskFromWorker([&] { confirmed = prompts.EditModelSettings(form); },
                [](QWidget* modal) {
                  auto* dialog = qobject_cast<ModelSettingsDialog*>(modal);
                  ASSERT_NE(dialog, nullptr);
                  auto* variant =
                      qobject_cast<QComboBox*>(dialog->Control(ModelSettingsDialog::kVariantCombo));
                  variant->setCurrentText("C");
                  dialog->accept();
                });
  EXPECT_TRUE(confirmed);
  // Board type and revision were empty in the form and nobody touched them here, so they come back
  // as the first items of their lists; only the variant was chosen.
  EXPECT_EQ(form.boardType, "SUD");
  EXPECT_EQ(form.variant, "C");
  EXPECT_EQ(form.revision, "0 (00H)");

  const ModelSettingsForm before = form;
  // Runs on the form the first round filled, with confirmed still true, so the cancelled dialog
  // must actively turn it false.
  AskFromWorker([&] { confirmed = prompts.EditModelSettings(form); },
                [](QWidget* modal) {
                  auto* dialog = qobject_cast<ModelSettingsDialog*>(modal);
                  ASSERT_NE(dialog, nullptr);
                  auto* variant =
                      qobject_cast<QComboBox*>(dialog->Control(ModelSettingsDialog::kVariantCombo));
                  variant->setCurrentText("Z");
                  dialog->reject();
                });
  EXPECT_FALSE(confirmed);
  EXPECT_EQ(form.variant, before.variant);
  EXPECT_EQ(Fields(form), Fields(before));
}

// A worker gets every edited entry back, the flags untouched; a dialog cancelled or closed after
// edits leaves the worker's form exactly as it was.
TEST(QtPromptsTest, ModelSettingsFromAWorkerComeBackWholeOrNotAtAll) {
  enum class End { Ok, Cancel, Close };
  struct Row {
    const char* name;
    End end;
  };
  for (const Row& row : {Row{"ok", End::Ok}, Row{"cancel", End::Cancel}, Row{"close", End::Close}}) {
    QtPrompts prompts;
    ModelSettingsForm form;
    form.keyboardSwitchEnabled = true;
    form.macAddressEnabled = true;
    form.boardTypeEnabled = false;
    form.boardType = "SUD";
    form.variant = "A";
    form.revision = "5 (05H)";
    form.keyboardSwitch = "00";
    const ModelSettingsForm before = form;
    // Starts as the opposite of what the row expects, so a result that is never assigned fails:
    // false for OK, true for Cancel and Close.
    bool confirmed = !(row.end == End::Ok);
    AskFromWorker([&] { confirmed = prompts.EditModelSettings(form); },
                  [&](QWidget* modal) {
                    auto* dialog = qobject_cast<ModelSettingsDialog*>(modal);
                    ASSERT_NE(dialog, nullptr) << row.name;
                    // All entries are typed in lower case and expected in upper case, "q" as "Q"
                    // and "7 (07h)" as "7 (07H)". The board type is left alone because its flag
                    // disables it.
                    TypeInto(dialog->Control(ModelSettingsDialog::kVariantCombo), "q");
                    TypeInto(dialog->Control(ModelSettingsDialog::kRevisionCombo), "7 (07h)");
                    TypeInto(dialog->Control(ModelSettingsDialog::kMacAddressEdit), "001b2c0000ff");
                    TypeInto(dialog->Control(ModelSettingsDialog::kKeyboardSwitchEdit), "0a");
                    switch (row.end) {
                      case End::Ok: dialog->accept(); break;
                      case End::Cancel: dialog->reject(); break;
                      case End::Close: dialog->close(); break;
                    }
                  });
    if (row.end == End::Ok) {
      EXPECT_TRUE(confirmed);
      // Built from the form as it was before, so the comparison also proves that the three flags
      // and the board type did not change.
      ModelSettingsForm expected = before;
      expected.variant = "Q";
      expected.revision = "7 (07H)";
      expected.macAddress = "001B2C0000FF";
      expected.keyboardSwitch = "0A";
      EXPECT_EQ(Fields(form), Fields(expected));
    } else {
      EXPECT_FALSE(confirmed) << row.name;
      EXPECT_EQ(Fields(form), Fields(before)) << row.name;
    }
  }
}

TEST(QtPromptsTest, ProductSettingsFromAWorkerReturnTheChosenVendor) {
  QtPrompts prompts;
  ProductSettingsForm form;
  form.hasVendorList = true;
  form.vendorList = {"ZELMAR", "OEM NORTH"};
  form.vendorText = "ZELMAR";
  bool confirmed = false;
  AskFromWorker([&] { confirmed = prompts.EditProductSettings(form); },
                [](QWidget* modal) {
                  auto* dialog = qobject_cast<ProductSettingsDialog*>(modal);
                  ASSERT_NE(dialog, nullptr);
                  auto* vendor = qobject_cast<QComboBox*>(
                      dialog->Control(ProductSettingsDialog::kVendorCombo));
                  // The combo sorts its entries, so index 0 is "OEM NORTH" although the form lists
                  // it second.
                  vendor->setCurrentIndex(0);
                  dialog->accept();
                });
  EXPECT_TRUE(confirmed);
  EXPECT_EQ(form.vendorText, "OEM NORTH");
}

// The chosen vendor and the typed serial number reach the worker on OK; after Cancel or closing
// the form is as it was, the vendor text included.
TEST(QtPromptsTest, ProductSettingsFromAWorkerComeBackWholeOrNotAtAll) {
  enum class End { Ok, Cancel, Close };
  struct Row {
    const char* name;
    End end;
  };
  for (const Row& row : {Row{"ok", End::Ok}, Row{"cancel", End::Cancel}, Row{"close", End::Close}}) {
    QtPrompts prompts;
    ProductSettingsForm form;
    form.hasVendorList = true;
    form.vendorList = {"ZELMAR", "OEM NORTH  ", "ACME"};
    form.vendorText = "ZELMAR";
    form.serialNumber = "ZQ4100000017";
    const ProductSettingsForm before = form;
    // The opposite of the expected result, so an unassigned one fails.
    bool confirmed = !(row.end == End::Ok);
    AskFromWorker([&] { confirmed = prompts.EditProductSettings(form); },
                  [&](QWidget* modal) {
                    auto* dialog = qobject_cast<ProductSettingsDialog*>(modal);
                    ASSERT_NE(dialog, nullptr) << row.name;
                    // Sorted, the list reads ACME, OEM NORTH, ZELMAR, so index 1 is the padded
                    // "OEM NORTH  ", which differs from the vendor the form started with.
                    qobject_cast<QComboBox*>(dialog->Control(ProductSettingsDialog::kVendorCombo))
                        ->setCurrentIndex(1);
                    TypeInto(dialog->Control(ProductSettingsDialog::kSerialNumberEdit),
                             "zq4100000099");
                    switch (row.end) {
                      case End::Ok: dialog->accept(); break;
                      case End::Cancel: dialog->reject(); break;
                      case End::Close: dialog->close(); break;
                    }
                  });
    if (row.end == End::Ok) {
      EXPECT_TRUE(confirmed);
      ProductSettingsForm expected = before;
      expected.vendorText = "OEM NORTH  ";  // the entry as the scanner pads it
      expected.serialNumber = "ZQ4100000099";
      EXPECT_EQ(Fields(form), Fields(expected));
    } else {
      EXPECT_FALSE(confirmed) << row.name;
      // Choosing a vendor changes the dialog's own form at once, before OK. The worker's form
      // therefore keeps "ZELMAR" only if nothing is copied back from a dialog that was not
      // accepted.
      EXPECT_EQ(Fields(form), Fields(before)) << row.name;
    }
  }
}

TEST(QtPromptsTest, AHeadlessPlatformGetsHeadlessPrompts) {
  ASSERT_TRUE(IsHeadlessPlatform()) << "the ui tests run on the offscreen platform";
  // The cast gives null for any other kind of prompts. The pointer is only compared within this
  // expression, because the temporary that owns the object ends with it.
  EXPECT_NE(dynamic_cast<HeadlessPrompts*>(CreatePrompts().get()), nullptr);
}

}  // namespace
}  // namespace pellamar
