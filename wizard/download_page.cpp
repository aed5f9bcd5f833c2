/*
 * Runs a download job for the selected scanner on each activation and turns the job's ending into
 * the wizard's next step. OnSetActive resets the state kept per scanner and posts UM_AUTOSTART,
 * whose handler starts the worker; messages then come in through kMessageMap until OnDownloadDone
 * repeats the job, moves on, or stops the run. The job's end can be handled while the cancel
 * question is still open, so OnQueryCancel checks activations_ and jobRunning_ again after the
 * answer.
 */
#include "wizard/download_page.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QVBoxLayout>

#include "download/download_thread.h"
#include "engine/messages.h"
#include "engine/worker.h"
#include "wizard/wizard_sheet.h"

namespace pellamar {
namespace {

constexpr const char* kShortQuestion = "Are you sure you want to cancel?";
constexpr const char* kLongQuestion =
    "If you cancel the download process at this point, you will no longer\r\n"
    "be able to use your scanner for normal scanning operations.\r\n\r\n"
    "To restore the scanner to normal scanner operation later on,\r\n"
    "you must successfully complete a new firmware download.\r\n\r\n"
    "Are you sure you want to cancel?";

// Texts come with CR LF line ends; a lone CR ends a line too.
QString DisplayText(const std::string& text) {
  QString shown = QString::fromStdString(text);
  // Pairs go first: replacing lone CRs first would turn each CR LF into two line ends. "a\r\nb\rc"
  // becomes "a\nb\nc".
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

QProgressBar* MakeBar(const char* name, QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(QString::fromLatin1(name));
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  return bar;
}

}  // namespace

const MessageMapEntry<DownloadPage> DownloadPage::kMessageMap[] = {
    {UM_AUTOSTART, &DownloadPage::OnAutostart},
    {UM_DOWNLOAD_DONE, &DownloadPage::OnDownloadDone},
    {UM_ENABLE_CANCEL, &DownloadPage::OnEnableCancel},
    {UM_SHOW_MESSAGE, &DownloadPage::OnShowMessage},
};

DownloadPage::DownloadPage(WizardSheet* sheet)
    : WizardPage(sheet, WizardPageId::kDownload,
                 QStringLiteral("Downloading firmware to the scanner")) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);

  scannerLine_ = new QLineEdit(this);
  scannerLine_->setObjectName(QString::fromLatin1(kScannerLine));
  scannerLine_->setReadOnly(true);
  column->addWidget(scannerLine_);

  messageArea_ = new QPlainTextEdit(this);
  messageArea_->setObjectName(QString::fromLatin1(kMessageArea));
  messageArea_->setReadOnly(true);
  // Tab moves on to the next control instead of being kept by the text area.
  messageArea_->setTabChangesFocus(true);
  column->addWidget(messageArea_, 1);

  progressBar1 = MakeBar(kStepBar, this);
  progressBar2 = MakeBar(kOverallBar, this);
  column->addWidget(progressBar1);
  column->addWidget(progressBar2);

  infoLine_ = new QLabel(this);
  infoLine_->setObjectName(QString::fromLatin1(kInfoLine));
  infoLine_->setTextFormat(Qt::PlainText);
  infoLine_->hide();
  column->addWidget(infoLine_);
}

intptr_t DownloadPage::DispatchMessage(uint32_t message, WParam wparam, LParam lparam,
                                       bool& handled) {
  return Dispatch<DownloadPage>(this, kMessageMap, message, wparam, lparam, handled);
}

