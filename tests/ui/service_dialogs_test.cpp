// The model settings dialog (130) and the product identity dialog (132).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "ui/model_settings_dialog.h"
#include "ui/product_settings_dialog.h"
#include "ui/ui_test_app.h"

namespace pellamar {
namespace {

using Hw = ModelSettingsDialog;
using Product = ProductSettingsDialog;

QComboBox* Combo(QDialog& dialog, const char* id) {
  return dialog.findChild<QComboBox*>(QString::fromLatin1(id));
}
QLineEdit* Edit(QDialog& dialog, const char* id) {
  return dialog.findChild<QLineEdit*>(QString::fromLatin1(id));
}

void PressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(target, &press);
}

void PressEnter(QWidget* target) { PressKey(target, Qt::Key_Return); }

// The line edit the user types into: the edit itself or the edit of an editable combo.
QLineEdit* TypingField(QDialog& dialog, const char* id) {
  if (QComboBox* combo = Combo(dialog, id)) return combo->lineEdit();
  return Edit(dialog, id);
}

// Replaces the field's text as typing does, piece by piece.
void Type(QDialog& dialog, const char* id, const std::vector<QString>& pieces) {
  QLineEdit* field = TypingField(dialog, id);
  field->selectAll();
  field->del();
  for (const QString& piece : pieces) field->insert(piece);
}

QStringList Items(const QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  return items;
}

// The widget's rectangle in the dialog's coordinates.
QRect Box(const QWidget* widget, const QWidget* dialog) {
  return QRect(widget->mapTo(dialog, QPoint(0, 0)), widget->size());
}

QLabel* LabelWithText(QDialog& dialog, const QString& text) {
  for (QLabel* label : dialog.findChildren<QLabel*>()) {
    if (label->text() == text) return label;
  }
  return nullptr;
}

// Shows the dialog as the active window, the way a user meets it.
void ShowActive(QDialog& dialog) {
  dialog.show();
  QApplication::setActiveWindow(&dialog);
}

ModelSettingsForm UnsetModel() {
  ModelSettingsForm form;
  form.keyboardSwitchEnabled = true;
  form.macAddressEnabled = true;
  form.boardTypeEnabled = true;
  form.keyboardSwitch = "00";
  return form;
}

// The form of a scanner whose product id reads 00-SUD-A05 and whose board letter is known.
ModelSettingsForm SetModel() {
  ModelSettingsForm form = UnsetModel();
  form.boardTypeEnabled = false;
  form.boardType = "SUD";
  form.variant = "A";
  form.revision = "5 (05H)";
  form.macAddress = "00-1B-2C-00-00-11";
  return form;
}

ProductSettingsForm ThreeVendors() {
  ProductSettingsForm form;
  form.hasVendorList = true;
  form.vendorList = {"ZELMAR", "OEM NORTH", "ACME"};
  form.vendorText = "OEM NORTH";
  form.serialNumber = "ZQ4100000017";
  return form;
}

TEST(ModelSettingsDialogTest, OffersTheBoardTypeVariantAndRevisionLists) {
  ModelSettingsDialog dialog(UnsetModel());
  EXPECT_EQ(dialog.windowTitle(), "Change Model Settings");
  QComboBox* board = Combo(dialog, Hw::kBoardTypeCombo);
  ASSERT_EQ(board->count(), 22);
  EXPECT_EQ(board->itemText(0), "SUD");
  EXPECT_EQ(board->itemText(21), "SUZ");
  EXPECT_EQ(board->findText("SUE"), -1);
  QComboBox* variant = Combo(dialog, Hw::kVariantCombo);
  ASSERT_EQ(variant->count(), 26);
  EXPECT_EQ(variant->itemText(25), "Z");
  QComboBox* revision = Combo(dialog, Hw::kRevisionCombo);
  ASSERT_EQ(revision->count(), 256);
  EXPECT_EQ(revision->itemText(5), "5 (05H)");
  EXPECT_EQ(revision->itemText(255), "255 (FFH)");

  // The whole lists, in the order the text gives them.
  EXPECT_EQ(Items(board), QStringList({"SUD", "SUF", "SUG", "SUH", "SUI", "SUJ", "SUK", "SUL",
                                       "SUM", "SUN", "SUO", "SUP", "SUQ", "SUR", "SUS", "SUT",
                                       "SUU", "SUV", "SUW", "SUX", "SUY", "SUZ"}));
  EXPECT_EQ(Items(variant), QStringList({"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                         "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                         "S", "T", "U", "V", "W", "X", "Y", "Z"}));
  for (int value = 0; value < revision->count(); ++value) {
    // Decimal, then two hexadecimal digits and the h, all shown in upper case; not sorted.
    EXPECT_EQ(revision->itemText(value), QString::asprintf("%d (%02XH)", value, value));
  }
}

// Each empty entry alone starts at its list's first item; a given one shows as given (in upper
// case), selecting its list item when there is one. OK hands back what the controls show.
TEST(ModelSettingsDialogTest, OnlyTheEmptyEntriesStartAtTheirFirstItem) {
  struct Row {
    const char* board;
    const char* variant;
    const char* revision;
    const char* shownBoard;
    const char* shownVariant;
    const char* shownRevision;
    int revisionIndex;
  };
  const Row rows[] = {
      {"", "C", "5 (05H)", "SUD", "C", "5 (05H)", 5},
      {"SUK", "", "7X", "SUK", "A", "7X", -1},
      {"SUE", "Q", "", "SUE", "Q", "0 (00H)", 0},  // SUE is not in the list, shown all the same
      {"suk", "c", "10 (0ah)", "SUK", "C", "10 (0AH)", 10},
      {"SU", "", "5 (5H)", "SU", "A", "5 (5H)", -1},  // a short product id: no list item fits
  };
  for (const Row& row : rows) {
    ModelSettingsForm form = UnsetModel();
    form.boardType = row.board;
    form.variant = row.variant;
    form.revision = row.revision;
    ModelSettingsDialog dialog(form);
    const std::string name = std::string(row.board) + "/" + row.variant + "/" + row.revision;
    EXPECT_EQ(Combo(dialog, Hw::kBoardTypeCombo)->currentText(), row.shownBoard) << name;
    EXPECT_EQ(Combo(dialog, Hw::kVariantCombo)->currentText(), row.shownVariant) << name;
    EXPECT_EQ(Combo(dialog, Hw::kRevisionCombo)->currentText(), row.shownRevision) << name;
    EXPECT_EQ(Combo(dialog, Hw::kRevisionCombo)->currentIndex(), row.revisionIndex) << name;
    EXPECT_EQ(dialog.Form().boardType, row.board) << "the form changes only at OK: " << name;

    dialog.accept();
    EXPECT_EQ(dialog.Form().boardType, row.shownBoard) << name;
    EXPECT_EQ(dialog.Form().variant, row.shownVariant) << name;
    EXPECT_EQ(dialog.Form().revision, row.shownRevision) << name;
  }
}

TEST(ModelSettingsDialogTest, OpensWithFirstItemsForEmptyEntriesAndTheGivenOnesOtherwise) {
  ModelSettingsDialog empty(UnsetModel());
  EXPECT_EQ(Combo(empty, Hw::kBoardTypeCombo)->currentText(), "SUD");
  EXPECT_EQ(Combo(empty, Hw::kVariantCombo)->currentText(), "A");
  EXPECT_EQ(Combo(empty, Hw::kRevisionCombo)->currentText(), "0 (00H)");

  ModelSettingsForm set = UnsetModel();
  set.boardType = "SUK";
  set.variant = "C";
  set.revision = "7X";  // not in the list: shown as given
  set.macAddress = "00-1B-2C-00-00-11";
  ModelSettingsDialog given(set);
  EXPECT_EQ(Combo(given, Hw::kBoardTypeCombo)->currentText(), "SUK");
  EXPECT_EQ(Combo(given, Hw::kVariantCombo)->currentText(), "C");
  EXPECT_EQ(Combo(given, Hw::kRevisionCombo)->currentText(), "7X");
  EXPECT_EQ(Edit(given, Hw::kMacAddressEdit)->text(), "00-1B-2C-00-00-11");

  given.accept();  // OK without changes gives the entries back
  EXPECT_EQ(given.Form().boardType, "SUK");
  EXPECT_EQ(given.Form().variant, "C");
  EXPECT_EQ(given.Form().revision, "7X");
  EXPECT_EQ(given.Form().macAddress, "00-1B-2C-00-00-11");
  EXPECT_EQ(given.Form().keyboardSwitch, "00");
}

TEST(ModelSettingsDialogTest, TheThreeFlagsEnableTheirControls) {
  struct Row {
    bool keyboard, mac, board;
  };
  for (const Row& row : {Row{false, false, false}, Row{true, false, true}, Row{false, true, false}}) {
    ModelSettingsForm form = UnsetModel();
    form.keyboardSwitchEnabled = row.keyboard;
    form.macAddressEnabled = row.mac;
    form.boardTypeEnabled = row.board;
    ModelSettingsDialog dialog(form);
    EXPECT_EQ(dialog.Control(Hw::kKeyboardSwitchEdit)->isEnabled(), row.keyboard);
    EXPECT_EQ(dialog.Control(Hw::kMacAddressEdit)->isEnabled(), row.mac);
    EXPECT_EQ(dialog.Control(Hw::kBoardTypeCombo)->isEnabled(), row.board);
    EXPECT_TRUE(dialog.Control(Hw::kVariantCombo)->isEnabled());
    EXPECT_TRUE(dialog.Control(Hw::kRevisionCombo)->isEnabled());
  }
}

TEST(ModelSettingsDialogTest, TypedTextTurnsUpperCase) {
  ModelSettingsDialog dialog(UnsetModel());
  QLineEdit* keyboard = Edit(dialog, Hw::kKeyboardSwitchEdit);
  keyboard->clear();
  keyboard->insert("0ab");
  EXPECT_EQ(keyboard->text(), "0A") << "at most 2 characters";
  QLineEdit* mac = Edit(dialog, Hw::kMacAddressEdit);
  mac->insert("001b2c0000ff");
  EXPECT_EQ(mac->text(), "001B2C0000FF");
  QComboBox* board = Combo(dialog, Hw::kBoardTypeCombo);
  board->lineEdit()->clear();
  board->lineEdit()->insert("sue");
  EXPECT_EQ(board->currentText(), "SUE");

  dialog.accept();
  EXPECT_EQ(dialog.Form().keyboardSwitch, "0A");
  EXPECT_EQ(dialog.Form().macAddress, "001B2C0000FF");
  EXPECT_EQ(dialog.Form().boardType, "SUE");
}

// Every edit and combo of both dialogs turns typed letters into upper case as they come, and the
// cursor stays behind the typed text even where a letter grows.
TEST(ServiceDialogsTest, EveryEntryTurnsUpperCase) {
  struct Row {
    bool model;  // the model settings dialog, else the product settings dialog
    const char* id;
    std::vector<QString> typed;
    const char* shown;
  };
  const Row rows[] = {
      {true, Hw::kBoardTypeCombo, {"su", "x"}, "SUX"},
      {true, Hw::kVariantCombo, {"q"}, "Q"},
      {true, Hw::kRevisionCombo, {"7x (07h)"}, "7X (07H)"},
      {true, Hw::kMacAddressEdit, {"00-1b-2c-", "00-00-ff"}, "00-1B-2C-00-00-FF"},
      {true, Hw::kKeyboardSwitchEdit, {"f", "fff"}, "FF"},  // at most 2 characters
      {true, Hw::kMacAddressEdit, {"\u00df", "1"}, "SS1"},
      {false, Product::kSerialNumberEdit, {"zq41", "00000017"}, "ZQ4100000017"},
      {false, Product::kSerialNumberEdit, {"a\u00df", "b"}, "ASSB"},
      {false, Product::kSerialNumberEdit, {"zq41000000171234"}, "ZQ4100000017"},  // at most 12
  };
  for (const Row& row : rows) {
    std::unique_ptr<QDialog> dialog;
    if (row.model) {
      dialog = std::make_unique<ModelSettingsDialog>(UnsetModel());
    } else {
      dialog = std::make_unique<ProductSettingsDialog>(ThreeVendors());
    }
    Type(*dialog, row.id, row.typed);
    EXPECT_EQ(TypingField(*dialog, row.id)->text(), row.shown) << row.id;
  }
}

// Enter moves along the tab order; on OK it confirms.
TEST(ServiceDialogsTest, EnterMovesTheFocusUnlessOkHasIt) {
  ModelSettingsDialog model(UnsetModel());
  model.show();
  QApplication::setActiveWindow(&model);
  model.Control(Hw::kBoardTypeCombo)->setFocus();
  PressEnter(QApplication::focusWidget());
  EXPECT_EQ(test::ControlName(QApplication::focusWidget()), Hw::kVariantCombo);
  EXPECT_TRUE(model.isVisible());
  model.Control(Hw::kKeyboardSwitchEdit)->setFocus();
  PressEnter(QApplication::focusWidget());
  EXPECT_EQ(test::ControlName(QApplication::focusWidget()), Hw::kOkButton);
  PressEnter(QApplication::focusWidget());
  EXPECT_FALSE(model.isVisible());
  EXPECT_EQ(model.result(), QDialog::Accepted);

  ProductSettingsForm form;
  ProductSettingsDialog product(form);
  product.show();
  QApplication::setActiveWindow(&product);
  product.Control(Product::kVendorCombo)->setFocus();
  PressEnter(QApplication::focusWidget());
  EXPECT_EQ(test::ControlName(QApplication::focusWidget()), Product::kSerialNumberEdit);
  PressEnter(QApplication::focusWidget());
  EXPECT_EQ(test::ControlName(QApplication::focusWidget()), Product::kOkButton);
  EXPECT_TRUE(product.isVisible());
  product.hide();
}

// Enter on any control but OK moves the focus to the next enabled control, as Tab does; on
// Cancel too, which it must not press.
TEST(ServiceDialogsTest, EnterOnEachControlMovesToTheNextOne) {
  struct Row {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
    const char* from;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* to;
  };
  const auto model = [] { return std::make_unique<ModelSettingsDialog>(UnsetModel()); };
  const auto locked = [] {  // board type and keyboard switch fixed, as during a download
    ModelSettingsForm form = SetModel();
    form.keyboardSwitchEnabled = false;
    return std::make_unique<ModelSettingsDialog>(form);
  };
  const auto product = [] { return std::make_unique<ProductSettingsDialog>(ThreeVendors()); };
  const Row rows[] = {
      {"board type", model, Hw::kBoardTypeCombo, Qt::Key_Return, Qt::NoModifier, Hw::kVariantCombo},
      {"variant", model, Hw::kVariantCombo, Qt::Key_Return, Qt::NoModifier, Hw::kRevisionCombo},
      {"revision", model, Hw::kRevisionCombo, Qt::Key_Return, Qt::NoModifier, Hw::kMacAddressEdit},
      {"mac", model, Hw::kMacAddressEdit, Qt::Key_Return, Qt::NoModifier, Hw::kKeyboardSwitchEdit},
      {"keyboard", model, Hw::kKeyboardSwitchEdit, Qt::Key_Return, Qt::NoModifier, Hw::kOkButton},
      {"cancel", model, Hw::kCancelButton, Qt::Key_Return, Qt::NoModifier, Hw::kBoardTypeCombo},
      {"keypad", model, Hw::kVariantCombo, Qt::Key_Enter, Qt::KeypadModifier, Hw::kRevisionCombo},
      {"locked cancel", locked, Hw::kCancelButton, Qt::Key_Return, Qt::NoModifier,
       Hw::kVariantCombo},
      {"locked mac", locked, Hw::kMacAddressEdit, Qt::Key_Return, Qt::NoModifier, Hw::kOkButton},
      {"vendor", product, Product::kVendorCombo, Qt::Key_Return, Qt::NoModifier,
       Product::kSerialNumberEdit},
      {"serial", product, Product::kSerialNumberEdit, Qt::Key_Enter, Qt::KeypadModifier,
       Product::kOkButton},
      {"product cancel", product, Product::kCancelButton, Qt::Key_Return, Qt::NoModifier,
       Product::kVendorCombo},
  };
  for (const Row& row : rows) {
    std::unique_ptr<QDialog> dialog = row.make();
    ShowActive(*dialog);
    dialog->findChild<QWidget*>(QString::fromLatin1(row.from))->setFocus();
    ASSERT_EQ(test::ControlName(QApplication::focusWidget()), row.from) << row.name;
    PressKey(QApplication::focusWidget(), row.key, row.modifiers);
    EXPECT_EQ(test::ControlName(QApplication::focusWidget()), row.to) << row.name;
    EXPECT_TRUE(dialog->isVisible()) << row.name;
    dialog->hide();
  }
}

// OK, also by Enter on it, ends with the OK result and the form filled from the controls; Cancel,
// Escape and closing the window end with the cancel result and leave the form as it was given.
TEST(ServiceDialogsTest, OkTakesTheEntriesCancelEscapeAndCloseKeepTheForm) {
  enum class End { ClickOk, EnterOnOk, ClickCancel, Escape, Close };
  struct Row {
    const char* name;
    End end;
    bool accepted;
  };
  const Row rows[] = {
      {"OK", End::ClickOk, true},          {"Enter on OK", End::EnterOnOk, true},
      {"Cancel", End::ClickCancel, false}, {"Escape", End::Escape, false},
      {"close", End::Close, false},
  };
  const auto finish = [](QDialog& dialog, End end) {
    ShowActive(dialog);
    QWidget* ok = dialog.findChild<QWidget*>(QString::fromLatin1(Hw::kOkButton));
    auto* cancel = dialog.findChild<QPushButton*>(QString::fromLatin1(Hw::kCancelButton));
    switch (end) {
      case End::ClickOk: static_cast<QPushButton*>(ok)->click(); break;
      case End::EnterOnOk:
        ok->setFocus();
        PressEnter(ok);
        break;
      case End::ClickCancel: cancel->click(); break;
      case End::Escape: PressKey(QApplication::focusWidget(), Qt::Key_Escape); break;
      case End::Close: dialog.close(); break;
    }
    EXPECT_FALSE(dialog.isVisible());
  };
  for (const Row& row : rows) {
    const ModelSettingsForm given = UnsetModel();
    ModelSettingsDialog model(given);
    Type(model, Hw::kVariantCombo, {"q"});
    Type(model, Hw::kKeyboardSwitchEdit, {"1f"});
    Type(model, Hw::kMacAddressEdit, {"001b2c000011"});
    finish(model, row.end);
    EXPECT_EQ(model.result(), row.accepted ? QDialog::Accepted : QDialog::Rejected) << row.name;
    const ModelSettingsForm& got = model.Form();
    EXPECT_EQ(got.boardType, row.accepted ? "SUD" : "") << row.name;
    EXPECT_EQ(got.variant, row.accepted ? "Q" : "") << row.name;
    EXPECT_EQ(got.revision, row.accepted ? "0 (00H)" : "") << row.name;
    EXPECT_EQ(got.keyboardSwitch, row.accepted ? "1F" : "00") << row.name;
    EXPECT_EQ(got.macAddress, row.accepted ? "001B2C000011" : "") << row.name;
    EXPECT_TRUE(got.keyboardSwitchEnabled && got.macAddressEnabled && got.boardTypeEnabled)
        << row.name;

    ProductSettingsDialog product(ThreeVendors());
    Type(product, Product::kSerialNumberEdit, {"zq4100000099"});
    finish(product, row.end);
    EXPECT_EQ(product.result(), row.accepted ? QDialog::Accepted : QDialog::Rejected) << row.name;
    EXPECT_EQ(product.Form().serialNumber, row.accepted ? "ZQ4100000099" : "ZQ4100000017")
        << row.name;
    EXPECT_EQ(product.Form().vendorText, "OEM NORTH") << row.name;
  }
}

// A label stands right above or right beside its control and names it as its buddy.
void ExpectLabelledBy(QDialog& dialog, const QString& text, const char* id) {
  QLabel* label = LabelWithText(dialog, text);
  ASSERT_NE(label, nullptr) << text.toStdString();
  QWidget* control = dialog.findChild<QWidget*>(QString::fromLatin1(id));
  EXPECT_EQ(label->buddy(), control) << text.toStdString();
  const QRect l = Box(label, &dialog);
  const QRect c = Box(control, &dialog);
  const bool above = l.bottom() < c.top() && c.top() - l.bottom() <= 12 &&
                     std::abs(l.left() - c.left()) <= 4;
  const bool beside = l.right() < c.left() && c.left() - l.right() <= 24 &&
                      l.center().y() >= c.top() && l.center().y() <= c.bottom();
  EXPECT_TRUE(above || beside) << text.toStdString();
}

// The controls read left to right, top to bottom in the order the text lists them; the heading
// stands above them and the buttons, OK first, below.
void ExpectReadingOrder(QDialog& dialog, const std::vector<const char*>& ids, const QString& ok,
                        const QString& cancel) {
  std::vector<QWidget*> controls;
  for (const char* id : ids)
    controls.push_back(dialog.findChild<QWidget*>(QString::fromLatin1(id)));
  std::vector<QWidget*> sorted = controls;
  std::stable_sort(sorted.begin(), sorted.end(), [&](QWidget* a, QWidget* b) {
    const QRect ra = Box(a, &dialog);
    const QRect rb = Box(b, &dialog);
    return ra.top() != rb.top() ? ra.top() < rb.top() : ra.left() < rb.left();
  });
  EXPECT_EQ(sorted, controls);
  auto* okButton = dialog.findChild<QPushButton*>(QString::fromLatin1(Hw::kOkButton));
  auto* cancelButton = dialog.findChild<QPushButton*>(QString::fromLatin1(Hw::kCancelButton));
  EXPECT_EQ(okButton->text(), ok);
  EXPECT_EQ(cancelButton->text(), cancel);
  EXPECT_TRUE(okButton->isDefault());
  EXPECT_LT(Box(okButton, &dialog).right(), Box(cancelButton, &dialog).left());
  for (QWidget* control : controls) {
    EXPECT_LT(Box(control, &dialog).bottom(), Box(okButton, &dialog).top());
  }
}

TEST(ServiceDialogsTest, LabelsHeadingAndButtonsStandInTheTextsOrder) {
  ModelSettingsDialog model(SetModel());
  ShowActive(model);
  EXPECT_EQ(model.windowTitle(), "Change Model Settings");
  QLabel* heading = LabelWithText(
      model, "Hardware type, variant, revision and MAC address are undefined, please enter:");
  ASSERT_NE(heading, nullptr);
  for (const char* id : {Hw::kBoardTypeCombo, Hw::kVariantCombo, Hw::kRevisionCombo}) {
    EXPECT_LT(Box(heading, &model).bottom(), Box(model.Control(id), &model).top());
  }
  ExpectLabelledBy(model, "Boardtype", Hw::kBoardTypeCombo);
  ExpectLabelledBy(model, "Variant", Hw::kVariantCombo);
  ExpectLabelledBy(model, "Revision", Hw::kRevisionCombo);
  ExpectLabelledBy(model, "MAC address", Hw::kMacAddressEdit);
  ExpectLabelledBy(model, "KBD Switch", Hw::kKeyboardSwitchEdit);
  ExpectReadingOrder(model,
                     {Hw::kBoardTypeCombo, Hw::kVariantCombo, Hw::kRevisionCombo,
                      Hw::kMacAddressEdit, Hw::kKeyboardSwitchEdit},
                     "&OK", "&Cancel");
  model.hide();

  ProductSettingsDialog product(ThreeVendors());
  ShowActive(product);
  EXPECT_EQ(product.windowTitle(), "Change Model Settings");
  ExpectLabelledBy(product, "Vendor ID Text:", Product::kVendorCombo);
  ExpectLabelledBy(product, "Serial Number:", Product::kSerialNumberEdit);
  ExpectReadingOrder(product, {Product::kVendorCombo, Product::kSerialNumberEdit}, "OK", "Cancel");
  product.hide();
}

TEST(ProductSettingsDialogTest, WithoutAVendorListOffersNotSupportedAndNoVendor) {
  ProductSettingsForm form;
  form.vendorText = "ZELMAR";
  form.serialNumber = "ZQ4100000017";
  ProductSettingsDialog dialog(form);
  QComboBox* vendor = Combo(dialog, Product::kVendorCombo);
  ASSERT_EQ(vendor->count(), 1);
  EXPECT_EQ(vendor->currentText(), "Not Supported");
  EXPECT_EQ(dialog.Form().vendorText, "");
  EXPECT_EQ(Edit(dialog, Product::kSerialNumberEdit)->text(), "ZQ4100000017");
}

TEST(ProductSettingsDialogTest, SelectsTheCurrentVendorIgnoringTrailingWhiteSpace) {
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
    ProductSettingsDialog dialog(form);
    QComboBox* vendor = Combo(dialog, Product::kVendorCombo);
    ASSERT_EQ(vendor->count(), 3);
    EXPECT_EQ(vendor->itemText(0), "ACME") << "the list is sorted";
    EXPECT_EQ(vendor->currentIndex(), row.selected) << row.vendorText;
    EXPECT_EQ(dialog.Form().vendorText, row.vendorAfter) << row.vendorText;
  }
}

