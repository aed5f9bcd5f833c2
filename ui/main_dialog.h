// "Scanner Firmware Download": the program's main window and the owner of the engine.
#pragma once

#include <QDialog>
#include <QRect>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/download_engine.h"
#include "engine/worker.h"
#include "platform/recent_file_list.h"
#include "ui/qt_message_target.h"

class QComboBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace pellamar {

class MainDialog;
class FileChooser;
struct JobFileChoice;
class WindowMenu;
enum class WindowCommand;

// The platform services of the engine and the dialog. Null or empty members mean the real ones:
// the user's QSettings profile, the system clock, the prompts for the running platform
// (CreatePrompts), the scanner library binding (ScanLibraryBinding), ProbeFactoryTool, the folder
// of the running executable, and QFileDialog. Given services are not owned and must outlive the
// dialog.
struct MainDialogServices {
  MainDialogServices() = default;
  // The engine's services; the dialog's own ones as their members say.
  MainDialogServices(Profile* profile, Prompts* prompts, Clock* clock, ScanLibrary* scanLibrary,
                      std::function<bool()> probeFactoryTool)
      : profile(profile),
        prompts(prompts),
        clock(clock),
        scanLibrary(scanLibrary),
        probeFactoryTool(std::move(probeFactoryTool)) {}

  Profile* profile = nullptr;
  Prompts* prompts = nullptr;
  Clock* clock = nullptr;
  ScanLibrary* scanLibrary = nullptr;
  std::function<bool()> probeFactoryTool;
  // Where jobs record their start and end; null: nowhere.
  UpdateHistory* history = nullptr;
  // Where the program file lies: a package description there is a package beside the program.
  std::string programFolder;
  FileChooser* fileChooser = nullptr;
  // Runs the wizard modally on the dialog's engine, with the dialog's messageTarget() as the main
  // window, and answers its outcome (kWizardFinished ...). Empty: no wizard; a wizard run goes
  // on in the dialog as after kWizardAdvancedMode.
  std::function<int(MainDialog&)> runWizard;
};

// Dialog 102. Lives on the user-interface thread for the whole run and owns the one
// DownloadEngine; workers reach it only through messageTarget(). The first show initialises it
// (the command line must have been applied) and posts UM_AUTOSTART, which runs the wizard or the
// first search. Closing it while a worker runs asks the worker to cancel and ends the dialog when
// the worker's end message arrives; destroying it waits for a worker still running, then closes
// the scanner library when it is open.
class MainDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kExitButton = "exitButton";
  static constexpr const char* kDownloadButton = "downloadButton";
  static constexpr const char* kStepBar = "stepBar";
  static constexpr const char* kOverallBar = "overallBar";
  static constexpr const char* kMessageArea = "messageArea";
  static constexpr const char* kScannerSelector = "scannerSelector";
  static constexpr const char* kPackageCombo = "packageCombo";
  static constexpr const char* kBrowseButton = "browseButton";
  static constexpr const char* kSearchButton = "searchButton";
  // The small button in the top corner that opens the window menu.
  static constexpr const char* kWindowMenuButtonName = "windowMenuButton";

  // The wizard's outcomes (RunWizard).
  static constexpr int kWizardFinished = 0;
  static constexpr int kWizardCancelled = 1;
  static constexpr int kWizardAdvancedMode = 2;

  // Builds the controls and the engine (which reads the enabling flags from the profile).
  explicit MainDialog(QWidget* parent = nullptr);
  explicit MainDialog(MainDialogServices services, QWidget* parent = nullptr);
  ~MainDialog() override;

  DownloadEngine& engine() { return *engine_; }
  // The window the workers notify.
  MessageTarget& messageTarget() { return target_; }
  // A control by its object name (the constants above); null for a name the dialog does not have.
  QWidget* Control(const char* name) const;
  WindowMenu& windowMenu() { return *windowMenu_; }
  // The text the message area shows (lines end with CR LF, as the texts come).
  const std::string& messageLog() const { return messageLog_; }
  // The last message shown is sticky: the next one is appended below it.
  bool keepMessage() const { return keepMessage_; }

