/*
 * Passes template 142 and an empty string to the page base.
 */
#include "ui/wizard/wizard_page6.h"

#include "ui/wizard/wizard_sheet.h"

namespace pellamar {

CWizardPage6::CWizardPage6(CWizardSheet* sheet) : CWizardPageBase(sheet, 142, QString()) {}

}  // namespace pellamar
