// The wizard's connect page.
#pragma once

#include "ui/wizard/wizard_page_base.h"

class QLabel;

namespace pellamar {

// Template 138: asks the user to connect the scanner, with the sheet's side picture. Back and
// Next go to the neighbouring pages. User-interface thread.
class CWizardPage2 : public CWizardPageBase {
  Q_OBJECT

 public:
  static constexpr int kPictureId = 1052;
  static constexpr int kConnectLineId = 1045;

  explicit CWizardPage2(CWizardSheet* sheet);

  void OnSetActive() override;

 private:
  QLabel* picture_ = nullptr;
};

}  // namespace pellamar
