/*
 * Runs the scanner search as a chain of messages and turns its result into a list to choose from.
 * Activation and Refresh both post UM_AUTOSTART, which starts the library opening;
 * UM_LIBRARY_OPENED starts the search, and UM_SEARCH_DONE fills the list and hands over to the
 * selection rule, which sets the buttons. searchRunning_ spans both workers. A Cancel meanwhile
 * only sets cancelRequested_, and the next report ends the wizard, so each handler of a report
 * tests that flag first.
 */
#include "wizard/scanner_selection_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <string>

#include "engine/messages.h"
#include "engine/worker.h"
#include "scanner/open_library_thread.h"
#include "scanner/search_thread.h"
#include "wizard/wizard_sheet.h"

namespace pellamar {
namespace {

const QString kListTitleText = QStringLiteral("Detected scanners");
const QString kMarkedListTitle =
    QStringLiteral("Detected scanners   (scanners marked with ** are already updated)");
const QString kSearching = QStringLiteral("Searching for scanners...");
const QString kMark = QStringLiteral("  **");
const QString kHintText =
    QStringLiteral("Use Ctrl key + left mouse button for multiple scanner selection");
const QString kCanceling = QStringLiteral("Canceling, please wait...");
const QString kAllUpdatedInfo =
    QStringLiteral("Click Refresh to search for more scanners or click Cancel to quit.");
const QString kSelectSeveralInfo =
    QStringLiteral("Please select one or more scanners from above list and click Next to continue.");
const QString kSelectOneInfo =
    QStringLiteral("Please select a scanner from above list and click Next to continue.");
const QString kNoScannersInfo =
    QStringLiteral("Click Refresh to search for scanners or click Cancel to quit.");
const QString kNoScanners = QStringLiteral("No scanners found!");

constexpr const char* kAllUpdatedBox =
    "All scanners found are already updated with the firmware in this package.";
constexpr const char* kFlashCaption = "Flash Image Download";
constexpr const char* kFlashSeveralBox =
    "You can't update flash image when you have more than one scanner connected to your PC\n";
constexpr const char* kFlashNetworkBox =
    "Your scanner is a network connected scanner. You can't update flash images over Ethernet\n";

// A count of 1 gives "Found 1 unsupported scanner!", and 3 gives "Found 3 unsupported scanners!".
QString UnsupportedLine(LParam count) {
  return QStringLiteral("Found %1 unsupported scanner%2!")
      .arg(count)
      .arg(count == 1 ? QString() : QStringLiteral("s"));
}

// Returns the widget in its own type, so that a new control can be named and assigned in one
// expression.
template <class Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// Hidden controls keep their place, so that the page does not shift as they come and go.
void KeepPlace(QWidget* widget) {
  // sizePolicy() returns a copy, so the change takes effect only once it is written back.
  QSizePolicy policy = widget->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  widget->setSizePolicy(policy);
}

}  // namespace

ScannerSelectionPage::ScannerSelectionPage(WizardSheet* sheet)
    : WizardPage(sheet, WizardPageId::kScannerSelection, QStringLiteral("Scanner selection")) {
  BuildControls();
}

void ScannerSelectionPage::BuildControls() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(fontMetrics().height() / 3);

  // A read-only line edit without frame, background or focus, so it looks like a label.
  listTitle_ = Named(new QLineEdit(kListTitleText, this), kListTitle);
  listTitle_->setReadOnly(true);
  listTitle_->setFrame(false);
  listTitle_->setFocusPolicy(Qt::NoFocus);
  listTitle_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
  column->addWidget(listTitle_);

  list_ = Named(new QListWidget(this), kScannerList);
  // Ctrl and Shift can select more lines than kMaxSelected in one step. The list does not prevent
  // this; ApplySelectionRule puts the selection back afterwards.
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setEnabled(false);
  column->addWidget(list_, 1);

