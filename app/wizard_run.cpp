#include "app/wizard_run.h"

#include "ui/qel_download_dlg.h"
#include "ui/wizard/wizard_sheet.h"

namespace pellamar {

int RunWizardSheet(CQelDownloadDlg& dialog) {
  CWizardSheet sheet(&dialog.engine(), &dialog.messageTarget());
  return sheet.Run();
}

}  // namespace pellamar