// The list is sorted as the scanner's entries read, ignoring letter case; entries keep their
// text, padding included, and a choice hands that text on.
TEST(ProductSettingsDialogTest, SortsTheVendorListIgnoringCase) {
  ProductSettingsForm form;
  form.hasVendorList = true;
  form.vendorList = {"zelmar", "OEM North ", "Acme", "oem"};
  form.vendorText = "OEM North";
  ProductSettingsDialog dialog(form);
  QComboBox* vendor = Combo(dialog, Product::kVendorCombo);
  EXPECT_EQ(Items(vendor), QStringList({"Acme", "oem", "OEM North ", "zelmar"}));
  EXPECT_EQ(vendor->currentText(), "OEM North ");
  EXPECT_EQ(dialog.Form().vendorText, "OEM North") << "opening selects, it does not choose";
  vendor->setCurrentIndex(3);
  EXPECT_EQ(dialog.Form().vendorText, "zelmar");
}

TEST(ProductSettingsDialogTest, ChoosingAVendorAndTypingASerialNumberFillTheForm) {
  ProductSettingsForm form;
  form.hasVendorList = true;
  form.vendorList = {"ZELMAR", "OEM NORTH  "};
  form.vendorText = "ZELMAR";
  ProductSettingsDialog dialog(form);
  Combo(dialog, Product::kVendorCombo)->setCurrentIndex(0);
  QLineEdit* serial = Edit(dialog, Product::kSerialNumberEdit);
  serial->insert("zq41000000171234");
  EXPECT_EQ(serial->text(), "ZQ4100000017") << "upper case, at most 12 characters";
  dialog.accept();
  EXPECT_EQ(dialog.Form().vendorText, "OEM NORTH  ");
  EXPECT_EQ(dialog.Form().serialNumber, "ZQ4100000017");
}