  // The progress bar and Refresh share one place below the list; the hint stands beside them.
  auto* row = new QHBoxLayout();
  auto* place = new QGridLayout();
  auto* bar = Named(new QProgressBar(this), kProgressBar);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  bar->setFixedWidth(fontMetrics().averageCharWidth() * 30);
  KeepPlace(bar);
  progressBar1 = bar;
  refresh_ = Named(new QPushButton(QStringLiteral("Refresh"), this), kRefreshButton);
  // In a dialog, an auto-default button becomes the default when it has the focus, and Enter would
  // then start a new search.
  refresh_->setAutoDefault(false);
  refresh_->hide();
  // Both widgets sit in cell 0,0 and take turns. The hidden bar still claims its size, so the cell
  // does not shrink when Refresh replaces it.
  place->addWidget(bar, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
  place->addWidget(refresh_, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
  row->addLayout(place);
  hint_ = Named(new QLabel(kHintText, this), kHint);
  hint_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  KeepPlace(hint_);
  hint_->hide();
  row->addWidget(hint_, 1);
  column->addLayout(row);

  auto* boxes = new QHBoxLayout();
  restoreMac_ = Named(new QCheckBox(QStringLiteral("Restore MAC address"), this), kRestoreMacBox);
  restoreSerial_ =
      Named(new QCheckBox(QStringLiteral("Restore serial number"), this), kRestoreSerialBox);
  for (QCheckBox* box : {restoreMac_, restoreSerial_}) {
    KeepPlace(box);
    box->hide();
    boxes->addWidget(box);
  }
  boxes->addStretch(1);
  column->addLayout(boxes);

  info_ = Named(new QLabel(this), kInfoLine);
  info_->setTextFormat(Qt::PlainText);
  KeepPlace(info_);
  info_->hide();
  column->addWidget(info_);

  // This signal also fires when code changes the selection, hence the signal blockers wherever the
  // list is refilled.
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] { ApplySelectionRule(); });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { OnDoubleClick(); });
  connect(refresh_, &QPushButton::clicked, this, [this] { OnRefresh(); });
}

intptr_t ScannerSelectionPage::DispatchMessage(uint32_t message, WParam wparam, LParam lparam,
                                       bool& handled) {
  static const MessageMapEntry<ScannerSelectionPage> kMessageMap[] = {
      {UM_AUTOSTART, &ScannerSelectionPage::OnAutostart},
      {UM_LIBRARY_OPENED, &ScannerSelectionPage::OnLibraryOpened},
      {UM_SEARCH_DONE, &ScannerSelectionPage::OnSearchDone},
  };
  return Dispatch<ScannerSelectionPage>(this, kMessageMap, message, wparam, lparam, handled);
}

void ScannerSelectionPage::OnSetActive() {
  sheet->SetTopmost(false);
  // No button is offered until OnSearchDone has a list, or the lack of one, to show.
  sheet->SetWizardButtons(0);
  // An earlier search may have left the title that explains the ** marks.
  SetListTitle(kListTitleText);
  info_->hide();
  hint_->hide();
  progressBar1->show();
  restoreMac_->hide();
  restoreSerial_->hide();
  ShowSearching();
  searchRunning_ = false;
  // Both flags are cleared before the message is posted, or a leftover cancel request would end
  // the wizard at the first report.
  cancelRequested_ = false;
  PostToSelf(UM_AUTOSTART);
}

// The list's state while a search runs; the list changes here are no user's selection.
void ScannerSelectionPage::ShowSearching() {
  const QSignalBlocker blocker(list_);
  list_->clear();
  list_->addItem(kSearching);
  list_->setEnabled(false);
}

intptr_t ScannerSelectionPage::OnAutostart(WParam, LParam) {
  refresh_->hide();
  progressStep = 0;
  progressAnimation = true;
  StartWorker(*engine, OpenLibraryThread, &Window());
  searchRunning_ = true;
  // Stays off for the whole search; OnSearchDone turns it on again once the page is ready for
  // input.
  sheet->EnableAdvancedMode(false);
  return 1;
}

