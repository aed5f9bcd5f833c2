// The wizard's six pages, created for a sheet.
#pragma once

#include <memory>
#include <vector>

namespace pellamar {

class WizardPage;
class WizardSheet;

// Pages 1 to 6 in wizard order (the welcome page in its flash image form when flashImageMode is
// set). User-interface thread.
std::vector<std::unique_ptr<WizardPage>> CreateWizardPages(WizardSheet& sheet);

}  // namespace pellamar
