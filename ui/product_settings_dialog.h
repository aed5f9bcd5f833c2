// The product identity dialog: vendor identification text and serial number.
#pragma once

#include <QDialog>

#include "platform/service_forms.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace pellamar {

// Dialog 132. Only exchanges data: the caller checks the entries and shows the dialog again when
// they are invalid. User-interface thread only.
class ProductSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kOkButton = "okButton";
  static constexpr const char* kCancelButton = "cancelButton";
  static constexpr const char* kVendorCombo = "vendorCombo";
  static constexpr const char* kSerialNumberEdit = "serialNumberEdit";
  static constexpr int kMaxSerialLength = 12;

  // With a vendor list, the entry equal to the form's vendor text (trailing white space of the
  // entry ignored) is selected, and the vendor text becomes empty when there is none. Without a
  // list the combo offers "Not Supported" and the vendor text is empty.
  explicit ProductSettingsDialog(const ProductSettingsForm& form, QWidget* parent = nullptr);

  // The form after the opening rules and the user's choices; serialNumber is taken at OK.
  const ProductSettingsForm& Form() const { return form_; }
  // A control by its object name (the constants above); null for any other name.
  QWidget* Control(const char* name) const;

  void accept() override;

 private:
  ProductSettingsForm form_;
  QComboBox* vendor_;
  QLineEdit* serialNumber_;
};

}  // namespace pellamar
