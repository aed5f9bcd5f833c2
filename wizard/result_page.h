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
  // Controls by number.
  static constexpr int kHeadlineId = 1053;
  static constexpr int kLineIds[] = {1045, 1046, 1047, 1050, 1051};

  explicit ResultPage(WizardSheet* sheet);

  void OnSetActive() override;
  int OnWizardBack() override;

 protected:
  intptr_t DispatchMessage(uint32_t message, WParam wparam, LParam lparam, bool& handled) override;

 private:
  void ShowScannerLines();
  void ShowFlashImageLines();
  intptr_t OnShowMessage(WParam, LParam);
  static const MessageMapEntry<ResultPage> kMessageMap[];

  QLabel* headline_ = nullptr;      // 1053
  std::array<TabbedLabel*, 5> lines_{};  // 1045, 1046, 1047, 1050, 1051
};

}  // namespace pellamar
