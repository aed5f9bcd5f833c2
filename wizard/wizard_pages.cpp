/*
 * Creates the six wizard pages and hands them to the caller, who owns them; each gets a pointer to
 * its sheet.
 */
#include "wizard/wizard_pages.h"

#include "wizard/connect_page.h"
#include "wizard/download_page.h"
#include "wizard/ready_page.h"
#include "wizard/result_page.h"
#include "wizard/scanner_selection_page.h"
#include "wizard/welcome_page.h"
#include "wizard/wizard_sheet.h"

namespace pellamar {

std::vector<std::unique_ptr<WizardPage>> CreateWizardPages(WizardSheet& sheet) {
  std::vector<std::unique_ptr<WizardPage>> pages;
  // The order is the page index: the sheet starts at 0 and Back and Next step by one.
  pages.push_back(std::make_unique<WelcomePage>(&sheet));
  pages.push_back(std::make_unique<ConnectPage>(&sheet));
  pages.push_back(std::make_unique<ScannerSelectionPage>(&sheet));
  pages.push_back(std::make_unique<ReadyPage>(&sheet));
  pages.push_back(std::make_unique<DownloadPage>(&sheet));
  pages.push_back(std::make_unique<ResultPage>(&sheet));
  return pages;
}

}  // namespace pellamar
