// The wizard's download page.
#pragma once

#include "ui/wizard/wizard_page_base.h"

namespace pellamar {

class CWizardPage5 : public CWizardPageBase {
  Q_OBJECT

 public:
  explicit CWizardPage5(CWizardSheet* sheet);
};

}  // namespace pellamar
