// The wizard's result page.
#pragma once

#include "ui/wizard/wizard_page_base.h"

namespace pellamar {

class CWizardPage6 : public CWizardPageBase {
  Q_OBJECT

 public:
  explicit CWizardPage6(CWizardSheet* sheet);
};

}  // namespace pellamar
