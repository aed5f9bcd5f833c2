// The wizard's ready page: what is about to be downloaded, and the walk from one chosen scanner
// to the next.
#pragma once

#include <array>

#include "wizard/wizard_page.h"

class QLabel;

namespace pellamar {

class TabbedLabel;

// Every activation moves selectedScanner on to the next entry with wizardChecked set. Before the
// first scanner of a run the page shows the summary and waits for Next (with commandLineParts it
// goes on by itself); for each later scanner it goes straight on to the download page, and when
// no chosen scanner is left, to the result page. User-interface thread; activated only while no
// worker runs.
class ReadyPage : public WizardPage {
  Q_OBJECT

 public:
  // Controls by object name.
  static constexpr const char* kLines[] = {"line1", "line2", "line3", "line4", "line5"};
  static constexpr const char* kPicture = "picture";

  explicit ReadyPage(WizardSheet* sheet);

  void OnSetActive() override;

 protected:
  intptr_t DispatchMessage(uint32_t message, WParam wparam, LParam lparam, bool& handled) override;

 private:
  void ShowSummary();
  intptr_t OnWizardStart(WParam, LParam);
  intptr_t OnDownloadDone(WParam, LParam);
  static const MessageMapEntry<ReadyPage> kMessageMap[];

  std::array<TabbedLabel*, 5> lines_{};
  QLabel* picture_ = nullptr;
};

}  // namespace pellamar
