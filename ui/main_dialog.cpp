// The main dialog's construction, controls, initialisation, building the window menu, hiding.
#include "ui/main_dialog.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

#include "engine/messages.h"
#include "firmware/package_info.h"
#include "firmware/package_path.h"
#include "scanner/scan_library_binding.h"
#include "terminal/factory_tool_probe.h"
#include "ui/artwork.h"
#include "ui/qsettings_profile.h"
#include "ui/qt_file_chooser.h"
#include "ui/qt_prompts.h"
#include "ui/window_menu.h"

namespace pellamar {
namespace {

constexpr int kPercentMax = 100;
constexpr const char* kBaseTitle = "Scanner Firmware Download";

QPushButton* MakeButton(const char* name, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

QProgressBar* MakeBar(const char* name, QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(QString::fromLatin1(name));
  bar->setRange(0, kPercentMax);
  bar->setValue(0);
  bar->setTextVisible(false);
  bar->setFixedHeight(12);
  return bar;
}

}  // namespace

// The constructor hands this table to target_, so a message the dialog is to handle needs a row
// here.
const MessageMapEntry<MainDialog> MainDialog::kMessageMap[] = {
    {UM_START_SEARCH, &MainDialog::OnStartSearch},
    {UM_SEARCH_DONE, &MainDialog::OnSearchDone},
    {UM_DOWNLOAD_DONE, &MainDialog::OnDownloadDone},
    {UM_PROGRESS, &MainDialog::OnProgress},
    {UM_PROGRESS_STEP, &MainDialog::OnProgressStep},
    {UM_ENABLE_CANCEL, &MainDialog::OnEnableCancel},
    {UM_SHOW_MESSAGE, &MainDialog::OnShowMessage},
    {UM_SHOW_WINDOW, &MainDialog::OnShowWindow},
    {UM_AUTOSTART, &MainDialog::OnAutostart},
    {UM_LIBRARY_OPENED, &MainDialog::OnLibraryOpened},
};

MainDialog::MainDialog(QWidget* parent)
    : MainDialog(MainDialogServices{}, parent) {}

MainDialog::MainDialog(MainDialogServices services, QWidget* parent)
    : QDialog(parent), target_(this, kMessageMap) {
  // A service passed in stays the caller's and has to outlive the dialog, since just its pointer
  // is kept. For a missing one the dialog creates and owns a default, or uses a shared instance
  // for the clock and the scan library. This has to be done before the engine is built from the
  // same pointers.
  if (services.profile == nullptr) {
    ownedProfile_ = std::make_unique<QSettingsProfile>();
    services.profile = ownedProfile_.get();
  }
  if (services.prompts == nullptr) {
    ownedPrompts_ = CreatePrompts();
    services.prompts = ownedPrompts_.get();
  }
  if (services.fileChooser == nullptr) {
    ownedFileChooser_ = std::make_unique<QtFileChooser>();
    services.fileChooser = ownedFileChooser_.get();
  }
  if (services.clock == nullptr) services.clock = &SystemClock();
  if (!services.probeFactoryTool) services.probeFactoryTool = [] { return ProbeFactoryTool(); };
  if (services.scanLibrary == nullptr) services.scanLibrary = &ScanLibraryBinding::Instance();
  fileChooser_ = services.fileChooser;
  // These two may stay empty: RunWizard() and FindPackageBesideProgram() choose their fallback
  // when called.
  runWizard_ = std::move(services.runWizard);
  programFolder_ = std::move(services.programFolder);

  engine_ = std::make_unique<DownloadEngine>(
      EngineEnvironment{services.profile, services.clock, services.prompts, services.scanLibrary,
                        std::move(services.probeFactoryTool), services.history});

  setWindowTitle(QString::fromUtf8(kBaseTitle));
  // A modal frame with caption, window menu and close box; no minimise or maximise box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  windowMenu_ = new WindowMenu(this);
  windowMenu_->onCommand = [this](WindowCommand command, int entry) {
    OnWindowCommand(command, entry);
  };
  BuildControls();
}

void MainDialog::BuildControls() {
  scannerSelector_ = new QComboBox(this);
  scannerSelector_->setObjectName(QString::fromLatin1(kScannerSelector));
  scannerSelector_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  scannerSelector_->setMinimumContentsLength(40);
  search_ = MakeButton(kSearchButton, QStringLiteral("&Search"), this);
  download_ = MakeButton(kDownloadButton, QStringLiteral("Download"), this);
  download_->setDefault(true);
  download_->setEnabled(false);

  packageCombo_ = new QComboBox(this);
  packageCombo_->setObjectName(QString::fromLatin1(kPackageCombo));
  packageCombo_->setEditable(true);
  // Typed text stays out of the drop-down list, and without a completer nothing is added to a path
  // while it is being typed.
  packageCombo_->setInsertPolicy(QComboBox::NoInsert);
  packageCombo_->setCompleter(nullptr);
  packageCombo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  packageCombo_->setMinimumContentsLength(40);
  browse_ = MakeButton(kBrowseButton, QStringLiteral("&Browse"), this);
  exit_ = MakeButton(kExitButton, QStringLiteral("E&xit"), this);

  messageArea_ = new QPlainTextEdit(this);
  messageArea_->setObjectName(QString::fromLatin1(kMessageArea));
  messageArea_->setReadOnly(true);
  // Tab leaves the message area instead of being taken as text input.
  messageArea_->setTabChangesFocus(true);
  // Room for four lines of text plus 10 pixels for frame and margins: a line spacing of 15 gives a
  // height of 70.
  messageArea_->setFixedHeight(4 * messageArea_->fontMetrics().lineSpacing() + 10);
  stepBar_ = MakeBar(kStepBar, this);
  overallBar_ = MakeBar(kOverallBar, this);

  windowMenuButton_ = new QToolButton(this);
  windowMenuButton_->setObjectName(QString::fromUtf8(kWindowMenuButtonName));
  windowMenuButton_->setArrowType(Qt::DownArrow);
  windowMenuButton_->setAutoRaise(true);
  // Keeps the button out of the tab order, and a click on it does not take the focus from the
  // field in use.
  windowMenuButton_->setFocusPolicy(Qt::NoFocus);
  windowMenuButton_->setFixedSize(18, 14);
  windowMenuButton_->setToolTip(QStringLiteral("Window menu (Alt+Space)"));

  // Two rows of selector and buttons, the message area, then the two bars close together.
  auto* grid = new QGridLayout(this);
  grid->setHorizontalSpacing(8);
  // With so little general spacing, the empty rows 2, 5 and 7 make the wider gaps through their
  // minimum heights. A control put into one of them would upset the grouping.
  grid->setVerticalSpacing(2);
  grid->addWidget(new QLabel(QStringLiteral("Selected Scanner:"), this), 0, 0);
  grid->addWidget(windowMenuButton_, 0, 2, Qt::AlignRight | Qt::AlignTop);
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
  // Fixes the window to the size of its contents. HideMainWindow() has to lift this before it can
  // shrink the window.
  grid->setSizeConstraint(QLayout::SetFixedSize);

  // The small buttons share one width, the two right-hand ones a wider one.
  const int smallWidth = qMax(search_->sizeHint().width(), browse_->sizeHint().width());
  search_->setFixedWidth(smallWidth);
  browse_->setFixedWidth(smallWidth);
  const int wideWidth = qMax(download_->sizeHint().width(), exit_->sizeHint().width()) + 16;
  download_->setFixedWidth(wideWidth);
  exit_->setFixedWidth(wideWidth);

  // Each call puts its second control right after its first, so the calls have to follow the
  // wanted order: Exit, scanner, package, Download, Search, Browse, messages.
  setTabOrder(exit_, scannerSelector_);
  setTabOrder(scannerSelector_, packageCombo_);
  setTabOrder(packageCombo_, download_);
  setTabOrder(download_, search_);
  setTabOrder(search_, browse_);
  setTabOrder(browse_, messageArea_);

  connect(exit_, &QPushButton::clicked, this, &MainDialog::OnExit);
  connect(download_, &QPushButton::clicked, this, &MainDialog::OnDownload);
  connect(search_, &QPushButton::clicked, this, &MainDialog::OnSearch);
  connect(browse_, &QPushButton::clicked, this, &MainDialog::OnBrowse);
  // activated and textEdited report the user's actions, not changes made by code. OnInitDialog()
  // and ShowWatchedRun() can therefore fill the boxes without setting off these handlers.
  connect(scannerSelector_, &QComboBox::activated, this, &MainDialog::OnScannerSelected);
  connect(packageCombo_->lineEdit(), &QLineEdit::textEdited, this,
          &MainDialog::UpdatePackageFromCombo);
  connect(packageCombo_, &QComboBox::activated, this, &MainDialog::OnPackagePicked);
  connect(windowMenuButton_, &QToolButton::clicked, this, &MainDialog::OpenWindowMenu);
  auto* altSpace = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
  connect(altSpace, &QShortcut::activated, this, &MainDialog::OpenWindowMenu);
}

// Finds a control by the object name given in BuildControls(); null when no child has that name.
QWidget* MainDialog::Control(const char* name) const {
  return findChild<QWidget*>(QString::fromLatin1(name));
}

// The first showing initialises the dialog before the base class makes it visible, so it appears
// already filled in. Later showings just clear ended_. The flag is set ahead of OnInitDialog(), so
// a showing caused from within it would not start a second initialisation.
void MainDialog::setVisible(bool visible) {
  if (visible) ended_ = false;
  if (visible && !initialised_) {
    initialised_ = true;
    OnInitDialog();
  }
  QDialog::setVisible(visible);
}

void MainDialog::OnInitDialog() {
  DownloadEngine& engine = *engine_;
  // Cleared ahead of the search below, so an earlier path cannot pass for a package found beside
  // the program.
  engine.packagePath.clear();
  engine.lastFwPartPath = engine.profile().GetString(kSectionSettings, kKeyLastFwPart);
  engine.lastDataFilePath = engine.profile().GetString(kSectionSettings, kKeyLastDataFile);

  FindPackageBesideProgram();
  if (engine.packageBesideProgram) {
    setWindowTitle(QString::fromStdString(MakeWindowTitle(engine, kBaseTitle)));
  }
  packageCombo_->setEditText(QString::fromStdString(engine.packagePath));
  SplitPackagePath(engine);

  // Wizard mode needs a package beside the program whose file exists, or parts from the command
  // line. With commandLineParts at 1 and no package it is 1; with a package whose file is missing
  // and no parts it is 0. BuildWindowMenu() reads the result, so this has to come first.
  engine.wizardMode =
      (engine.packageBesideProgram && PackageFileExists()) || engine.commandLineParts ? 1 : 0;
  // Without command line parts the job is left as it was.
  if (engine.commandLineParts) {
    engine.job = engine.flashImageMode ? JobKind::kFlashImage : JobKind::kPartFiles;
  }

  BuildWindowMenu();
  setWindowIcon(ProgramIcon());
  stepBar_->setRange(0, kPercentMax);
  overallBar_->setRange(0, kPercentMax);
  // The engine's two events exist since its construction, idle signalled and cancel not.
  engine.notifyWindow = &target_;
  SetState(kStateIdle);
  // Posted rather than sent, so that setVisible() can finish showing the dialog before
  // OnAutostart() runs.
  target_.Post(UM_AUTOSTART, 0, 0);
}

void MainDialog::FindPackageBesideProgram() {
  // The namespace has to be named: inside the class the bare name would find this member, which
  // takes no arguments.
  pellamar::FindPackageBesideProgram(
      *engine_, programFolder_.empty() ? QCoreApplication::applicationDirPath().toStdString()
                                       : programFolder_);
}

// Turns the dialog into a display for a run driven from elsewhere. It has to be called before the
// first showing, because setting initialised_ makes setVisible() skip OnInitDialog(). The title,
// package text, menu and icon that OnInitDialog() would have set are therefore set here, and no
// UM_AUTOSTART is posted.
void MainDialog::WatchAutomaticRun(std::function<void()> stop) {
  const DownloadEngine& engine = *engine_;
  stopWatchedRun_ = std::move(stop);
  initialised_ = true;  // the dialog's own run never starts
  const std::string build =
      engine.packageBesideProgram ? ReadPackageBuild(engine.packagePath) : std::string();
  // A build of 12500 gives "Scanner Firmware Download (Build 12500)"; with an empty build the
  // title from the constructor stays.
  if (!build.empty()) {
    setWindowTitle(QString::fromStdString(std::string(kBaseTitle) + " (Build " + build + ")"));
  }
  packageCombo_->setEditText(QString::fromStdString(engine.packagePath));
  // Default groups instead of the engine's flags, and no recent file lists are created.
  windowMenu_->Build(WindowMenu::Groups{});
  setWindowIcon(ProgramIcon());
}

void MainDialog::ShowWatchedRun(const std::string& scanner) {
  scannerSelector_->clear();
  // The prompt takes index 0, as a heading for the list, so the scanner being served is at index
  // 1. Clearing first keeps this true when the function is called again.
  scannerSelector_->addItem(QStringLiteral("Select scanner..."));
  scannerSelector_->addItem(QString::fromStdString(scanner));
  scannerSelector_->setCurrentIndex(1);
  SetState(kStateBusy);
  showNormal();
}

// BuildControls() makes no separate Cancel button, so this enables or greys the Download button.
void MainDialog::EnableCancel(bool on) { download_->setEnabled(on); }

void MainDialog::BuildWindowMenu() {
  DownloadEngine& engine = *engine_;
  WindowMenu::Groups groups;
  // A package beside the program rules out both recent file groups, and the wizard entry needs
  // that package as well as wizard mode. With fwPartsEnabled set and such a package, fwParts is
  // false while the fwPartsEnabled group flag is still true.
  groups.runWizard = engine.wizardMode && engine.packageBesideProgram;
  groups.recentPackages = !engine.packageBesideProgram;
  groups.fwParts = !engine.packageBesideProgram && engine.fwPartsEnabled;
  groups.productId = engine.productIdEnabled != 0;
  groups.fwPartsEnabled = engine.fwPartsEnabled != 0;
  windowMenu_->Build(groups);
  // A list object is created just for a group that is offered, so recentParts and recentPackages
  // may be null. Refreshing comes after Build() and Read(), when both the menu and the list are
  // ready.
  if (groups.fwParts) {
    recentParts = std::make_unique<RecentFileList>(engine.profile(), kSectionRecentParts);
    recentParts->Read();
    RefreshRecentParts();
  }
  if (groups.recentPackages) {
    recentPackages = std::make_unique<RecentFileList>(engine.profile(), kSectionRecentPackages);
    recentPackages->Read();
    RefreshRecentPackages();
  }
}

void MainDialog::OpenWindowMenu() {
  // The button's geometry is relative to the dialog, its parent, so the dialog does the mapping;
  // the menu opens at the button's lower left corner.
  windowMenu_->Popup(mapToGlobal(windowMenuButton_->geometry().bottomLeft()));
}

void MainDialog::contextMenuEvent(QContextMenuEvent* event) {
  windowMenu_->Popup(event->globalPos());
}

// Without a wizard function the answer is the advanced mode outcome, as if the user had chosen to
// go on in this dialog.
int MainDialog::RunWizard() { return runWizard_ ? runWizard_(*this) : kWizardAdvancedMode; }

// Moves the window to the corner and makes it as small as it will go, without calling hide(), so
// Qt still counts it as visible. OnShowWindow() undoes this.
void MainDialog::HideMainWindow() {
  // Shrunk already: the place to come back to stays the one saved first.
  if (shrunk_) return;
  savedWindowRect_ = geometry();
  shrunk_ = true;
  // The layout would hold the window at its size: it lets go until the window comes back.
  layout()->setSizeConstraint(QLayout::SetNoConstraint);
  // The fixed-size layout has set the minimum and maximum to the window's size. Both limits have
  // to be opened too, or resize(0, 0) would be held at the old size.
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  move(0, 0);
  resize(0, 0);
}

// Brings the window back from a minimised state in any case, and restores size and place if
// HideMainWindow() had shrunk it. Clearing shrunk_ lets the next hiding save a new position.
intptr_t MainDialog::OnShowWindow(WParam, LParam) {
  showNormal();
  if (shrunk_) {
    shrunk_ = false;
    // The layout takes hold of the size again before the saved rectangle puts the window back in
    // its place.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    setGeometry(savedWindowRect_);
  }
  return 0;
}

}  // namespace pellamar
