/*
 * Runs the wizard as a modal dialog and turns the way it ended into an outcome. Run creates the
 * pages, frames them in a stack and enters the modal loop; the first show then completes the title
 * and menu and activates page 0. Back, Next, Finish and Cancel ask the active page's hook, whose
 * answer moves active_ or ends the loop through EndWizard. A running worker is waited for before
 * Run points the engine back at the main window, and again before the pages are destroyed.
 */
#include "wizard/wizard_sheet.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "engine/messages.h"
#include "engine/worker.h"
#include "firmware/package_info.h"
#include "ui/about_dialog.h"
#include "ui/artwork.h"
#include "wizard/wizard_page.h"
#include "wizard/wizard_page_frame.h"
#include "wizard/wizard_pages.h"

namespace pellamar {
namespace {

constexpr int kSmallWindowHeight = 400;  // at most this high: the small side picture

QPushButton* MakeButton(const char* name, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  // An auto-default button would become the default as soon as it has focus; ApplyButtons alone is
  // to choose what Enter presses.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

const MessageMapEntry<WizardSheet> WizardSheet::kMessageMap[] = {
    {UM_WIZARD_BUTTONS, &WizardSheet::OnWizardButtons},
};

WizardSheet::WizardSheet(DownloadEngine* engine, MessageTarget* mainWindow, QWidget* parent)
    : QDialog(parent), engine_(engine), mainWindow_(mainWindow), target_(this, kMessageMap) {
  // CustomizeWindowHint drops the default title bar hints, so just those listed remain: no
  // minimise or maximise button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setWindowIcon(ProgramIcon());
}

// This body runs before pages_ is destroyed, and the pages go before QDialog deletes its child
// widgets; a deleted page leaves its frame, so none is deleted twice.
WizardSheet::~WizardSheet() {
  // The pages' windows must outlive any worker that could still notify them.
  WaitForWorker();
}

std::vector<std::unique_ptr<WizardPage>> WizardSheet::CreatePages() {
  return CreateWizardPages(*this);
}

int WizardSheet::Run() {
  pages_ = CreatePages();
  BuildFrame();
  const int endCode = exec();
  WaitForWorker();
  int outcome = kCancelled;
  // Advanced mode also ends with kEndOk; wizardMode, cleared by OnCommand, tells it from Finish.
  if (endCode != kEndCancel) outcome = engine_->wizardMode ? kFinished : kAdvancedMode;
  // Comes after the wait: until then a worker's messages are still meant for a page.
  engine_->notifyWindow = mainWindow_;
  engine_->selectedScanner = -1;
  return outcome;
}

void WizardSheet::WaitForWorker() {
  // Pages end the wizard only when their worker has ended; this is the safety net for any other
  // way out: the worker is asked to stop, and its messages are still handled until it has.
  if (engine_ == nullptr) return;
  // A joined thread is no longer joinable, so the destructor's call after Run passes straight
  // through unless a new worker has been started since.
  if (IsWorkerRunning(*engine_)) {
    RequestCancel(*engine_);
    while (IsWorkerRunning(*engine_)) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
  }
  // Idle is signalled before the end message is posted: once joined, the worker no longer
  // touches a page's window.
  if (engine_->workerThread.joinable()) engine_->workerThread.join();
}

void WizardSheet::BuildFrame() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  stack_ = new QStackedWidget(this);
  // pages_ keeps ownership although the frame becomes the Qt parent. Stack index and pages_ index
  // match, which SetActivePage relies on.
  for (const auto& page : pages_) stack_->addWidget(MakeWizardPageFrame(page.get(), stack_));
  column->addWidget(stack_);

  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  column->addWidget(line);

  auto* buttons = new QHBoxLayout();
  buttons->setContentsMargins(10, 8, 10, 10);
  buttons->setSpacing(6);
  menuButton_ = new QToolButton(this);
  menuButton_->setObjectName(QStringLiteral("windowMenuButton"));
  menuButton_->setArrowType(Qt::DownArrow);
  menuButton_->setAutoRaise(true);
  menuButton_->setToolTip(QStringLiteral("Window menu (Alt+Space)"));
  buttons->addWidget(menuButton_);
  buttons->addStretch(1);
  back_ = MakeButton("backButton", QStringLiteral("< &Back"), this);
  next_ = MakeButton("nextButton", QStringLiteral("&Next >"), this);
  finish_ = MakeButton("finishButton", QStringLiteral("Finish"), this);
  cancel_ = MakeButton("cancelButton", QStringLiteral("Cancel"), this);
  buttons->addWidget(back_);
  buttons->addWidget(next_);
  buttons->addWidget(finish_);
  buttons->addSpacing(8);
  buttons->addWidget(cancel_);
  column->addLayout(buttons);
  // Keeps the window at the layout's size hint, so the user cannot resize it; the stack asks for
  // room for its largest page.
  column->setSizeConstraint(QLayout::SetFixedSize);
  // Needs all four buttons to exist, as it checks back_ alone for null. Until a page asks
  // otherwise, Back and Next are grey and Finish is hidden.
  ApplyButtons(0);

  connect(back_, &QPushButton::clicked, this, &WizardSheet::OnBack);
  connect(next_, &QPushButton::clicked, this, &WizardSheet::OnNext);
  connect(finish_, &QPushButton::clicked, this, &WizardSheet::OnFinish);
  connect(cancel_, &QPushButton::clicked, this, &WizardSheet::OnCancel);

  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("windowMenu"));
  connect(menuButton_, &QToolButton::clicked, this, [this] {
    menu_->popup(menuButton_->mapToGlobal(QPoint(0, menuButton_->height())));
  });
  auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
  connect(shortcut, &QShortcut::activated, this, [this] { menu_->popup(mapToGlobal(QPoint(0, 0))); });
}

void WizardSheet::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Show events can come again, for example after a restore; a second pass would add the menu
  // items twice and jump back to page 0.
  if (initialised_) return;
  initialised_ = true;
  OnInitDialog();
}