// Upper case applies to what the user types: a serial number the scanner holds in lower case
// comes back as it was, so OK without changes does not rewrite it into the scanner.
TEST(ServiceDialogsTest, UntouchedValuesComeBackAsTheScannerHoldsThem) {
  ProductSettingsForm product;
  product.serialNumber = "zq4100000017";
  ProductSettingsDialog productDialog(product);
  productDialog.accept();
  EXPECT_EQ(productDialog.Form().serialNumber, "zq4100000017");
}

// The model settings are checked in upper case only, so the scanner's keyboard switch and MAC
// text open in upper case, as the lists show theirs: OK without changes passes the checks, also
// with the keyboard switch disabled. A disabled MAC text (no network page) is left as it is.
TEST(ModelSettingsDialogTest, TheScannersLowerCaseValuesOpenInUpperCase) {
  struct Row {
    const char* name;
    const char* keyboard;
    bool keyboardEnabled;
    const char* mac;
    bool macEnabled;
    const char* keyboardShown;
    const char* macShown;
  };
  const Row rows[] = {
      {"both editable", "0a", true, "00-1b-2c-00-00-ff", true, "0A", "00-1B-2C-00-00-FF"},
      {"keyboard switch disabled", "0a", false, "00:1b:2c:00:00:ff", true, "0A",
       "00:1B:2C:00:00:FF"},
      {"no network page", "fe", true, "- none -", false, "FE", "- none -"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ModelSettingsForm model = SetModel();
    model.keyboardSwitch = row.keyboard;
    model.keyboardSwitchEnabled = row.keyboardEnabled;
    model.macAddress = row.mac;
    model.macAddressEnabled = row.macEnabled;
    ModelSettingsDialog dialog(model);
    EXPECT_EQ(Edit(dialog, Hw::kKeyboardSwitchEdit)->text().toStdString(), row.keyboardShown);
    EXPECT_EQ(Edit(dialog, Hw::kMacAddressEdit)->text().toStdString(), row.macShown);
    dialog.accept();
    EXPECT_EQ(dialog.Form().keyboardSwitch, row.keyboardShown);
    EXPECT_EQ(dialog.Form().macAddress, row.macShown);
  }
}

// Every label, control and button lies inside the dialog, apart from the others, at least as
// large as it needs to be, and shows its whole text.
void ExpectNeat(QDialog& dialog) {
  std::vector<QWidget*> parts;
  for (QWidget* widget : dialog.findChildren<QWidget*>()) {
    const bool part = qobject_cast<QLabel*>(widget) || qobject_cast<QComboBox*>(widget) ||
                      qobject_cast<QPushButton*>(widget) ||
                      (qobject_cast<QLineEdit*>(widget) &&
                       !qobject_cast<QComboBox*>(widget->parentWidget()));
    if (part && widget->isVisible()) parts.push_back(widget);
  }
  const QRect inside = dialog.rect();
  for (size_t i = 0; i < parts.size(); ++i) {
    QWidget* widget = parts[i];
    const QRect box = Box(widget, &dialog);
    const std::string name = widget->objectName().isEmpty()
                                 ? widget->metaObject()->className()
                                 : widget->objectName().toStdString();
    EXPECT_TRUE(inside.contains(box)) << name;
    EXPECT_GE(box.width(), widget->minimumSizeHint().width()) << name;
    EXPECT_GE(box.height(), widget->minimumSizeHint().height()) << name;
    for (size_t j = i + 1; j < parts.size(); ++j) {
      EXPECT_FALSE(box.intersects(Box(parts[j], &dialog)))
          << name << " overlaps " << parts[j]->objectName().toStdString();
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      if (label->wordWrap()) {
        EXPECT_GE(box.height(), label->heightForWidth(box.width())) << label->text().toStdString();
      } else {
        EXPECT_GE(box.width(), label->sizeHint().width()) << label->text().toStdString();
      }
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
      EXPECT_GE(box.width(), combo->sizeHint().width()) << name << ": the longest item fits";
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      EXPECT_GT(box.width(), edit->fontMetrics().horizontalAdvance(edit->text()) + 8) << name;
    }
  }
}

// Checks the layout and saves pictures for a look by eye (in the working directory).
TEST(ServiceDialogsTest, LookNeat) {
  ModelSettingsForm model = UnsetModel();
  model.macAddress = "00-1B-2C-00-00-11";
  ModelSettingsDialog hw(model);
  hw.show();
  test::SaveGrab(hw, QStringLiteral("model_settings_dialog"));
  ExpectNeat(hw);
  hw.hide();

  ModelSettingsDialog set(SetModel());  // product id 00-SUD-A05, board type fixed
  set.show();
  test::SaveGrab(set, QStringLiteral("model_settings_dialog_set"));
  ExpectNeat(set);
  set.hide();

  ProductSettingsForm product;
  product.hasVendorList = true;
  product.vendorList = {"ZELMAR", "OEM NORTH"};
  product.vendorText = "ZELMAR";
  product.serialNumber = "ZQ4100000017";
  ProductSettingsDialog identity(product);
  identity.show();
  test::SaveGrab(identity, QStringLiteral("product_settings_dialog"));
  ExpectNeat(identity);
  identity.hide();

  ProductSettingsDialog three(ThreeVendors());
  three.show();
  test::SaveGrab(three, QStringLiteral("product_settings_dialog_three"));
  ExpectNeat(three);
  three.hide();

  ProductSettingsDialog unsupported(ProductSettingsForm{});
  unsupported.show();
  test::SaveGrab(unsupported, QStringLiteral("product_settings_dialog_unsupported"));
  ExpectNeat(unsupported);
  unsupported.hide();
}

}  // namespace
}  // namespace pellamar
