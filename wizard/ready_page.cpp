/*
 * Walks the run from one chosen scanner to the next, with the engine's selectedScanner as the
 * cursor, and shows a summary before the first. OnSetActive advances the cursor and, unless it
 * waits for Next, posts a message whose handler changes the page: UM_WIZARD_START leads to the
 * download page, UM_DOWNLOAD_DONE to the result page. The download page activates this page again
 * after a job that lets the run continue, which closes the loop. A run begins with selectedScanner
 * at -1.
 */
#include "wizard/ready_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "engine/messages.h"
#include "firmware/package_info.h"
#include "wizard/tabbed_label.h"
#include "wizard/wizard_sheet.h"

namespace pellamar {
namespace {

// Tied to lines_: five labels less the heading leave four, and a larger value would index past the
// array.
constexpr int kMaxListed = 4;  // scanners named in the summary

void AddLabel(QVBoxLayout* column, const QString& text) {
  // parentWidget is the widget the column is installed on, so the column must have been given its
  // widget before labels are added.
  auto* label = new QLabel(text, column->parentWidget());
  label->setTextFormat(Qt::PlainText);
  column->addWidget(label);
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

const MessageMapEntry<ReadyPage> ReadyPage::kMessageMap[] = {
    {UM_WIZARD_START, &ReadyPage::OnWizardStart},
    {UM_DOWNLOAD_DONE, &ReadyPage::OnDownloadDone},
};

ReadyPage::ReadyPage(WizardSheet* sheet)
    : WizardPage(sheet, WizardPageId::kReady,
                 QStringLiteral("The wizard is now ready to download firmware into the scanner")) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(16);
  picture_ = new QLabel(this);
  picture_->setObjectName(QString::fromLatin1(kPicture));
  picture_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  row->addWidget(picture_, 0, Qt::AlignTop);

  auto* text = new QWidget(this);
  auto* column = new QVBoxLayout(text);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  for (size_t i = 0; i < lines_.size(); ++i) {
    lines_[i] = new TabbedLabel(text);
    lines_[i]->setObjectName(QString::fromLatin1(kLines[i]));
    column->addWidget(lines_[i]);
  }
  // The summary of a single scanner fills three lines; the last two appear only when a list needs
  // them.
  lines_[3]->hide();
  lines_[4]->hide();
  column->addSpacing(14);
  AddLabel(column, QStringLiteral("While download is in progress please do NOT :"));
  AddLabel(column, QStringLiteral("   - power off the scanner or your PC"));
  AddLabel(column, QStringLiteral("   - detach any cables from your scanner or PC"));
  AddLabel(column, QStringLiteral("   - cancel/close this wizard before completion"));
  column->addStretch(1);
  AddLabel(column, QStringLiteral("To start the download process, click Next."));
  row->addWidget(text, 1);
}

intptr_t ReadyPage::DispatchMessage(uint32_t message, WParam wparam, LParam lparam,
                                       bool& handled) {
  return Dispatch<ReadyPage>(this, kMessageMap, message, wparam, lparam, handled);
}

void ReadyPage::OnSetActive() {
  DownloadEngine& e = *engine;
  sheet->SetTopmost(false);
  sheet->SetWizardButtons(WizardSheet::kBack | WizardSheet::kNext);
  sheet->SetPagePicture(picture_);
  lines_[3]->hide();
  lines_[4]->hide();

  // scannerCount is capped at kMaxScanners, so the walk stays within that limit even if the count
  // is larger.
  const int32_t count = std::min(e.scannerCount, static_cast<int32_t>(kMaxScanners));
  const int32_t previous = e.selectedScanner;
  // With entries 0 and 2 checked out of three, previous -1 gives 0, previous 0 skips 1 and gives
  // 2, and previous 2 gives 3, which equals count and ends the run.
  int32_t next = std::max(previous + 1, 0);
  while (next < count && !e.scanners[static_cast<size_t>(next)].wizardChecked) ++next;
  e.selectedScanner = next;

  if (next < count) {
    if (previous == -1) {
      e.scannerOrdinal = 1;
      e.anyScannerFailed = 0;
      ShowSummary();
      if (e.commandLineParts) PostToSelf(UM_WIZARD_START);
    } else {
      // Counts chosen scanners only, unlike the index, so the download page can show it against
      // selectedScannerCount.
      ++e.scannerOrdinal;
      PostToSelf(UM_WIZARD_START);
    }
    return;
  }
  PostToSelf(UM_DOWNLOAD_DONE);
}

// Needs selectedScanner to be a valid index; OnSetActive calls it only after finding a checked
// entry.
void ReadyPage::ShowSummary() {
  const DownloadEngine& e = *engine;
  const ScannerEntry& first = e.scanners[static_cast<size_t>(e.selectedScanner)];
  for (TabbedLabel* line : lines_) line->clear();
  if (e.selectedScannerCount > 1) {
    lines_[0]->setText(QStringLiteral("Selected Scanners:"));
    const int32_t count = std::min(e.scannerCount, static_cast<int32_t>(kMaxScanners));
    size_t used = 0;
    for (int32_t i = e.selectedScanner; i < count && used < kMaxListed; ++i) {
      const ScannerEntry& entry = e.scanners[static_cast<size_t>(i)];
      if (!entry.wizardChecked) continue;
      // The increment comes first, so names start at lines_[1] below the heading. Of five chosen
      // scanners the fifth is not listed.
      TabbedLabel* line = lines_[++used];
      line->setText(QStringLiteral("    %1 (%2)").arg(Text(entry.displayName), Text(entry.buildWithSuffix)));
      line->show();
    }
    return;
  }
  lines_[0]->setText(QStringLiteral("Selected Scanner:\t%1").arg(Text(first.displayName)));
  lines_[1]->setText(QStringLiteral("Current Firmware:\t%1").arg(Text(first.buildWithSuffix)));
  lines_[2]->setText(
      QStringLiteral("Wizard Firmware:\t%1").arg(Text(ReadPackageBuild(e.packagePath))));
  // Runs after the texts are set; only these single-scanner lines contain tabs to align.
  AlignTabs(lines_);
}

intptr_t ReadyPage::OnWizardStart(WParam, LParam) {
  // At -1 no scanner has been picked yet, so the page is activated again and OnSetActive picks the
  // first.
  sheet->SetActivePage(engine->selectedScanner == -1 ? WizardPageId::kReady
                                                     : WizardPageId::kDownload);
  return 1;
}

intptr_t ReadyPage::OnDownloadDone(WParam, LParam) {
  sheet->SetActivePage(WizardPageId::kResult);
  return 1;
}

}  // namespace pellamar