intptr_t ScannerSelectionPage::OnLibraryOpened(WParam, LParam) {
  // The cancel came during the library opening, so the search is never started.
  if (cancelRequested_) {
    EndCancelled();
    return 1;
  }
  // The old result is dropped here, between the two workers, while none of them uses the table.
  engine->selectedScanner = -1;
  engine->scannerCount = 0;
  if (engine->libraryOpen) {
    // A cancel request left in the event must not reach the search about to start.
    engine->cancelEvent.Reset();
    StartWorker(*engine, SearchThread, &Window());
  } else {
    // Without a library the chain still ends in OnSearchDone. The zeros mean not completed and
    // nothing reported, which leads to "No scanners found!" and the Refresh button.
    PostToSelf(UM_SEARCH_DONE, 0, 0);
  }
  return 1;
}

intptr_t ScannerSelectionPage::OnSearchDone(WParam completed, LParam reported) {
  if (cancelRequested_) {
    EndCancelled();
    return 1;
  }
  engine->cancelEvent.Reset();
  // Both conditions are needed: a search that completed with scannerCount 0 but reported 2 shows
  // "Found 2 unsupported scanners!" instead of a list.
  const bool listed = completed == 1 && engine->scannerCount > 0;
  if (listed) {
    // A flash image run with a scanner it cannot update has ended.
    if (!ListScanners()) {
      searchRunning_ = false;
      return 1;
    }
  } else {
    {
      const QSignalBlocker blocker(list_);
      list_->clear();
      // This line is a notice, not a scanner. The list stays disabled here, so the user cannot
      // select it.
      list_->addItem(reported > 0 ? UnsupportedLine(reported) : kNoScanners);
    }
    ShowInfo(kNoScannersInfo);
  }
  info_->show();
  progressBar1->hide();
  // A flash image run with a listed scanner gets the restore boxes, and Refresh stays hidden.
  if (listed && engine->flashImageMode) {
    ShowRestoreBoxes();
  } else {
    refresh_->setEnabled(true);
    refresh_->show();
  }
  sheet->SetWizardButtons(WizardSheet::kBack);
  // The fresh list has no selection, so the rule clears wizardChecked of the listed entries, sets
  // selectedScannerCount to 0 and sets the buttons again without Next. A part file run outside
  // flash image mode loses Back as well.
  ApplySelectionRule();
  searchRunning_ = false;
  sheet->EnableAdvancedMode(true);
  return 1;
}

// Row i of the list is entry i of the scanner table, and the selection rule depends on that, so
// rows must not be sorted or skipped. The caller ensures at least one entry; with none, allMarked
// would stay true.
bool ScannerSelectionPage::ListScanners() {
  bool anyMarked = false;
  bool allMarked = true;
  {
    const QSignalBlocker blocker(list_);
    list_->clear();
    for (int32_t i = 0; i < engine->scannerCount && i < kMaxScanners; ++i) {
      const ScannerEntry& entry = engine->scanners[static_cast<size_t>(i)];
      QString line = QString::fromStdString(entry.displayNameWithBuild);
      // With part files on the command line no entry is marked, and the selection rule likewise
      // accepts them whatever their status.
      if (!engine->commandLineParts && entry.firmwareStatus == kFirmwareSame) {
        line += kMark;
        anyMarked = true;
      } else {
        allMarked = false;
      }
      list_->addItem(line);
    }
    list_->setEnabled(true);
  }
  // One marked entry is enough for the title, while the "all updated" box needs every entry
  // marked. With one of three marked, the title changes and the user is asked to select.
  if (anyMarked) SetListTitle(kMarkedListTitle);

  Prompts& prompts = engine->prompts();
  const std::string title = sheet->Title().toStdString();
  if (allMarked) {
    prompts.MessageBox(kAllUpdatedBox, title, PromptIcon::Information, PromptButtons::Ok);
    ShowInfo(kAllUpdatedInfo);
  } else if (engine->scannerCount > 1) {
    if (engine->flashImageMode) {
      prompts.MessageBox(kFlashSeveralBox, kFlashCaption, PromptIcon::Warning, PromptButtons::Ok);
      sheet->EndWizard(WizardSheet::kEndCancel);
      // The wizard has ended, so the caller must return without setting up controls or buttons.
      return false;
    }
    ShowInfo(kSelectSeveralInfo);
    hint_->show();
  } else {
    // Exactly one scanner is left in this branch, so entry 0 is the one meant.
    if (engine->flashImageMode && engine->scanners[0].connectionKind == kConnectionNetwork) {
      prompts.MessageBox(kFlashNetworkBox, kFlashCaption, PromptIcon::Warning, PromptButtons::Ok);
      sheet->EndWizard(WizardSheet::kEndCancel);
      return false;
    }
    ShowInfo(kSelectOneInfo);
  }
  return true;
}

