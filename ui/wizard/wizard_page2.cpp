/*
 * Passes template 138 and the connect heading to the shared page base.
 */
#include "ui/wizard/wizard_page2.h"

#include "ui/wizard/wizard_sheet.h"

namespace pellamar {

CWizardPage2::CWizardPage2(CWizardSheet* sheet)
    : CWizardPageBase(sheet, 138, QStringLiteral("Connect the scanner to your computer")) {}

}  // namespace pellamar
