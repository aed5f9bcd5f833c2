/*
 * Builds the about dialog, looks through its labels for the version text and a picture, and closes
 * it with its OK button.
 */
#include "ui/about_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "ui/ui_test_app.h"

namespace pellamar {
namespace {

TEST(AboutDialogTest, ShowsIconVersionAndAnOkButtonThatClosesIt) {
  AboutDialog dialog;
  EXPECT_EQ(dialog.windowTitle(), "About Scanner Firmware Download");
  bool version = false;
  bool icon = false;
  for (const QLabel* label : dialog.findChildren<QLabel*>()) {
    version = version || label->text() == "Firmware Download Version 3.22";
    icon = icon || !label->pixmap().isNull();
  }
  EXPECT_TRUE(version);
  EXPECT_TRUE(icon);

  dialog.show();
  test::SaveGrab(dialog, QStringLiteral("about_dialog"));
  auto* ok = dialog.findChild<QPushButton*>(QString::fromLatin1(AboutDialog::kOkButton));
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->text(), "OK");
  // click() runs the connected slots before it returns, so the dialog must be hidden by the next
  // line without any event processing.
  ok->click();
  EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
}  // namespace pellamar