  // The program's end request: ends the modal run with exitCode once the current handler has
  // returned. Several requests before that end it once, with the last request's code.
  void RequestEnd(int exitCode);
  // Ctrl-C or a termination request: a running worker is asked to cancel, as the Cancel button
  // does; without one the program ends with 1. A running wizard is then closed as cancelled, with any box open above it.
  void Interrupt();

  // The recent lists of the window menu; absent (null) when the run does not offer them. They
  // are written to the profile when the dialog has ended.
  std::unique_ptr<RecentFileList> recentPackages;
  std::unique_ptr<RecentFileList> recentParts;

  // The dialog's operations, on the user-interface thread.
  // The state machine of dialogState (kStateIdle to kStateBusy): leaves the old state, enters the
  // new one. Nothing happens for the current state.
  void SetState(int32_t state);
  // On: the scanner selector and Search, and the package combo and Browse unless the package
  // lies beside the program. Off: all four.
  void SetInputsEnabled(bool on);
  // Shows text (shown as it is, never a pattern): appended on a new line when the last message
  // was sticky, else replacing it; then keep makes this one sticky.
  void ShowMessage(bool keep, const std::string& text);
  // PackageFileExists and then CheckScannerSelection; false leaves Ready for Selecting.
  bool UpdateReadiness();
  // The package path names a readable file called "release.nfo" in any letter case.
  bool PackageFileExists();
  // False (no change) without a scanner chosen; Ready for a supported one; otherwise the message
  // "Selected scanner is not supported!" and Selecting.
  bool CheckScannerSelection();
  // A scanner (not the placeholder) is chosen and its connection kind is USB, IEEE 1394 or network.
  bool IsSupportedScannerSelected();
  // The package combo's text becomes the package path; then UpdateReadiness.
  void UpdatePackageFromCombo();
  // Saves the window's place and size and shrinks it to nothing at 0,0; it stays shown.
  // UM_SHOW_WINDOW brings it back.
  void HideMainWindow();

  // -d: the window shows an automatic run that the automatic mode drives (terminal/
  // automatic_run.h). Called once the run has started, instead of a show: the dialog then starts
  // nothing and writes no engine field a worker reads; Cancel asks the engine's worker to cancel,
  // and closing the window calls stop.
  void WatchAutomaticRun(std::function<void()> stop);
  // The watched run's download begins on the scanner named: the window appears, busy.
  void ShowWatchedRun(const std::string& scanner);
  // Moves the bars (a negative percent leaves a bar as it is), with the running transfer's rate
  // and time left as the step bar's text.
  void SetBars(int step, int overall);
  // Enables or greys the Download button (Cancel while a job runs).
  void EnableCancel(bool on);
  // The recent packages' popup and the package combo's list from recentPackages; the combo's
  // edit text becomes the package path. Nothing without the list.
  void RefreshRecentPackages();
  // The recent parts' popup from recentParts. Nothing without the list.
  void RefreshRecentParts();
  // Enables or greys the window menu's commands that act on a scanner.
  void EnableScannerCommands(bool on);

  // The first show runs the dialog's initialisation, after the command line was applied.
  void setVisible(bool visible) override;
  // Esc and the close box: as the Exit button.
  void reject() override;
  void done(int result) override;

 protected:
  // Runs the wizard modally on the engine and answers kWizardFinished, kWizardCancelled or
  // kWizardAdvancedMode: the services' runWizard, or kWizardAdvancedMode without one.
  virtual int RunWizard();

  // A right click on the window opens the window menu.
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void BuildControls();
  void OnInitDialog();
  void FindPackageBesideProgram();
  void BuildWindowMenu();
  void OpenWindowMenu();

