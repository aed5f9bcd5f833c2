// The wizard's ready page.
#pragma once

#include "ui/wizard/wizard_page_base.h"

namespace pellamar {

class CWizardPage4 : public CWizardPageBase {
  Q_OBJECT

 public:
  explicit CWizardPage4(CWizardSheet* sheet);
};

}  // namespace pellamar
