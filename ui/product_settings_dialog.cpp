/*
 * Lets the user pick a vendor text from a list and edit a serial number, working on its own copy
 * of the form. The two values travel differently: a vendor choice is written to the form as soon
 * as it is made, the serial number only in accept(). After Cancel the form can therefore hold a
 * new vendor text, and the caller has to go by the dialog's result. The constructor selects the
 * current vendor before it connects the change handler, and that order must be kept.
 */
#include "ui/product_settings_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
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

// Works on its own copy, from the end backwards: "AB  " becomes "AB", a text of blanks becomes
// empty, and leading blanks stay.
QString WithoutTrailingSpace(QString text) {
  qsizetype end = text.size();
  while (end > 0 && text.at(end - 1).isSpace()) --end;
  text.truncate(end);
  return text;
}

}  // namespace

ProductSettingsDialog::ProductSettingsDialog(const ProductSettingsForm& form, QWidget* parent)
    : QDialog(parent), form_(form) {
  setWindowTitle(QStringLiteral("Change Model Settings"));
  setWindowIcon(ProgramIcon());
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

  vendor_ = new QComboBox(this);
  vendor_->setObjectName(QString::fromLatin1(kVendorCombo));
  vendor_->setMinimumContentsLength(24);
  serialNumber_ = new QLineEdit(this);
  serialNumber_->setObjectName(QString::fromLatin1(kSerialNumberEdit));
  // Also applies to the number set below: one longer than the limit is cut when it is shown, and
  // OK returns the cut text.
  serialNumber_->setMaxLength(kMaxSerialLength);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QString::fromLatin1(kOkButton));
  ok->setDefault(true);
  QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QString::fromLatin1(kCancelButton));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* fields = new QFormLayout;
  fields->addRow(QStringLiteral("Vendor ID Text:"), vendor_);
  fields->addRow(QStringLiteral("Serial Number:"), serialNumber_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addSpacing(8);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  setTabOrder(vendor_, serialNumber_);
  setTabOrder(serialNumber_, ok);
  setTabOrder(ok, cancel);

  // Opening: fill the vendor list and select the current vendor.
  if (form_.hasVendorList) {
    for (const std::string& entry : form_.vendorList) {
      AddItemSorted(vendor_, QString::fromStdString(entry));
    }
    const QString current = QString::fromStdString(form_.vendorText);
    int selected = -1;
    // Searches the combo's rows rather than the form's list, since sorting may have moved the
    // entries and the index must be the combo's. The first match wins. Only the entry is trimmed:
    // entry "AB  " matches the vendor text "AB", but a vendor text "AB  " matches nothing.
    for (int i = 0; i < vendor_->count() && selected < 0; ++i) {
      if (WithoutTrailingSpace(vendor_->itemText(i)) == current) selected = i;
    }
    // With no match this is -1, which also undoes the selection Qt made when the first entry was
    // added.
    vendor_->setCurrentIndex(selected);
    if (selected < 0) form_.vendorText.clear();
  } else {
    vendor_->addItem(QStringLiteral("Not Supported"));
    vendor_->setCurrentIndex(0);
    form_.vendorText.clear();
  }
  // Upper case for what the user types; the number the scanner holds stays as it is until edited.
  serialNumber_->setText(QString::fromStdString(form_.serialNumber));
  serialNumber_->setValidator(new UpperCaseValidator(serialNumber_));

  // Connected only now, so the selection made above does not overwrite the form's text. A later
  // choice stores the entry in full, with its trailing blanks. The placeholder entry is kept out
  // of the form by the hasVendorList test.
  connect(vendor_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (form_.hasVendorList && index >= 0) form_.vendorText = vendor_->itemText(index).toStdString();
  });

  EnterMovesFocus::Install(this, ok);
}

QWidget* ProductSettingsDialog::Control(const char* name) const {
  return findChild<QWidget*>(QString::fromLatin1(name));
}

void ProductSettingsDialog::accept() {
  // The vendor text is already in the form; only the serial number is still to be fetched.
  form_.serialNumber = serialNumber_->text().toStdString();
  QDialog::accept();
}

}  // namespace pellamar
