/*
 * Tells the user how the run ended, reading the engine's state anew at each activation.
 * OnSetActive picks the headline, then fills the lines in one of two ways: a list of scanners when
 * more than one was selected, or two lines on the restored data in a flash image run. An ordinary
 * run with one scanner shows the headline alone. After a failure it also posts UM_SHOW_MESSAGE to
 * itself, which comes back through the message map and opens the error box.
 */
#include "wizard/result_page.h"

#include <QFontDatabase>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/messages.h"
#include "wizard/tabbed_label.h"
#include "wizard/welcome_page.h"
#include "wizard/wizard_sheet.h"

namespace pellamar {
namespace {

constexpr size_t kMaxListed = 4;  // scanners named in the result
constexpr const char* kFailedHeadline = "One or more scanners failed to download!";

QLabel* AddLabel(QVBoxLayout* column, const QString& text, const char* name = nullptr) {
  auto* label = new QLabel(text, column->parentWidget());
  if (name != nullptr) label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);
  column->addWidget(label);
  return label;
}

// The welcome page's title font (Tahoma where installed, else the sans font; 22 px).
QFont TitleFont() { return WelcomePage::TitleFont(QFontDatabase::families()); }

}  // namespace

const MessageMapEntry<ResultPage> ResultPage::kMessageMap[] = {
    {UM_SHOW_MESSAGE, &ResultPage::OnShowMessage},
};

ResultPage::ResultPage(WizardSheet* sheet) : WizardPage(sheet, WizardPageId::kResult, QString()) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  headline_ = AddLabel(column, QString(), kHeadline);
  headline_->setWordWrap(true);
  headline_->setFont(TitleFont());
  column->addSpacing(16);
  // Indexes kLines with the size of lines_, so both must keep the same length.
  for (size_t i = 0; i < lines_.size(); ++i) {
    lines_[i] = new TabbedLabel(this);
    lines_[i]->setObjectName(QString::fromLatin1(kLines[i]));
    lines_[i]->hide();
    column->addWidget(lines_[i]);
  }
  column->addStretch(1);
  AddLabel(column, QStringLiteral("To update another scanner, click Back."));
  AddLabel(column, QStringLiteral("To exit the wizard, click Finish."));
}

intptr_t ResultPage::DispatchMessage(uint32_t message, WParam wparam, LParam lparam,
                                       bool& handled) {
  return Dispatch<ResultPage>(this, kMessageMap, message, wparam, lparam, handled);
}

void ResultPage::OnSetActive() {
  const DownloadEngine& e = *engine;
  sheet->SetTopmost(false);
  sheet->Window().Send(UM_WIZARD_BUTTONS, 0, 0);
  sheet->SetWizardButtons(WizardSheet::kBack | WizardSheet::kFinish);
  // The page can be entered again after Back, and a shorter result must not leave lines of the
  // last one on show.
  for (TabbedLabel* line : lines_) line->hide();

  if (e.anyScannerFailed) {
    headline_->setText(QString::fromLatin1(kFailedHeadline));
    PostToSelf(UM_SHOW_MESSAGE);
  } else {
    headline_->setText(QStringLiteral("Firmware download completed successfully."));
  }
  // Several selected scanners take precedence over flash image mode, as both forms write to the
  // same labels.
  if (e.selectedScannerCount > 1) {
    ShowScannerLines();
  } else if (e.flashImageMode) {
    ShowFlashImageLines();
  }
  headline_->setFont(TitleFont());
}

void ResultPage::ShowScannerLines() {
  const DownloadEngine& e = *engine;
  const bool failures = e.anyScannerFailed != 0;
  lines_[0]->setText(failures ? QStringLiteral("Scanner update result:")
                              : QStringLiteral("The following scanners have been updated:"));
  lines_[0]->show();
  const int32_t count = std::min(e.scannerCount, static_cast<int32_t>(kMaxScanners));
  size_t used = 0;
  for (int32_t i = 0; i < count && used < kMaxListed; ++i) {
    const ScannerEntry& entry = e.scanners[static_cast<size_t>(i)];
    // Entries not chosen use up no line: with entries 0 and 2 checked, they land in lines_[1] and
    // lines_[2].
    if (!entry.wizardChecked) continue;
    const QString name = QString::fromStdString(entry.displayName);
    TabbedLabel* line = lines_[++used];
    if (failures) {
      // Both values go in with one arg call, so a "%1" inside a scanner's name is not replaced in
      // turn.
      line->setText(QStringLiteral("    %1\t%2").arg(
          entry.failed ? QStringLiteral("FAILED") : QStringLiteral("UPDATED"), name));
    } else {
      line->setText(QStringLiteral("    %1").arg(name));
    }
    line->show();
  }
  // Without failures the texts just set hold no tab; the tabs matter for the FAILED and UPDATED
  // lines, whose names should start in one column.
  AlignTabs(lines_);
}

void ResultPage::ShowFlashImageLines() {
  // What the image's job wrote back, not what the check boxes asked for.
  const JobOutcome& outcome = engine->jobOutcome;
  lines_[0]->setText(outcome.macAddressRestored
                         ? QStringLiteral("The scanner MAC address has been restored.")
                         : QStringLiteral("The scanner MAC address has been erased!"));
  lines_[1]->setText(outcome.serialNumberRestored
                         ? QStringLiteral("The scanner serial number has been restored.")
                         : QStringLiteral("The scanner serial number has been erased!"));
  lines_[0]->show();
  lines_[1]->show();
}

intptr_t ResultPage::OnShowMessage(WParam, LParam) {
  engine->prompts().MessageBox(kFailedHeadline, "ERROR!", PromptIcon::Error, PromptButtons::Ok);
  return 1;
}

WizardTurn ResultPage::OnWizardBack() {
  // Sends 1 where OnSetActive sent 0 with the same message.
  sheet->Window().Send(UM_WIZARD_BUTTONS, 1, 0);
  return WizardTurn::To(WizardPageId::kScannerSelection);
}

}  // namespace pellamar
