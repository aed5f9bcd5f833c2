// The wizard sheet: a modal window that shows the wizard's pages one at a time, with Back, Next,
// Finish and Cancel, a header band on interior pages and a watermark on exterior pages.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <memory>
#include <vector>

#include "engine/download_engine.h"
#include "ui/qt_message_target.h"
#include "ui/window_command.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace pellamar {

class WizardPage;
enum class WizardPageId;
struct WizardTurn;

// User-interface thread only. One sheet per wizard run: Run() builds the pages, shows the first
// and returns the outcome when the wizard has ended. The pages use the services below and
// nothing else of the sheet.
class WizardSheet : public QDialog {
  Q_OBJECT

 public:
  // Outcomes of Run.
  static constexpr int kFinished = 0;
  static constexpr int kCancelled = 1;
  static constexpr int kAdvancedMode = 2;
  // Wizard buttons, combined for SetWizardButtons (Cancel is always there).
  static constexpr int kBack = 1;
  static constexpr int kNext = 2;
  static constexpr int kFinish = 4;
  static constexpr int kCancel = 8;
  // End codes.
  static constexpr int kEndOk = QDialog::Accepted;
  static constexpr int kEndCancel = QDialog::Rejected;

  // mainWindow is where notifyWindow points again when the wizard has ended.
  WizardSheet(DownloadEngine* engine, MessageTarget* mainWindow, QWidget* parent = nullptr);
  ~WizardSheet() override;

  // Builds the pages, runs the wizard modally and answers kFinished, kCancelled or kAdvancedMode.
  // Afterwards notifyWindow is the main window again and selectedScanner -1. Once per sheet.
  int Run();

  DownloadEngine* engine() const { return engine_; }
  // The composed window title (set at the first show).
  const QString& Title() const { return title_; }
  // The sheet's window for UM_WIZARD_BUTTONS (sent by pages: wparam 1 enables Cancel, 0 greys it).
  MessageTarget& Window() { return target_; }

  // Services for the pages.
  // The buttons of the set (kBack | kNext | kFinish; Finish shows in Next's place), taking effect
  // after the current message.
  void SetWizardButtons(int buttons);
  // Presses Next, after the current message.
  void PressNext();
  void SetFinishText(const QString& text);
  // Shows the page at index (0 to 5), or the page of a role, and runs its activation.
  void SetActivePage(int index);
  void SetActivePage(WizardPageId id);
  // Ends the wizard with kEndOk or kEndCancel.
  void EndWizard(int endCode);
  // Shows the side picture in control: the small or large one, chosen once per sheet by the
  // height of the window at the first request.
  void SetPagePicture(QLabel* control);
  void SetTopmost(bool topmost);
  // Greys or enables "&Advanced Mode" (WindowCommand::kAdvancedMode) when the menu has it.
  void EnableAdvancedMode(bool enabled);

  int ActiveIndex() const { return active_; }
  WizardPage* Page(int index) const;
  QMenu* WindowMenu() const { return menu_; }
  // A button of the sheet (kBack, kNext, kFinish or kCancel); null for another value.
  QPushButton* Button(int button) const;

  void reject() override;  // Esc and the close box: the Cancel button

 protected:
  // The six pages in wizard order (tests may build others).
  virtual std::vector<std::unique_ptr<WizardPage>> CreatePages();
  void showEvent(QShowEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void BuildFrame();
  void OnInitDialog();
  void ApplyButtons(int buttons);
  void OnBack();
  void OnNext();
  void OnFinish();
  void OnCancel();
  void GoTo(WizardTurn turn, int step);
  void OnCommand(WindowCommand command);
  void WaitForWorker();
  intptr_t OnWizardButtons(WParam enable, LParam);
  static const MessageMapEntry<WizardSheet> kMessageMap[];

  DownloadEngine* const engine_;
  MessageTarget* const mainWindow_;
  MessageMapTarget<WizardSheet> target_;
  std::vector<std::unique_ptr<WizardPage>> pages_;
  QString title_;
  QPixmap pagePicture_;
  bool initialised_ = false;
  int active_ = -1;

  QStackedWidget* stack_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* finish_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QToolButton* menuButton_ = nullptr;
  QMenu* menu_ = nullptr;
  QAction* advancedMode_ = nullptr;
};

}  // namespace pellamar