void ScannerSelectionPage::ShowRestoreBoxes() {
  restoreMac_->setChecked(false);
  // Up to here the two engine flags say whether a value can be restored, and they only enable the
  // boxes. OnWizardNext overwrites them with the user's choice.
  restoreMac_->setEnabled(engine->restoreMacAddress != 0);
  restoreMac_->show();
  restoreSerial_->setChecked(false);
  restoreSerial_->setEnabled(engine->restoreSerialNumber != 0);
  restoreSerial_->show();
}

void ScannerSelectionPage::OnRefresh() {
  // Back and Next wait for the new list: Next must not leave the page while the search fills
  // the scanner table and the restore flags.
  sheet->SetWizardButtons(0);
  SetListTitle(kListTitleText);
  ShowSearching();
  refresh_->setEnabled(false);
  refresh_->hide();
  progressBar1->show();
  info_->hide();
  hint_->hide();
  // Takes the same route as activation, so OnAutostart remains the one place that starts the
  // workers.
  PostToSelf(UM_AUTOSTART);
}

void ScannerSelectionPage::EndCancelled() {
  searchRunning_ = false;
  sheet->EndWizard(WizardSheet::kEndCancel);
}

// Returning false keeps the wizard open while a worker runs, as that worker still has to report to
// this page's window. EndCancelled closes it when the report arrives. With no worker running, the
// cancel goes through at once.
bool ScannerSelectionPage::OnQueryCancel() {
  if (searchRunning_ && IsWorkerRunning(*engine)) {
    ShowInfo(kCanceling);
    info_->show();
    RequestCancel(*engine);
    cancelRequested_ = true;
    return false;
  }
  return true;
}

WizardTurn ScannerSelectionPage::OnWizardBack() {
  // A flash image run never saw the connect page, so Back skips it too.
  return WizardTurn::To(engine->flashImageMode ? WizardPageId::kFlashWelcome
                                               : WizardPageId::kConnect);
}

WizardTurn ScannerSelectionPage::OnWizardNext() {
  // isHidden() tells whether the box itself was hidden, whatever the state of the page around it.
  // Boxes never offered in this run thus give 0, even if a check mark remained.
  engine->restoreMacAddress = !restoreMac_->isHidden() && restoreMac_->isChecked() ? 1 : 0;
  engine->restoreSerialNumber = !restoreSerial_->isHidden() && restoreSerial_->isChecked() ? 1 : 0;
  return WizardTurn::Neighbour();
}

void ScannerSelectionPage::SetListTitle(const QString& title) {
  listTitle_->setText(title);
  // After setText the cursor stands at the end, and a title wider than the field would show its
  // tail instead of its beginning.
  listTitle_->setCursorPosition(0);
}

// Sets the text only; showing the line is up to the caller.
void ScannerSelectionPage::ShowInfo(const QString& text) { info_->setText(text); }

}  // namespace pellamar