void WizardSheet::OnInitDialog() {
  if (engine_->flashImageMode) {
    title_ = QStringLiteral("Scanner Flash Image Wizard (Build ") +
             QString::fromStdString(engine_->flashImageBuild) + QStringLiteral(")");
  } else {
    title_ = QString::fromStdString(MakeWindowTitle(*engine_, "Scanner Firmware Wizard"));
    if (engine_->commandLineParts) title_ += QStringLiteral(" - FWPART MODE");
  }
  setWindowTitle(title_);
  SetTopmost(true);

  if (engine_->fwPartsEnabled || engine_->productIdEnabled) {
    menu_->addSeparator();
    advancedMode_ = menu_->addAction(QStringLiteral("&Advanced Mode"));
    SetWindowCommand(advancedMode_, WindowCommand::kAdvancedMode);
  }
  menu_->addSeparator();
  SetWindowCommand(menu_->addAction(QStringLiteral("&About Pellamar...")), WindowCommand::kAbout);
  connect(menu_, &QMenu::triggered, this, [this](QAction* action) {
    if (const std::optional<WindowCommandItem> item = WindowCommandOf(action)) {
      OnCommand(item->command);
    }
  });

  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
  }
  // Last, so that the page's OnSetActive finds the title and the menu complete.
  if (!pages_.empty()) SetActivePage(0);
}

void WizardSheet::contextMenuEvent(QContextMenuEvent* event) {
  if (menu_ != nullptr) menu_->popup(event->globalPos());
}

void WizardSheet::OnCommand(WindowCommand command) {
  switch (command) {
    case WindowCommand::kAbout: {
      AboutDialog about(this);
      about.exec();
      break;
    }
    case WindowCommand::kAdvancedMode:
      // Cleared before the end, as Run reads it once exec returns. No page hook is asked on this
      // way out.
      engine_->wizardMode = 0;
      EndWizard(kEndOk);
      break;
    default:
      break;
  }
}

intptr_t WizardSheet::OnWizardButtons(WParam enable, LParam) {
  if (cancel_ != nullptr) cancel_->setEnabled(enable != 0);
  return 1;
}

void WizardSheet::SetWizardButtons(int buttons) {
  QMetaObject::invokeMethod(this, [this, buttons] { ApplyButtons(buttons); }, Qt::QueuedConnection);
}

