// The wizard's download page: one download job for the current scanner, its messages and
// progress, the repeat pass and cancelling.
#pragma once

#include <string>

#include "wizard/wizard_page.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace pellamar {

// Every activation starts the job for selectedScanner. User-interface thread. While the job
// runs the page changes no engine field; what it writes (the entry's failed, repeatPassDone,
// anyScannerFailed, cancelEvent) it writes in the job's end message, after the worker has ended.
class DownloadPage : public WizardPage {
  Q_OBJECT

 public:
  // Controls by object name.
  static constexpr const char* kScannerLine = "scannerLine";
  static constexpr const char* kMessageArea = "messageArea";
  static constexpr const char* kStepBar = "stepBar";
  static constexpr const char* kOverallBar = "overallBar";
  static constexpr const char* kInfoLine = "infoLine";

  explicit DownloadPage(WizardSheet* sheet);

  void OnSetActive() override;
  bool OnQueryCancel() override;
  WizardTurn OnWizardBack() override;
  bool OnWizardFinish() override;

 protected:
  intptr_t DispatchMessage(uint32_t message, WParam wparam, LParam lparam, bool& handled) override;

 private:
  intptr_t OnAutostart(WParam, LParam);
  intptr_t OnDownloadDone(WParam, LParam result);
  intptr_t OnEnableCancel(WParam enable, LParam);
  intptr_t OnShowMessage(WParam sticky, LParam);
  // The run stops at this scanner; ending says how its job ended.
  void JobCancelled(JobEnding ending);
  void JobFailed();
  void ShowInfo(const QString& text);
  static const MessageMapEntry<DownloadPage> kMessageMap[];

  QLineEdit* scannerLine_ = nullptr;
  QPlainTextEdit* messageArea_ = nullptr;
  QLabel* infoLine_ = nullptr;
  std::string messageText_;             // what the message area shows, CR LF line ends
  unsigned activations_ = 0;      // activations so far: one per scanner's update
  bool jobRunning_ = false;       // a job was started whose end has not been handled
  bool messageSticky_ = false;    // the next message is appended below the last one
  bool cancelRequested_ = false;  // the user confirmed cancelling while the job ran
  bool cancelHarmless_ = true;    // cancelling now leaves the scanner usable
};

}  // namespace pellamar
