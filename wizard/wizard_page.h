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

// The wizard's pages by role; the welcome page has a second form for flash images.
enum class WizardPageId {
  kWelcome,
  kFlashWelcome,
  kConnect,
  kScannerSelection,
  kReady,
  kDownload,
  kResult,
};

// Where Back or Next leads: the neighbouring page, nowhere (the page stays), or a named page.
struct WizardTurn {
  enum class Kind { kNeighbour, kStay, kPage };
  Kind kind = Kind::kNeighbour;
  WizardPageId page = WizardPageId::kWelcome;

  static WizardTurn Neighbour() { return {}; }
  static WizardTurn Stay() { return {Kind::kStay}; }
  static WizardTurn To(WizardPageId page) { return {Kind::kPage, page}; }
};

// A page of the wizard sheet. User-interface thread only. The sheet owns its pages; a page
// starts workers with its own window (Window()) as notifyWindow, and the sheet never destroys a
// page while a worker could still post to it.
class WizardPage : public QWidget {
  Q_OBJECT

 public:
  // headerTitle empty: an exterior page (watermark, no header band).
  WizardPage(WizardSheet* sheet, WizardPageId id, const QString& headerTitle);
  ~WizardPage() override;

  WizardPageId Id() const { return id_; }
  // The page's object name for a role ("scannerSelectionPage").
  static const char* ObjectName(WizardPageId id);
  const QString& HeaderTitle() const { return headerTitle_; }
  bool IsExterior() const { return headerTitle_.isEmpty(); }
  // The window the page's workers notify (what the page puts into notifyWindow).
  MessageTarget& Window();

  // Hooks the sheet calls. Back and Next answer where the wizard turns; Finish and the cancel
  // query answer whether the wizard may end.
  virtual void OnSetActive() {}
  virtual bool OnQueryCancel() { return true; }
  virtual WizardTurn OnWizardBack() { return WizardTurn::Neighbour(); }
  virtual WizardTurn OnWizardNext() { return WizardTurn::Neighbour(); }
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
  QProgressBar* progressBar1 = nullptr;  // the scanner selection and download pages bind theirs
  QProgressBar* progressBar2 = nullptr;  // the download page binds its
  // When set, every UM_PROGRESS moves progress bar 1 one step of 20 (20, 40 ... 100, 20 ...),
  // whatever percent it carries.
  bool progressAnimation = false;
  int progressStep = 0;

 private:
  class Target;
  intptr_t Handle(uint32_t message, WParam wparam, LParam lparam);
  intptr_t OnProgress(WParam percent, LParam);
  intptr_t OnProgressStep(WParam percent, LParam);

  const WizardPageId id_;
  const QString headerTitle_;
  std::unique_ptr<Target> target_;
};

}  // namespace pellamar
