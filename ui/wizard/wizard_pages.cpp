/*
 * Creates the six wizard pages in page order and hands their ownership to the caller. Each page
 * gets a pointer to the sheet, and the first reads the sheet's engine in its constructor, so the
 * engine must be set beforehand.
 */
#include "ui/wizard/wizard_pages.h"

#include "ui/wizard/wizard_page1.h"
#include "ui/wizard/wizard_page2.h"
#include "ui/wizard/wizard_page3.h"
#include "ui/wizard/wizard_page4.h"
#include "ui/wizard/wizard_page5.h"
#include "ui/wizard/wizard_page6.h"
#include "ui/wizard/wizard_sheet.h"

namespace pellamar {

std::vector<std::unique_ptr<CWizardPageBase>> CreateWizardPages(CWizardSheet& sheet) {
  std::vector<std::unique_ptr<CWizardPageBase>> pages;
  pages.push_back(std::make_unique<CWizardPage1>(&sheet));
  pages.push_back(std::make_unique<CWizardPage2>(&sheet));
  pages.push_back(std::make_unique<CWizardPage3>(&sheet));
  pages.push_back(std::make_unique<CWizardPage4>(&sheet));
  pages.push_back(std::make_unique<CWizardPage5>(&sheet));
  pages.push_back(std::make_unique<CWizardPage6>(&sheet));
  return pages;
}

}  // namespace pellamar
