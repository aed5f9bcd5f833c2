// What every wizard page has in common: its place in the sheet, the hooks the sheet calls, its
// window for the workers it starts, and the two progress bars.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/download_engine.h"
#include "ui/qt_message_target.h"

class QProgressBar;

namespace pellamar {

class WizardSheet;

// A page of the wizard sheet. User-interface thread only. The sheet owns its pages; a page
// starts workers with its own window (Window()) as notifyWindow, and the sheet never destroys a
// page while a worker could still post to it.
class WizardPage : public QWidget {
  Q_OBJECT

 public:
  // headerTitle empty: an exterior page (watermark, no header band).
  WizardPage(WizardSheet* sheet, int templateId, const QString& headerTitle);
  ~WizardPage() override;

  int TemplateId() const { return templateId_; }
  const QString& HeaderTitle() const { return headerTitle_; }
  bool IsExterior() const { return headerTitle_.isEmpty(); }
  // The window the page's workers notify (what the page puts into notifyWindow).
  MessageTarget& Window();

  // Hooks the sheet calls. Back and Next answer 0 for the neighbouring page, -1 to stay, or the
  // template number of the page to go to. Finish and the cancel query answer whether the wizard
  // may end.
  virtual void OnSetActive() {}
  virtual bool OnQueryCancel() { return true; }
  virtual int OnWizardBack() { return 0; }
  virtual int OnWizardNext() { return 0; }
  virtual bool OnWizardFinish() { return true; }

 protected:
  // The page's own message table, looked up before the base's (UM_PROGRESS, UM_PROGRESS_STEP).
  // handled stays false for a message the page does not answer.
  virtual intptr_t DispatchMessage(uint32_t message, WParam wparam, LParam lparam, bool& handled);

  // Runs message through a page's table (Page: the page's class).
  template <class Page>
  static intptr_t Dispatch(Page* page, std::span<const MessageMapEntry<Page>> table,
                           uint32_t message, WParam wparam, LParam lparam, bool& handled) {
    for (const auto& entry : table) {
      if (entry.message == message) {
        handled = true;
        return (page->*entry.handler)(wparam, lparam);
      }
    }
    return 0;
  }

  // Queues message for this page (a page's messages to itself).
  void PostToSelf(uint32_t message, WParam wparam = 0, LParam lparam = 0);

  WizardSheet* const sheet;
  DownloadEngine* const engine;
  QProgressBar* progressBar1 = nullptr;  // pages 3 and 5 bind theirs (control 1044)
  QProgressBar* progressBar2 = nullptr;  // page 5 binds its (control 1004)
  // When set, every UM_PROGRESS moves progress bar 1 one step of 20 (20, 40 ... 100, 20 ...),
  // whatever percent it carries.
  bool progressAnimation = false;
  int progressStep = 0;

 private:
  class Target;
  intptr_t Handle(uint32_t message, WParam wparam, LParam lparam);
  intptr_t OnProgress(WParam percent, LParam);
  intptr_t OnProgressStep(WParam percent, LParam);

  const int templateId_;
  const QString headerTitle_;
  std::unique_ptr<Target> target_;
};

}  // namespace pellamar
