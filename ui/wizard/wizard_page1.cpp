/*
 * Picks template 143 or 137 once, at construction, from the engine's flashImageMode.
 */
#include "ui/wizard/wizard_page1.h"

#include "ui/wizard/wizard_sheet.h"

namespace pellamar {

CWizardPage1::CWizardPage1(CWizardSheet* sheet)
    : CWizardPageBase(sheet, sheet->engine()->flashImageMode ? 143 : 137, QString()) {}

}  // namespace pellamar
