// The wizard's welcome page.
#pragma once

#include "ui/wizard/wizard_page_base.h"

namespace pellamar {

class CWizardPage1 : public CWizardPageBase {
  Q_OBJECT

 public:
  explicit CWizardPage1(CWizardSheet* sheet);
};

}  // namespace pellamar
