// The model settings dialog (130) and the product identity dialog (132).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "ui/qel_hw_settings_dlg.h"
#include "ui/qel_product_settings_dlg.h"
#include "ui/ui_test_app.h"

namespace pellamar {
namespace {

using Hw = CQelHWSettingsDlg;
using Product = CQelProductSettingsDlg;

QComboBox* Combo(QDialog& dialog, int id) { return dialog.findChild<QComboBox*>(QString::number(id)); }
QLineEdit* Edit(QDialog& dialog, int id) { return dialog.findChild<QLineEdit*>(QString::number(id)); }

void PressEnter(QWidget* target) {
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
}

ModelSettingsForm UnsetModel() {
  ModelSettingsForm form;
  form.keyboardSwitchEnabled = true;
  form.macAddressEnabled = true;
  form.boardTypeEnabled = true;
  form.keyboardSwitch = "00";
  return form;
}

TEST(HwSettingsDlgTest, OffersTheBoardTypeVariantAndRevisionLists) {
  CQelHWSettingsDlg dialog(UnsetModel());
  EXPECT_EQ(dialog.windowTitle(), "Change Model Settings");
  QComboBox* board = Combo(dialog, Hw::kBoardTypeId);
  ASSERT_EQ(board->count(), 22);
  EXPECT_EQ(board->itemText(0), "SUD");
  EXPECT_EQ(board->itemText(21), "SUZ");
  EXPECT_EQ(board->findText("SUE"), -1);
  QComboBox* variant = Combo(dialog, Hw::kVariantId);
  ASSERT_EQ(variant->count(), 26);
  EXPECT_EQ(variant->itemText(25), "Z");
  QComboBox* revision = Combo(dialog, Hw::kRevisionId);
  ASSERT_EQ(revision->count(), 256);
  EXPECT_EQ(revision->itemText(5), "5 (05H)");
  EXPECT_EQ(revision->itemText(255), "255 (FFH)");
}

TEST(HwSettingsDlgTest, OpensWithFirstItemsForEmptyEntriesAndTheGivenOnesOtherwise) {
  CQelHWSettingsDlg empty(UnsetModel());
  EXPECT_EQ(Combo(empty, Hw::kBoardTypeId)->currentText(), "SUD");
  EXPECT_EQ(Combo(empty, Hw::kVariantId)->currentText(), "A");
  EXPECT_EQ(Combo(empty, Hw::kRevisionId)->currentText(), "0 (00H)");

  ModelSettingsForm set = UnsetModel();
  set.boardType = "SUK";
  set.variant = "C";
  set.revision = "7X";  // not in the list: shown as given
  set.macAddress = "00-1B-2C-00-00-11";
  CQelHWSettingsDlg given(set);
  EXPECT_EQ(Combo(given, Hw::kBoardTypeId)->currentText(), "SUK");
  EXPECT_EQ(Combo(given, Hw::kVariantId)->currentText(), "C");
  EXPECT_EQ(Combo(given, Hw::kRevisionId)->currentText(), "7X");
  EXPECT_EQ(Edit(given, Hw::kMacAddressId)->text(), "00-1B-2C-00-00-11");

  given.accept();  // OK without changes gives the entries back
  EXPECT_EQ(given.Form().boardType, "SUK");
  EXPECT_EQ(given.Form().variant, "C");
  EXPECT_EQ(given.Form().revision, "7X");
  EXPECT_EQ(given.Form().macAddress, "00-1B-2C-00-00-11");
  EXPECT_EQ(given.Form().keyboardSwitch, "00");
}

TEST(HwSettingsDlgTest, TheThreeFlagsEnableTheirControls) {
  struct Row {
    bool keyboard, mac, board;
  };
  for (const Row& row : {Row{false, false, false}, Row{true, false, true}, Row{false, true, false}}) {
    ModelSettingsForm form = UnsetModel();
    form.keyboardSwitchEnabled = row.keyboard;
    form.macAddressEnabled = row.mac;
    form.boardTypeEnabled = row.board;
    CQelHWSettingsDlg dialog(form);
    EXPECT_EQ(dialog.Control(Hw::kKeyboardSwitchId)->isEnabled(), row.keyboard);
    EXPECT_EQ(dialog.Control(Hw::kMacAddressId)->isEnabled(), row.mac);
    EXPECT_EQ(dialog.Control(Hw::kBoardTypeId)->isEnabled(), row.board);
    EXPECT_TRUE(dialog.Control(Hw::kVariantId)->isEnabled());
    EXPECT_TRUE(dialog.Control(Hw::kRevisionId)->isEnabled());
  }
}

TEST(HwSettingsDlgTest, TypedTextTurnsUpperCase) {
  CQelHWSettingsDlg dialog(UnsetModel());
  QLineEdit* keyboard = Edit(dialog, Hw::kKeyboardSwitchId);
  keyboard->clear();
  keyboard->insert("0ab");
  EXPECT_EQ(keyboard->text(), "0A") << "at most 2 characters";
  QLineEdit* mac = Edit(dialog, Hw::kMacAddressId);
  mac->insert("001b2c0000ff");
  EXPECT_EQ(mac->text(), "001B2C0000FF");
  QComboBox* board = Combo(dialog, Hw::kBoardTypeId);
  board->lineEdit()->clear();
  board->lineEdit()->insert("sue");
  EXPECT_EQ(board->currentText(), "SUE");

  dialog.accept();
  EXPECT_EQ(dialog.Form().keyboardSwitch, "0A");
  EXPECT_EQ(dialog.Form().macAddress, "001B2C0000FF");
  EXPECT_EQ(dialog.Form().boardType, "SUE");
}

// Enter moves along the tab order; on OK it confirms.
TEST(ServiceDialogsTest, EnterMovesTheFocusUnlessOkHasIt) {
  CQelHWSettingsDlg model(UnsetModel());
  model.show();
  QApplication::setActiveWindow(&model);
  model.Control(Hw::kBoardTypeId)->setFocus();
  PressEnter(QApplication::focusWidget());
  EXPECT_EQ(test::ControlId(QApplication::focusWidget()), Hw::kVariantId);
  EXPECT_TRUE(model.isVisible());
  model.Control(Hw::kKeyboardSwitchId)->setFocus();
  PressEnter(QApplication::focusWidget());
  EXPECT_EQ(test::ControlId(QApplication::focusWidget()), Hw::kOkId);
  PressEnter(QApplication::focusWidget());
  EXPECT_FALSE(model.isVisible());
  EXPECT_EQ(model.result(), QDialog::Accepted);

  ProductSettingsForm form;
  CQelProductSettingsDlg product(form);
  product.show();
  QApplication::setActiveWindow(&product);
  product.Control(Product::kVendorId)->setFocus();
  PressEnter(QApplication::focusWidget());
  EXPECT_EQ(test::ControlId(QApplication::focusWidget()), Product::kSerialNumberId);
  PressEnter(QApplication::focusWidget());
  EXPECT_EQ(test::ControlId(QApplication::focusWidget()), Product::kOkId);
  EXPECT_TRUE(product.isVisible());
  product.hide();
}

TEST(ProductSettingsDlgTest, WithoutAVendorListOffersNotSupportedAndNoVendor) {
  ProductSettingsForm form;
  form.vendorText = "ZELMAR";
  form.serialNumber = "ZQ4100000017";
  CQelProductSettingsDlg dialog(form);
  QComboBox* vendor = Combo(dialog, Product::kVendorId);
  ASSERT_EQ(vendor->count(), 1);
  EXPECT_EQ(vendor->currentText(), "Not Supported");
  EXPECT_EQ(dialog.Form().vendorText, "");
  EXPECT_EQ(Edit(dialog, Product::kSerialNumberId)->text(), "ZQ4100000017");
}

TEST(ProductSettingsDlgTest, SelectsTheCurrentVendorIgnoringTrailingWhiteSpace) {
  struct Row {
    const char* vendorText;
    int selected;             // index in the sorted list, -1 for none
    const char* vendorAfter;  // the form's vendor text after opening
  };
  const Row rows[] = {
      {"ZELMAR", 2, "ZELMAR"},   // the entry "ZELMAR  \t" is padded in the scanner
      {"OEM NORTH", 1, "OEM NORTH"},
      {"ZELMAR  ", -1, ""},       // only the entry's white space is ignored
      {"UNKNOWN", -1, ""},
  };
  for (const Row& row : rows) {
    ProductSettingsForm form;
    form.hasVendorList = true;
    form.vendorList = {"ZELMAR  \t", "OEM NORTH", "ACME"};
    form.vendorText = row.vendorText;
    CQelProductSettingsDlg dialog(form);
    QComboBox* vendor = Combo(dialog, Product::kVendorId);
    ASSERT_EQ(vendor->count(), 3);
    EXPECT_EQ(vendor->itemText(0), "ACME") << "the list is sorted";
    EXPECT_EQ(vendor->currentIndex(), row.selected) << row.vendorText;
    EXPECT_EQ(dialog.Form().vendorText, row.vendorAfter) << row.vendorText;
  }
}

TEST(ProductSettingsDlgTest, ChoosingAVendorAndTypingASerialNumberFillTheForm) {
  ProductSettingsForm form;
  form.hasVendorList = true;
  form.vendorList = {"ZELMAR", "OEM NORTH  "};
  form.vendorText = "ZELMAR";
  CQelProductSettingsDlg dialog(form);
  Combo(dialog, Product::kVendorId)->setCurrentIndex(0);
  QLineEdit* serial = Edit(dialog, Product::kSerialNumberId);
  serial->insert("zq41000000171234");
  EXPECT_EQ(serial->text(), "ZQ4100000017") << "upper case, at most 12 characters";
  dialog.accept();
  EXPECT_EQ(dialog.Form().vendorText, "OEM NORTH  ");
  EXPECT_EQ(dialog.Form().serialNumber, "ZQ4100000017");
}

TEST(ServiceDialogsTest, LookNeat) {
  ModelSettingsForm model = UnsetModel();
  model.macAddress = "00-1B-2C-00-00-11";
  CQelHWSettingsDlg hw(model);
  hw.show();
  test::SaveGrab(hw, QStringLiteral("qel_hw_settings_dlg"));
  hw.hide();

  ProductSettingsForm product;
  product.hasVendorList = true;
  product.vendorList = {"ZELMAR", "OEM NORTH"};
  product.vendorText = "ZELMAR";
  product.serialNumber = "ZQ4100000017";
  CQelProductSettingsDlg identity(product);
  identity.show();
  test::SaveGrab(identity, QStringLiteral("qel_product_settings_dlg"));
  identity.hide();
}

}  // namespace
}  // namespace pellamar
