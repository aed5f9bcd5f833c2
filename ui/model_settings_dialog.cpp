/*
 * Shows a scanner's model settings in three editable lists and two edit fields, and hands back
 * what the user left in them. The constructor copies the form, fills the lists, then puts the
 * form's values into the controls; that order matters, because a value is looked up in its list.
 * Nothing flows back while the user types: accept() copies all five texts into the form at once,
 * so after Cancel it is still as given. The entries are passed on as text, without being converted
 * or judged.
 */
#include "ui/model_settings_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/artwork.h"
#include "ui/enter_moves_focus.h"
#include "ui/sorted_combo.h"
#include "ui/upper_case_validator.h"

namespace pellamar {
namespace {

// The combo takes typed text as well as list entries, and NoInsert keeps typed text out of the
// list. The validator is a child of the combo and is deleted with it.
QComboBox* MakeCombo(const char* name, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QString::fromLatin1(name));
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);
  // An editable combo has a completer of its own by default, which would extend what the user
  // types to a list entry.
  combo->setCompleter(nullptr);
  combo->setValidator(new UpperCaseValidator(combo));
  combo->setMaxVisibleItems(12);
  return combo;
}

QLineEdit* MakeEdit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  return edit;
}

// The entry of the form, or the list's first item when the form holds none.
void ShowEntry(QComboBox* combo, const std::string& text) {
  if (text.empty()) {
    combo->setCurrentIndex(0);
    return;
  }
  const QString value = QString::fromStdString(text).toUpper();
  // A value missing from the list gives -1, which deselects and empties the edit field. The text
  // is therefore set after the index, so that an unlisted value is still shown.
  const int index = combo->findText(value, Qt::MatchFixedString);
  combo->setCurrentIndex(index);
  combo->setEditText(value);
}

}  // namespace

ModelSettingsDialog::ModelSettingsDialog(const ModelSettingsForm& form, QWidget* parent)
    : QDialog(parent), form_(form) {
  setWindowTitle(QStringLiteral("Change Model Settings"));
  setWindowIcon(ProgramIcon());
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

  auto* heading = new QLabel(
      QStringLiteral(
          "Hardware type, variant, revision and MAC address are undefined, please enter:"),
      this);
  heading->setWordWrap(true);

  boardType_ = MakeCombo(kBoardTypeCombo, this);
  // Gives SUD, then SUF to SUZ: 22 entries, without SUE.
  for (char letter = 'D'; letter <= 'Z'; ++letter) {
    if (letter != 'E') AddItemSorted(boardType_, QStringLiteral("SU") + QChar(letter));
  }
  variant_ = MakeCombo(kVariantCombo, this);
  for (char letter = 'A'; letter <= 'Z'; ++letter) AddItemSorted(variant_, QString(QChar(letter)));
  revision_ = MakeCombo(kRevisionCombo, this);
  // Decimal with two hex digits: 10 gives "10 (0AH)" and 255 gives "255 (FFH)". The entries are
  // appended in number order, so the row equals the value; sorted as text, 10 would come before 2.
  for (int value = 0; value <= 255; ++value) {
    // Upper-case combo: the "h" of the list text shows as "H".
    revision_->addItem(QStringLiteral("%1 (%2H)").arg(value).arg(value, 2, 16, QChar('0')).toUpper());
  }
  macAddress_ = MakeEdit(kMacAddressEdit, this);
  keyboardSwitch_ = MakeEdit(kKeyboardSwitchEdit, this);
  // The limit is in place before the form's text is set, so a longer text is cut to its first two
  // characters.
  keyboardSwitch_->setMaxLength(2);

  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
  ok_->setObjectName(QString::fromLatin1(kOkButton));
  ok_->setDefault(true);
  QPushButton* cancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QString::fromLatin1(kCancelButton));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(3);
  // Puts the caption in the given row and the control in the row below, so a field takes two rows.
  // Fields at rows 0 and 3 fill rows 0, 1, 3 and 4, and row 2 is left as the gap. The MAC address
  // spans columns 0 and 1, which leaves column 2 for the switch.
  const auto addField = [&](int row, int column, const QString& label, QWidget* control,
                            int span = 1) {
    auto* caption = new QLabel(label, this);
    caption->setBuddy(control);
    grid->addWidget(caption, row, column, 1, span);
    grid->addWidget(control, row + 1, column, 1, span);
  };
  addField(0, 0, QStringLiteral("Boardtype"), boardType_);
  addField(0, 1, QStringLiteral("Variant"), variant_);
  addField(0, 2, QStringLiteral("Revision"), revision_);
  grid->setRowMinimumHeight(2, 6);
  addField(3, 0, QStringLiteral("MAC address"), macAddress_, 2);
  addField(3, 2, QStringLiteral("KBD Switch"), keyboardSwitch_);
  for (int column = 0; column < 3; ++column) grid->setColumnStretch(column, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addSpacing(6);
  layout->addLayout(grid);
  layout->addSpacing(8);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // A word-wrapped label has no natural width of its own, and the layout fixes the dialog at its
  // size hint; this minimum keeps the heading from wrapping into a narrow column.
  heading->setMinimumWidth(340);

  setTabOrder(boardType_, variant_);
  setTabOrder(variant_, revision_);
  setTabOrder(revision_, macAddress_);
  setTabOrder(macAddress_, keyboardSwitch_);
  setTabOrder(keyboardSwitch_, ok_);
  setTabOrder(ok_, cancel);

  // Data exchange into the controls, then the opening rules.
  ShowEntry(boardType_, form_.boardType);
  ShowEntry(variant_, form_.variant);
  ShowEntry(revision_, form_.revision);
  // Upper case, as the lists show theirs: the entries are checked in upper case only. A MAC text
  // whose edit is disabled is not checked and stays as the scanner gave it.
  const QString mac = QString::fromStdString(form_.macAddress);
  macAddress_->setText(form_.macAddressEnabled ? mac.toUpper() : mac);
  keyboardSwitch_->setText(QString::fromStdString(form_.keyboardSwitch).toUpper());
  // Set after the texts, so that a MAC text kept as given does not pass through the validator on
  // its way in.
  macAddress_->setValidator(new UpperCaseValidator(macAddress_));
  keyboardSwitch_->setValidator(new UpperCaseValidator(keyboardSwitch_));
  // Variant and revision have no flag and stay enabled.
  keyboardSwitch_->setEnabled(form_.keyboardSwitchEnabled);
  macAddress_->setEnabled(form_.macAddressEnabled);
  boardType_->setEnabled(form_.boardTypeEnabled);

  EnterMovesFocus::Install(this, ok_);
}

QWidget* ModelSettingsDialog::Control(const char* name) const {
  // The search goes through all levels of children, so it also finds the buttons inside the button
  // box.
  return findChild<QWidget*>(QString::fromLatin1(name));
}

void ModelSettingsDialog::accept() {
  form_.boardType = boardType_->currentText().toStdString();
  form_.variant = variant_->currentText().toStdString();
  // This is the whole text shown: a revision picked from the list arrives as "10 (0AH)", not as
  // 10.
  form_.revision = revision_->currentText().toStdString();
  form_.macAddress = macAddress_->text().toStdString();
  form_.keyboardSwitch = keyboardSwitch_->text().toStdString();
  // Comes last, because it ends the dialog and the caller may then read the form.
  QDialog::accept();
}

}  // namespace pellamar
