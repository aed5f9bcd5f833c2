/*
 * Lends a local sheet the dialog's engine and message target for one run.
 */
#include "app/wizard_run.h"

#include "ui/main_dialog.h"
#include "wizard/wizard_sheet.h"

namespace pellamar {

int RunWizardSheet(MainDialog& dialog) {
  WizardSheet sheet(&dialog.engine(), &dialog.messageTarget());
  return sheet.Run();
}

}  // namespace pellamar
