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
  static constexpr int kDialogId = 130;
  static constexpr int kOkId = 1;
  static constexpr int kCancelId = 2;
  static constexpr int kBoardTypeId = 1018;
  static constexpr int kVariantId = 1019;
  static constexpr int kRevisionId = 1020;
  static constexpr int kMacAddressId = 1021;
  static constexpr int kKeyboardSwitchId = 1023;

  // Fills the controls from form; empty board type, variant and revision show the first item of
  // their list. The three flags enable the board type, MAC address and keyboard switch controls.
  explicit ModelSettingsDialog(const ModelSettingsForm& form, QWidget* parent = nullptr);

  // The form as given, and after OK with the entries of the controls.
  const ModelSettingsForm& Form() const { return form_; }
  // A control by its number (1018 ... 1023, 1 OK, 2 Cancel); null for any other number.
  QWidget* Control(int id) const;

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
