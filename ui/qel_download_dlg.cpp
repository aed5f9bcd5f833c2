/*
 * Builds the download window together with the engine behind it, and shows progress messages on
 * two bars. The constructor completes the services, creates the engine from them and then lays out
 * the controls; the engine learns where to send its messages only when the window is first shown.
 * Messages reach the handlers through the message map. The dialog ends either directly through
 * OnExit, which refuses while a worker runs, or through RequestEnd, which leaves the ending to the
 * event loop.
 */
#include "ui/qel_download_dlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include "app/core/factory_tool_probe.h"
#include "engine/messages.h"
#include "engine/worker.h"
#include "scanner/scan_lib.h"
#include "ui/artwork.h"
#include "ui/qsettings_profile.h"
#include "ui/qt_prompts.h"

namespace pellamar {
namespace {

constexpr int kPercentMax = 100;

// The decimal id becomes the object name, and that is how Control() finds the widget again: id 42
// is looked up as "42".
QPushButton* MakeButton(int id, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::number(id));
  return button;
}

QProgressBar* MakeBar(int id, QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(QString::number(id));
  bar->setRange(0, kPercentMax);
  bar->setValue(0);
  bar->setTextVisible(false);
  bar->setFixedHeight(12);
  return bar;
}

// Limited before the conversion to int, so a value too large for an int still gives 100.
int Percent(WParam value) {
  return static_cast<int>(value > kPercentMax ? kPercentMax : value);
}

}  // namespace

// Pairs each message with the method that handles it. A handler takes a WParam and an LParam and
// returns an intptr_t.
const MessageMapEntry<CQelDownloadDlg> CQelDownloadDlg::kMessageMap[] = {
    {UM_PROGRESS, &CQelDownloadDlg::OnProgress},
    {UM_PROGRESS_STEP, &CQelDownloadDlg::OnProgressStep},
};

CQelDownloadDlg::CQelDownloadDlg(QWidget* parent)
    : CQelDownloadDlg(DownloadDlgServices{}, parent) {}

CQelDownloadDlg::CQelDownloadDlg(DownloadDlgServices services, QWidget* parent)
    : QDialog(parent), target_(this, kMessageMap) {
  // Each service that is not given gets a default. The default profile and prompts belong to this
  // dialog, while the clock and the scanner library are shared objects. Services passed in are
  // only pointed to, so they must outlive the dialog.
  if (services.profile == nullptr) {
    ownedProfile_ = std::make_unique<QSettingsProfile>();
    services.profile = ownedProfile_.get();
  }
  if (services.prompts == nullptr) {
    ownedPrompts_ = CreatePrompts();
    services.prompts = ownedPrompts_.get();
  }
  if (services.clock == nullptr) services.clock = &SystemClock();
  if (!services.probeFactoryTool) services.probeFactoryTool = [] { return ProbeFactoryTool(); };
  if (services.scanLibrary == nullptr) services.scanLibrary = &ScanLib::Instance();
  EngineEnvironment environment;
  environment.profile = services.profile;
  environment.clock = services.clock;
  environment.prompts = services.prompts;
  environment.scanLibrary = services.scanLibrary;
  // The function is moved from here and must not be used through services afterwards.
  environment.probeFactoryTool = std::move(services.probeFactoryTool);
  // Created after the gaps above are filled, so the environment has no null profile, clock,
  // prompts or library.
  engine_ = std::make_unique<DownloadEngine>(std::move(environment));

  setWindowTitle(QStringLiteral("Scanner Firmware Download"));
  setWindowIcon(ProgramIcon());
  // A modal frame with caption, system menu and close box; no minimise or maximise box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  BuildControls();
}

CQelDownloadDlg::~CQelDownloadDlg() = default;

