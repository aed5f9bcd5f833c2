// The wizard's scanner selection page.
#pragma once

#include "ui/wizard/wizard_page_base.h"

namespace pellamar {

class CWizardPage3 : public CWizardPageBase {
  Q_OBJECT

 public:
  explicit CWizardPage3(CWizardSheet* sheet);
};

}  // namespace pellamar
