/*
 * Passes template 139 and the selection heading to the page base.
 */
#include "ui/wizard/wizard_page3.h"

#include "ui/wizard/wizard_sheet.h"

namespace pellamar {

CWizardPage3::CWizardPage3(CWizardSheet* sheet)
    : CWizardPageBase(sheet, 139, QStringLiteral("Scanner selection")) {}

}  // namespace pellamar