void CQelDownloadDlg::BuildControls() {
  scannerSelector_ = new QComboBox(this);
  scannerSelector_->setObjectName(QString::number(kScannerSelectorId));
  scannerSelector_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  scannerSelector_->setMinimumContentsLength(40);
  search_ = MakeButton(kSearchId, QStringLiteral("&Search"), this);
  download_ = MakeButton(kDownloadId, QStringLiteral("Download"), this);
  download_->setDefault(true);
  download_->setEnabled(false);

  packageCombo_ = new QComboBox(this);
  packageCombo_->setObjectName(QString::number(kPackageComboId));
  packageCombo_->setEditable(true);
  packageCombo_->setInsertPolicy(QComboBox::NoInsert);
  packageCombo_->setCompleter(nullptr);
  packageCombo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  packageCombo_->setMinimumContentsLength(40);
  browse_ = MakeButton(kBrowseId, QStringLiteral("&Browse"), this);
  exit_ = MakeButton(kExitId, QStringLiteral("E&xit"), this);

  messageArea_ = new QPlainTextEdit(this);
  messageArea_->setObjectName(QString::number(kMessageAreaId));
  messageArea_->setReadOnly(true);
  messageArea_->setTabChangesFocus(true);
  // Room for four lines plus 10 pixels: with a line spacing of 16 the area is 74 high.
  messageArea_->setFixedHeight(4 * messageArea_->fontMetrics().lineSpacing() + 10);
  stepBar_ = MakeBar(kStepBarId, this);
  overallBar_ = MakeBar(kOverallBarId, this);

  // Two rows of selector and buttons, the message area, then the two bars close together.
  auto* grid = new QGridLayout(this);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(2);
  grid->addWidget(new QLabel(QStringLiteral("Selected Scanner:"), this), 0, 0);
  grid->addWidget(scannerSelector_, 1, 0);
  grid->addWidget(search_, 1, 1);
  grid->addWidget(download_, 1, 2);
  grid->setRowMinimumHeight(2, 6);
  grid->addWidget(new QLabel(QStringLiteral("Firmware Package:"), this), 3, 0);
  grid->addWidget(packageCombo_, 4, 0);
  grid->addWidget(browse_, 4, 1);
  grid->addWidget(exit_, 4, 2);
  grid->setRowMinimumHeight(5, 12);
  grid->addWidget(messageArea_, 6, 0, 1, 3);
  grid->setRowMinimumHeight(7, 12);
  grid->addWidget(stepBar_, 8, 0, 1, 3);
  grid->addWidget(overallBar_, 9, 0, 1, 3);
  grid->setColumnStretch(0, 1);
  grid->setSizeConstraint(QLayout::SetFixedSize);

  // The small buttons share one width, the two right-hand ones a wider one.
  const int smallWidth = qMax(search_->sizeHint().width(), browse_->sizeHint().width());
  search_->setFixedWidth(smallWidth);
  browse_->setFixedWidth(smallWidth);
  // Both buttons take the wider hint plus 16: hints of 80 and 60 give 96 for each. Being fixed,
  // the width also stays the same when a button's text changes.
  const int wideWidth = qMax(download_->sizeHint().width(), exit_->sizeHint().width()) + 16;
  download_->setFixedWidth(wideWidth);
  exit_->setFixedWidth(wideWidth);

  // Each call continues from the widget the previous one ended with, so a new control has to be
  // inserted into the chain and not just added at the end.
  setTabOrder(exit_, scannerSelector_);
  setTabOrder(scannerSelector_, packageCombo_);
  setTabOrder(packageCombo_, download_);
  setTabOrder(download_, search_);
  setTabOrder(search_, browse_);
  setTabOrder(browse_, messageArea_);

  connect(exit_, &QPushButton::clicked, this, &CQelDownloadDlg::OnExit);
}

QWidget* CQelDownloadDlg::Control(int id) const {
  return findChild<QWidget*>(QString::number(id));
}

void CQelDownloadDlg::setVisible(bool visible) {
  // Showing the dialog by show() or exec() comes through here, so the opening work is done before
  // the window appears. The flag is set first, so that a nested show cannot start the work twice,
  // and hiding and showing again does not repeat it.
  if (visible && !initialised_) {
    initialised_ = true;
    OnInitDialog();
  }
  QDialog::setVisible(visible);
}

void CQelDownloadDlg::OnInitDialog() {
  DownloadEngine& engine = *engine_;
  // The package path starts empty, while the last part and data file paths are carried over from
  // the profile.
  engine.packagePath.clear();
  engine.lastFwPartPath = engine.profile().GetString(kSectionSettings, kKeyLastFwPart);
  engine.lastDataFilePath = engine.profile().GetString(kSectionSettings, kKeyLastDataFile);
  // The package beside the program, the run mode, the system menu, the first state and the
  // autostart message come with the dialog's behaviour; the icon and the bar ranges are set when
  // the controls are built.
  engine.notifyWindow = &target_;
}

// Ends the dialog from the event loop, after the current handler has returned. Several requests
// before that give one ending with the last code: RequestEnd(0) followed by RequestEnd(1) ends
// once, with 1. The call is bound to this object, so Qt drops it if the dialog is destroyed first.
void CQelDownloadDlg::RequestEnd(int exitCode) {
  exitCode_ = exitCode;
  if (endPending_) return;
  endPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before done(), so that a dialog shown again can be ended by a new request.
        endPending_ = false;
        done(exitCode_);
      },
      Qt::QueuedConnection);
}

void CQelDownloadDlg::OnExit() {
  // The engine and the library must not go away under a running worker.
  if (IsWorkerRunning(*engine_)) return;
  done(0);
}

// Qt calls this for Escape and for the close box, so both follow the same rule as the Exit button.
void CQelDownloadDlg::reject() { OnExit(); }

intptr_t CQelDownloadDlg::OnProgress(WParam percent, LParam both) {
  stepBar_->setValue(Percent(percent));
  // The step bar moves on each such message, the overall bar only when lparam is not 0: (40, 0)
  // sets one bar to 40, (40, 1) sets both.
  if (both != 0) overallBar_->setValue(Percent(percent));
  return 0;
}

intptr_t CQelDownloadDlg::OnProgressStep(WParam percent, LParam) {
  // Despite the message's name it is the overall bar that moves; the step bar keeps its value.
  overallBar_->setValue(Percent(percent));
  return 0;
}

}  // namespace pellamar
