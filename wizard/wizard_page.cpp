/*
 * Carries messages from a page's workers, or from the page itself, to handlers on the
 * user-interface thread. A message goes to target_, whose Dispatch hands it to Handle. Handle asks
 * the derived page's DispatchMessage first and falls back to the base table, which moves the two
 * progress bars. A bar is null until a derived page binds it; until then its handler does nothing
 * but answer 1.
 */
#include "wizard/wizard_page.h"

#include "ui/step_bar_rate.h"

#include <QProgressBar>

#include "engine/messages.h"
#include "wizard/wizard_sheet.h"

namespace pellamar {

// The page's window for the workers: dispatches on the user-interface thread to the page.
class WizardPage::Target final : public QtMessageTarget {
 public:
  explicit Target(WizardPage* page) : page_(page) {}

 protected:
  intptr_t Dispatch(uint32_t message, WParam wparam, LParam lparam) override {
    return page_->Handle(message, wparam, lparam);
  }

 private:
  WizardPage* const page_;
};

WizardPage::WizardPage(WizardSheet* sheet, WizardPageId id, const QString& headerTitle)
    : sheet(sheet),
      engine(sheet->engine()),
      id_(id),
      headerTitle_(headerTitle),
      target_(std::make_unique<Target>(this)) {
  setObjectName(QString::fromLatin1(ObjectName(id)));
}

// Defaulted here, where Target is a complete type: unique_ptr could not delete it from the
// header's forward declaration.
WizardPage::~WizardPage() = default;

const char* WizardPage::ObjectName(WizardPageId id) {
  switch (id) {
    case WizardPageId::kWelcome: return "welcomePage";
    case WizardPageId::kFlashWelcome: return "flashWelcomePage";
    case WizardPageId::kConnect: return "connectPage";
    case WizardPageId::kScannerSelection: return "scannerSelectionPage";
    case WizardPageId::kReady: return "readyPage";
    case WizardPageId::kDownload: return "downloadPage";
    case WizardPageId::kResult: return "resultPage";
  }
  return "";
}

MessageTarget& WizardPage::Window() { return *target_; }

intptr_t WizardPage::DispatchMessage(uint32_t, WParam, LParam, bool&) { return 0; }

void WizardPage::PostToSelf(uint32_t message, WParam wparam, LParam lparam) {
  target_->Post(message, wparam, lparam);
}

intptr_t WizardPage::Handle(uint32_t message, WParam wparam, LParam lparam) {
  bool handled = false;
  // The derived page comes first, so it can take over UM_PROGRESS by setting handled; its result
  // then stands, even 0.
  const intptr_t result = DispatchMessage(message, wparam, lparam, handled);
  if (handled) return result;
  static const MessageMapEntry<WizardPage> kMessageMap[] = {
      {UM_PROGRESS, &WizardPage::OnProgress},
      {UM_PROGRESS_STEP, &WizardPage::OnProgressStep},
  };
  return Dispatch<WizardPage>(this, kMessageMap, message, wparam, lparam, handled);
}

intptr_t WizardPage::OnProgress(WParam percent, LParam) {
  if (progressBar1 == nullptr) return 1;
  if (progressAnimation) {
    progressStep += 20;
    progressBar1->setValue(progressStep);
    // The bar keeps showing 100; just the counter restarts, so the next message shows 20.
    if (progressStep == 100) progressStep = 0;
  } else {
    // Capped before the cast, so 130 shows as 100.
    progressBar1->setValue(static_cast<int>(percent > 100 ? 100 : percent));
    // A file transfer's rate and time left, over the step bar.
    ShowStepBarRate(*progressBar1, engine->transferMeter.Text());
  }
  return 1;
}

intptr_t WizardPage::OnProgressStep(WParam percent, LParam) {
  if (progressBar2 != nullptr) progressBar2->setValue(static_cast<int>(percent > 100 ? 100 : percent));
  return 1;
}

}  // namespace pellamar
