/*
 * Passes template 140 and the ready-to-download heading on to the shared page base.
 */
#include "ui/wizard/wizard_page4.h"

#include "ui/wizard/wizard_sheet.h"

namespace pellamar {

CWizardPage4::CWizardPage4(CWizardSheet* sheet)
    : CWizardPageBase(sheet, 140, QStringLiteral("The wizard is now ready to download firmware into the scanner")) {}

}  // namespace pellamar
