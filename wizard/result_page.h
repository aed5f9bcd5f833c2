// The wizard's result page: how the run over the chosen scanners ended.
#pragma once

#include <array>

#include "wizard/wizard_page.h"

class QLabel;

namespace pellamar {

class TabbedLabel;

// Reports the run from the engine's state as the download page left it (wizardChecked and failed
// of the entries, anyScannerFailed, the restore flags of a flash image). Back starts another run
// from the scanner page. User-interface thread.
class ResultPage : public WizardPage {
  Q_OBJECT

 public:
  // Controls by object name.
  static constexpr const char* kHeadline = "headline";
  static constexpr const char* kLines[] = {"line1", "line2", "line3", "line4", "line5"};

  explicit ResultPage(WizardSheet* sheet);

  void OnSetActive() override;
  WizardTurn OnWizardBack() override;

 protected:
  intptr_t DispatchMessage(uint32_t message, WParam wparam, LParam lparam, bool& handled) override;

 private:
  void ShowScannerLines();
  void ShowFlashImageLines();
  intptr_t OnShowMessage(WParam, LParam);
  static const MessageMapEntry<ResultPage> kMessageMap[];

  QLabel* headline_ = nullptr;
  std::array<TabbedLabel*, 5> lines_{};
};

}  // namespace pellamar
