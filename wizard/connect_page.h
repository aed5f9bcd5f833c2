// The wizard's connect page.
#pragma once

#include "wizard/wizard_page.h"

class QLabel;

namespace pellamar {

// Template 138: asks the user to connect the scanner, with the sheet's side picture. Back and
// Next go to the neighbouring pages. User-interface thread.
class ConnectPage : public WizardPage {
  Q_OBJECT

 public:
  static constexpr int kPictureId = 1052;
  static constexpr int kConnectLineId = 1045;

  explicit ConnectPage(WizardSheet* sheet);

  void OnSetActive() override;

 private:
  QLabel* picture_ = nullptr;
};

}  // namespace pellamar
