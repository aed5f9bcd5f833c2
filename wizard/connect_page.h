// The wizard's connect page.
#pragma once

#include "wizard/wizard_page.h"

class QLabel;

namespace pellamar {

// Asks the user to connect the scanner, with the sheet's side picture. Back and
// Next go to the neighbouring pages. User-interface thread.
class ConnectPage : public WizardPage {
  Q_OBJECT

 public:
  static constexpr const char* kPicture = "picture";
  static constexpr const char* kConnectLine = "connectLine";

  explicit ConnectPage(WizardSheet* sheet);

  void OnSetActive() override;

 private:
  QLabel* picture_ = nullptr;
};

}  // namespace pellamar
