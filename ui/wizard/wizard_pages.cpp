#include "ui/wizard/wizard_pages.h"

#include "ui/wizard/wizard_page_base.h"
#include "ui/wizard/wizard_sheet.h"

namespace pellamar {

std::vector<std::unique_ptr<CWizardPageBase>> CreateWizardPages(CWizardSheet&) { return {}; }

}  // namespace pellamar