void DownloadPage::OnSetActive() {
  DownloadEngine& e = *engine;
  sheet->SetTopmost(false);
  sheet->SetWizardButtons(0);

  // The index is checked before SelectedEntry is used; outside the range the line shows an empty
  // name.
  const QString name =
      e.selectedScanner >= 0 && e.selectedScanner < kMaxScanners
          ? QString::fromStdString(e.SelectedEntry().displayName)
          : QString();
  // The second of three scanners shows as "Scanner 2/3:  name". The name is filled in last, so a
  // "%1" inside it is not taken for a place marker.
  scannerLine_->setText(e.selectedScannerCount == 1
                            ? QStringLiteral("Scanner:  %1").arg(name)
                            : QStringLiteral("Scanner %1/%2:  %3")
                                  .arg(e.scannerOrdinal)
                                  .arg(e.selectedScannerCount)
                                  .arg(name));
  ShowInfo(QStringLiteral("Please wait..."));

  // A new number per activation lets OnQueryCancel notice that the run has moved on to another
  // scanner.
  ++activations_;
  jobRunning_ = false;
  messageSticky_ = false;
  cancelRequested_ = false;
  cancelHarmless_ = true;
  e.repeatPassDone = 0;
  messageText_.clear();
  messageArea_->clear();
  progressBar1->setValue(0);
  progressBar2->setValue(0);
  PostToSelf(UM_AUTOSTART);
}

intptr_t DownloadPage::OnAutostart(WParam, LParam) {
  DownloadEngine& e = *engine;
  if (e.selectedScanner < 0 || e.selectedScanner >= e.scannerCount ||
      e.selectedScanner >= kMaxScanners) {
    return 1;  // no scanner to work on; nothing is started
  }
  jobRunning_ = true;
  // Cleared before the worker starts, because the page leaves the engine's fields alone while a
  // job runs.
  e.SelectedEntry().failed = 0;
  StartWorker(e, DownloadThread, &Window());
  sheet->EnableAdvancedMode(false);
  return 1;
}

intptr_t DownloadPage::OnDownloadDone(WParam, LParam) {
  DownloadEngine& e = *engine;
  // A cancel request left set would also reach the next job, be it the repeat pass or the next
  // scanner's.
  e.cancelEvent.Reset();
  const JobOutcome& outcome = e.jobOutcome;
  const JobEnding ending = outcome.ending;
  // One repeat at most per activation, since OnSetActive clears repeatPassDone: a second
  // kIncomplete falls through to JobFailed. Runs with commandLineParts are not repeated.
  // jobRunning_ stays true between the two passes.
  if (ending == JobEnding::kIncomplete && !cancelRequested_ && !e.commandLineParts &&
      !e.repeatPassDone) {
    // The scanner is not yet at the package's firmware: the same job once more.
    e.repeatPassDone = 1;
    PostToSelf(UM_AUTOSTART);
    return 1;
  }
  const bool completed = ending == JobEnding::kCompleted || ending == JobEnding::kNothingToDo;
  const bool stopped = ending == JobEnding::kCancelled || ending == JobEnding::kDeclined ||
                       ending == JobEnding::kCancelledAfterChange;
  if (cancelRequested_ || stopped) {
    // A confirmed cancel stops the run even when the job ended before it could stop; the info
    // line says how the job itself ended.
    JobCancelled(ending);
  } else if (completed) {
    // Activating the ready page is what selects the next chosen scanner, or ends the run when none
    // is left.
    sheet->SetActivePage(WizardPageId::kReady);
  } else {
    JobFailed();
  }
  jobRunning_ = false;
  sheet->EnableAdvancedMode(true);
  return 1;
}

// The text follows the job's own ending, not the user's request: after a confirmed cancel, a job
// that still ended with kCompleted is reported as completed. The default case serves kCancelled
// and kDeclined.
void DownloadPage::JobCancelled(JobEnding ending) {
  switch (ending) {
    case JobEnding::kCompleted:
    case JobEnding::kNothingToDo:
      ShowInfo(
          QStringLiteral("Download completed before it could be cancelled. Click Exit to quit."));
      break;
    case JobEnding::kCancelledAfterChange:
      ShowInfo(QStringLiteral(
          "The firmware has been installed; the scanner is still restarting. Click Exit to quit."));
      break;
    case JobEnding::kFailed:
    case JobEnding::kIncomplete:
      ShowInfo(QStringLiteral("Download failed. Click Exit to quit."));
      break;
    default:
      ShowInfo(QStringLiteral("Download has been cancelled. Click Exit to quit."));
      break;
  }
  // Exit ends a cancelled wizard also when the job itself stopped (its model dialog cancelled).
  cancelRequested_ = true;
  cancelHarmless_ = false;
  sheet->Window().Send(UM_WIZARD_BUTTONS, 0, 0);
  sheet->SetWizardButtons(WizardSheet::kFinish);
  sheet->SetFinishText(QStringLiteral("Exit"));
}

