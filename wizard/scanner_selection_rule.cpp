// The scanner page's selection rule and its double-click.
#include <QListWidget>
#include <QSignalBlocker>
#include <algorithm>

#include "wizard/scanner_selection_page.h"
#include "wizard/wizard_sheet.h"

namespace pellamar {
namespace {

constexpr const char* kTooManyBox = "You have reached the maximum number of selectable scanners!";
constexpr const char* kTooManyCaption = "WARNING!";
constexpr const char* kAlreadyUpdatedBox =
    "The scanner you have selected is already updated with the firmware in this package.";

}  // namespace

void ScannerSelectionPage::ApplySelectionRule() {
  // The rule's own deselections are no new changes of the user's.
  const QSignalBlocker blocker(list_);
  Prompts& prompts = engine->prompts();
  if (list_->selectedItems().size() > kMaxSelected) {
    prompts.MessageBox(kTooManyBox, kTooManyCaption, PromptIcon::Information, PromptButtons::Ok);
    RefuseExtraSelection();
    return;
  }

  const bool partFiles = engine->commandLineParts != 0;
  const int lines = std::min<int>({engine->scannerCount, list_->count(), kMaxScanners});
  for (int i = lines - 1; i >= 0; --i) {
    QListWidgetItem* line = list_->item(i);
    ScannerEntry& entry = engine->scanners[static_cast<size_t>(i)];
    if (line->isSelected() && !partFiles && entry.firmwareStatus == kFirmwareSame) {
      prompts.MessageBox(kAlreadyUpdatedBox, sheet->Title().toStdString(), PromptIcon::Information,
                         PromptButtons::Ok);
      line->setSelected(false);
    }
    entry.wizardChecked = line->isSelected() ? 1 : 0;
  }
  engine->selectedScannerCount = static_cast<int32_t>(list_->selectedItems().size());

  // A part file run came here straight from the welcome page: there is nothing to go back to.
  const bool back = !(engine->commandLineParts && !engine->flashImageMode);
  sheet->SetWizardButtons((back ? WizardSheet::kBack : 0) |
                          (engine->selectedScannerCount > 0 ? WizardSheet::kNext : 0));
}

void ScannerSelectionPage::RefuseExtraSelection() {
  // Whatever the change added, the line with the focus or a range of lines, the list goes back to
  // the selection last accepted: the one the entries hold, so that Next works on what is shown.
  for (int i = 0; i < list_->count(); ++i) {
    const bool accepted = i < engine->scannerCount && i < kMaxScanners &&
                          engine->scanners[static_cast<size_t>(i)].wizardChecked != 0;
    list_->item(i)->setSelected(accepted);
  }
}

void ScannerSelectionPage::OnDoubleClick() {
  const int focus = list_->currentRow();
  ApplySelectionRule();
  if (engine->selectedScannerCount == 1 && focus >= 0 && list_->item(focus)->isSelected()) {
    sheet->PressNext();
  }
}

}  // namespace pellamar
