// "Scanner Firmware Download": the program's main window and the owner of the engine.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "engine/download_engine.h"
#include "platform/recent_file_list.h"
#include "ui/qt_message_target.h"

class QComboBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace pellamar {

// The platform services of the engine. Null or empty members mean the real ones: the user's
// QSettings profile, the system clock, the prompts for the running platform (CreatePrompts), the
// scanner library binding (ScanLib) and ProbeFactoryTool. Given services are not owned and must
// outlive the dialog.
struct DownloadDlgServices {
  Profile* profile = nullptr;
  Prompts* prompts = nullptr;
  Clock* clock = nullptr;
  ScanLibrary* scanLibrary = nullptr;
  std::function<bool()> probeFactoryTool;
};

// Dialog 102. Lives on the user-interface thread for the whole run and owns the one
// DownloadEngine; workers reach it only through messageTarget(). It is not destroyed while a
// worker runs: closing it then is refused.
class CQelDownloadDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 102;
  static constexpr int kExitId = 1;
  static constexpr int kDownloadId = 1001;
  static constexpr int kStepBarId = 1003;
  static constexpr int kOverallBarId = 1004;
  static constexpr int kMessageAreaId = 1006;
  static constexpr int kScannerSelectorId = 1008;
  static constexpr int kPackageComboId = 1013;
  static constexpr int kBrowseId = 1014;
  static constexpr int kSearchId = 1015;

  // Builds the controls and the engine (which reads the enabling flags from the profile).
  explicit CQelDownloadDlg(QWidget* parent = nullptr);
  explicit CQelDownloadDlg(DownloadDlgServices services, QWidget* parent = nullptr);
  ~CQelDownloadDlg() override;

  DownloadEngine& engine() { return *engine_; }
  // The window the workers notify.
  MessageTarget& messageTarget() { return target_; }
  // A control by its number; null for a number the dialog does not have.
  QWidget* Control(int id) const;

  // The program's end request: ends the modal run with exitCode once the current handler has
  // returned. Several requests before that end it once, with the last request's code.
  void RequestEnd(int exitCode);

  // The recent lists of the system menu; absent (null) when the run does not offer them. They
  // are written to the profile when the dialog has ended.
  std::unique_ptr<RecentFileList> recentPackages;
  std::unique_ptr<RecentFileList> recentParts;

  // The first show runs the dialog's initialisation, after the command line was applied.
  void setVisible(bool visible) override;
  // Esc and the close box end the dialog with 0, unless a worker runs.
  void reject() override;

 private:
  void BuildControls();
  void OnInitDialog();
  void OnExit();

  // Message handlers.
  intptr_t OnProgress(WParam percent, LParam both);
  intptr_t OnProgressStep(WParam percent, LParam);
  static const MessageMapEntry<CQelDownloadDlg> kMessageMap[];

  std::unique_ptr<Profile> ownedProfile_;
  std::unique_ptr<Prompts> ownedPrompts_;
  MessageMapTarget<CQelDownloadDlg> target_;
  // Declared after target_: goes first, so a worker still posting its end message finds the
  // target alive.
  std::unique_ptr<DownloadEngine> engine_;
  bool initialised_ = false;
  bool endPending_ = false;
  int exitCode_ = 0;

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
