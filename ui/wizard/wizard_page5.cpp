/*
 * Passes template 141 and the download heading to the shared page base.
 */
#include "ui/wizard/wizard_page5.h"

#include "ui/wizard/wizard_sheet.h"

namespace pellamar {

CWizardPage5::CWizardPage5(CWizardSheet* sheet)
    : CWizardPageBase(sheet, 141, QStringLiteral("Downloading firmware to the scanner")) {}

}  // namespace pellamar