// With a single scanner the page stays open and offers Back. With several, the failure is recorded
// in the entry and in anyScannerFailed, and the run goes on.
void DownloadPage::JobFailed() {
  DownloadEngine& e = *engine;
  if (e.selectedScannerCount == 1) {
    ShowInfo(QStringLiteral(
        "Download failed. Click Cancel to quit, or click Back for scanner selection."));
    sheet->SetWizardButtons(WizardSheet::kBack);
    cancelHarmless_ = true;
    return;
  }
  e.SelectedEntry().failed = 1;
  e.anyScannerFailed = 1;
  sheet->SetActivePage(WizardPageId::kReady);  // on with the next chosen scanner
}

// A nonzero value means cancelling does no harm and selects the short question; zero selects the
// long warning.
intptr_t DownloadPage::OnEnableCancel(WParam enable, LParam) {
  cancelHarmless_ = enable != 0;
  return 1;
}

intptr_t DownloadPage::OnShowMessage(WParam sticky, LParam) {
  const std::string& text = engine->messageText;
  // The flag saved from the previous message decides whether this one is appended; its own flag
  // applies to the one after it. "A" sticky, "B" not sticky, then "C" shows A, then A and B, then
  // C alone.
  messageText_ = messageSticky_ ? messageText_ + "\r\n" + text : text;
  messageArea_->setPlainText(DisplayText(messageText_));
  // The newest line stays in sight when sticky messages have filled the area.
  messageArea_->verticalScrollBar()->setValue(messageArea_->verticalScrollBar()->maximum());
  messageArea_->show();
  // repaint draws at once instead of waiting for the event loop to get to it.
  messageArea_->repaint();
  repaint();
  messageSticky_ = sticky == 1;
  return 1;
}

// True lets the wizard close. While a worker runs, a Yes only requests the stop and keeps the page
// open; OnDownloadDone then finishes the cancel through JobCancelled.
bool DownloadPage::OnQueryCancel() {
  DownloadEngine& e = *engine;
  if (cancelRequested_) {
    // Once a cancel is confirmed the question is not asked again; the request is just repeated
    // while the worker lives.
    if (IsWorkerRunning(e)) RequestCancel(e);
    return false;
  }
  if (!jobRunning_) return true;
  // Holds the activation number, not a scanner index. If the question opens at 1 and the run moves
  // on to the next scanner, activations_ is 2 and the Yes is dropped.
  const unsigned scanner = activations_;
  const PromptAnswer answer = e.prompts().MessageBox(
      cancelHarmless_ ? kShortQuestion : kLongQuestion, "WARNING!", PromptIcon::Question,
      PromptButtons::YesNoDefaultNo);
  if (answer != PromptAnswer::Yes) return false;
  // The job's end is handled while the question waits: the run may have ended or moved on to the
  // next scanner meanwhile. Yes stops only the update it was asked about, still under way here.
  if (sheet->Page(sheet->ActiveIndex()) != this || activations_ != scanner || !jobRunning_) {
    return false;
  }
  if (IsWorkerRunning(e)) {
    ShowInfo(QStringLiteral("Cancelling, please wait..."));
    RequestCancel(e);
    cancelRequested_ = true;
    return false;
  }
  // No worker is left to stop, so the wizard may close at once.
  jobRunning_ = false;
  return true;
}

WizardTurn DownloadPage::OnWizardBack() { return WizardTurn::To(WizardPageId::kScannerSelection); }

bool DownloadPage::OnWizardFinish() {
  if (!cancelRequested_) return true;
  // The Exit button of a cancelled run ends the wizard with the cancel result; returning false
  // keeps the ordinary finish from following.
  sheet->EndWizard(WizardSheet::kEndCancel);
  return false;
}

void DownloadPage::ShowInfo(const QString& text) {
  infoLine_->setText(text);
  infoLine_->show();
}

}  // namespace pellamar
