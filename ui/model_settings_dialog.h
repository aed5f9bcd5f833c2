// "Change Model Settings": the model settings a technician enters for a scanner.
#pragma once

#include <QDialog>

#include "platform/service_forms.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace pellamar {

// Dialog 130. Only exchanges data: the caller checks the entries and shows the dialog again when
// they are invalid. User-interface thread only.
class ModelSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kOkButton = "okButton";
  static constexpr const char* kCancelButton = "cancelButton";
  static constexpr const char* kBoardTypeCombo = "boardTypeCombo";
  static constexpr const char* kVariantCombo = "variantCombo";
  static constexpr const char* kRevisionCombo = "revisionCombo";
  static constexpr const char* kMacAddressEdit = "macAddressEdit";
  static constexpr const char* kKeyboardSwitchEdit = "keyboardSwitchEdit";

  // Fills the controls from form; empty board type, variant and revision show the first item of
  // their list. The three flags enable the board type, MAC address and keyboard switch controls.
  explicit ModelSettingsDialog(const ModelSettingsForm& form, QWidget* parent = nullptr);

  // The form as given, and after OK with the entries of the controls.
  const ModelSettingsForm& Form() const { return form_; }
  // A control by its object name (the constants above); null for any other name.
  QWidget* Control(const char* name) const;

  void accept() override;

 private:
  ModelSettingsForm form_;
  QComboBox* boardType_;
  QComboBox* variant_;
  QComboBox* revision_;
  QLineEdit* macAddress_;
  QLineEdit* keyboardSwitch_;
  QPushButton* ok_;
};

}  // namespace pellamar