void WizardSheet::ApplyButtons(int buttons) {
  if (back_ == nullptr) return;
  back_->setEnabled((buttons & kBack) != 0);
  // Examples: 3 enables Back and Next; 5 enables Back and puts Finish in Next's place; 1 enables
  // Back and leaves Enter no default button.
  const bool finish = (buttons & kFinish) != 0;
  next_->setVisible(!finish);
  next_->setEnabled((buttons & kNext) != 0);
  finish_->setVisible(finish);
  finish_->setEnabled(finish);
  QPushButton* preferred = finish ? finish_ : next_;
  if (preferred->isEnabled()) {
    preferred->setDefault(true);
  } else {
    next_->setDefault(false);
    finish_->setDefault(false);
  }
}

void WizardSheet::PressNext() {
  // Next is tested when the call is delivered, not when it is queued, so a SetWizardButtons(kNext)
  // made just before already counts.
  QMetaObject::invokeMethod(this, [this] { if (next_->isEnabled()) OnNext(); }, Qt::QueuedConnection);
}

void WizardSheet::SetFinishText(const QString& text) {
  if (finish_ != nullptr) finish_->setText(text);
}

void WizardSheet::SetActivePage(int index) {
  // Stepping back from the first page or on from the last ends here and changes nothing.
  if (index < 0 || index >= static_cast<int>(pages_.size())) return;
  // Set before OnSetActive, so that a page which turns the wizard again while being activated is
  // not overruled.
  active_ = index;
  stack_->setCurrentIndex(index);
  pages_[static_cast<size_t>(index)]->OnSetActive();
}

void WizardSheet::SetActivePage(WizardPageId id) {
  for (size_t i = 0; i < pages_.size(); ++i) {
    if (pages_[i]->Id() == id) {
      SetActivePage(static_cast<int>(i));
      return;
    }
  }
}

// done hides the sheet and ends exec in Run with endCode; unlike reject, it does not lead back to
// OnCancel.
void WizardSheet::EndWizard(int endCode) { done(endCode); }

void WizardSheet::SetPagePicture(QLabel* control) {
  if (pagePicture_.isNull()) {
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    pagePicture_ =
        Bitmap(normal.height() <= kSmallWindowHeight ? kBitmapSideSmall : kBitmapSideLarge);
    // A picture that failed to load is not kept: control stays as it was and the next request
    // tries again.
    if (pagePicture_.isNull()) return;
  }
  control->setPixmap(pagePicture_);
}

void WizardSheet::SetTopmost(bool topmost) {
  // On the platform window, so that a modal run is not ended by the hide that a change of the
  // widget's flags would bring.
  if (QWindow* window = windowHandle()) window->setFlag(Qt::WindowStaysOnTopHint, topmost);
}

void WizardSheet::EnableAdvancedMode(bool enabled) {
  if (advancedMode_ != nullptr) advancedMode_->setEnabled(enabled);
}

WizardPage* WizardSheet::Page(int index) const {
  if (index < 0 || index >= static_cast<int>(pages_.size())) return nullptr;
  return pages_[static_cast<size_t>(index)].get();
}

QPushButton* WizardSheet::Button(int button) const {
  switch (button) {
    case kBack: return back_;
    case kNext: return next_;
    case kFinish: return finish_;
    case kCancel: return cancel_;
    default: return nullptr;
  }
}

void WizardSheet::GoTo(WizardTurn turn, int step) {
  switch (turn.kind) {
    case WizardTurn::Kind::kStay: return;
    case WizardTurn::Kind::kNeighbour: SetActivePage(active_ + step); return;
    case WizardTurn::Kind::kPage: SetActivePage(turn.page); return;
  }
}

void WizardSheet::OnBack() {
  if (WizardPage* page = Page(active_)) GoTo(page->OnWizardBack(), -1);
}

void WizardSheet::OnNext() {
  if (WizardPage* page = Page(active_)) GoTo(page->OnWizardNext(), +1);
}

void WizardSheet::OnFinish() {
  WizardPage* page = Page(active_);
  if (page == nullptr || page->OnWizardFinish()) EndWizard(kEndOk);
}

void WizardSheet::OnCancel() {
  // Esc and the close box arrive through reject, past the greyed button, so its state must be
  // tested here.
  if (!cancel_->isEnabled()) return;
  WizardPage* page = Page(active_);
  if (page == nullptr || page->OnQueryCancel()) EndWizard(kEndCancel);
}

// Leaves out QDialog::reject, which would close the sheet without asking the page.
void WizardSheet::reject() { OnCancel(); }

}  // namespace pellamar
