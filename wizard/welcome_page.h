// The wizard's welcome page.
#pragma once

#include <QFont>
#include <QStringList>

#include "wizard/wizard_page.h"

class QLabel;

namespace pellamar {

// The welcome page, in its flash image form with the warnings when flashImageMode is set. A part
// file run (commandLineParts without flashImageMode) passes on to the scanner page at once; a flash
// image run's Next skips the connect page. User-interface thread.
class WelcomePage : public WizardPage {
  Q_OBJECT

 public:
  static constexpr const char* kTitle = "title";

  explicit WelcomePage(WizardSheet* sheet);

  void OnSetActive() override;
  WizardTurn OnWizardNext() override;

  // The title's font: "Tahoma" when families holds it, else the platform's sans font; 22 pixels
  // high, normal weight.
  static QFont TitleFont(const QStringList& families);

 protected:
  intptr_t DispatchMessage(uint32_t message, WParam wparam, LParam lparam, bool& handled) override;

 private:
  void BuildControls();
  intptr_t OnAutostart(WParam, LParam);

  QLabel* title_ = nullptr;
};

}  // namespace pellamar