  // Controls.
  void OnExit();
  void OnDownload();
  void OnSearch();
  void OnBrowse();
  void OnScannerSelected();
  void OnPackagePicked(int index);

  // The window menu's commands (main_dialog_commands.cpp): entry is a recent item's list index.
  void OnWindowCommand(WindowCommand command, int entry);
  void OnAbout();
  void OnRunWizard();
  void OnChooseFwParts();
  void OnDeviceDetails();
  void OnServiceJob(JobKind kind);
  void OnDataFiles();
  void OnRecentPackage(int entry);
  void OnRecentPart(int entry);
  // Asks for the files of a job and fills the job's list; true when the job is to start. Refuses
  // without a supported scanner; several files are confirmed by a question.
  bool ChooseJobFiles(const JobFileChoice& choice);
  // Starts a parts job for fwPartFiles, unless a flash image must not go to the selected scanner
  // (fromMenu 0: a run with part files after its search; 1: a window menu command).
  void StartFwPartDownload(int fromMenu);
  // A window menu command's job starts as the Download button starts one in Ready.
  void StartCommandJob();
  void Warn(const std::string& text);

  // Message handlers.
  intptr_t OnAutostart(WParam, LParam);
  intptr_t OnStartSearch(WParam keep, LParam);
  intptr_t OnLibraryOpened(WParam opened, LParam result);
  intptr_t OnSearchDone(WParam completed, LParam reported);
  intptr_t OnDownloadDone(WParam searchAgain, LParam failed);
  intptr_t OnProgress(WParam percent, LParam both);
  intptr_t OnProgressStep(WParam percent, LParam);
  intptr_t OnEnableCancel(WParam enable, LParam);
  intptr_t OnShowMessage(WParam sticky, LParam);
  intptr_t OnShowWindow(WParam, LParam);
  void SearchDone(bool completed, LParam reported);

  // Starts a worker unless the dialog is ending; false when it did not.
  bool StartDialogWorker(WorkerFunction worker);
  // True once an end or a close has been asked for: nothing new starts then.
  bool Ending() const;
  // At a worker's end message: a close that waited for the worker ends the dialog, and a dialog
  // being destroyed ignores the message; true then, and the handler does nothing more.
  bool EndMessageConsumed();

  static const MessageMapEntry<MainDialog> kMessageMap[];

  std::unique_ptr<Profile> ownedProfile_;
  std::unique_ptr<Prompts> ownedPrompts_;
  std::unique_ptr<FileChooser> ownedFileChooser_;
  FileChooser* fileChooser_ = nullptr;
  std::function<int(MainDialog&)> runWizard_;
  std::string programFolder_;

  MessageMapTarget<MainDialog> target_;
  // Declared after target_: goes first, so a worker still posting its end message finds the
  // target alive.
  std::unique_ptr<DownloadEngine> engine_;
  bool initialised_ = false;
  bool endPending_ = false;
  bool ended_ = false;
  bool closeRequested_ = false;
  bool destroying_ = false;
  int exitCode_ = 0;

  std::string messageLog_;
  bool keepMessage_ = false;
  QRect savedWindowRect_;
  bool shrunk_ = false;
  bool wizardRunning_ = false;
  std::function<void()> stopWatchedRun_;  // set while the dialog watches an automatic run

  WindowMenu* windowMenu_ = nullptr;
  QToolButton* windowMenuButton_ = nullptr;
  QComboBox* scannerSelector_ = nullptr;
  QPushButton* search_ = nullptr;
  QPushButton* download_ = nullptr;
  QComboBox* packageCombo_ = nullptr;
  QPushButton* browse_ = nullptr;
  QPushButton* exit_ = nullptr;
  QPlainTextEdit* messageArea_ = nullptr;
  QProgressBar* stepBar_ = nullptr;
  QProgressBar* overallBar_ = nullptr;
};

}  // namespace pellamar
