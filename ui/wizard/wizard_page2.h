// The wizard's connect page.
#pragma once

#include "ui/wizard/wizard_page_base.h"

namespace pellamar {

class CWizardPage2 : public CWizardPageBase {
  Q_OBJECT

 public:
  explicit CWizardPage2(CWizardSheet* sheet);
};

}  // namespace pellamar
