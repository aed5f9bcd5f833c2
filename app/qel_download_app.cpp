#include "app/qel_download_app.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/core/command_line.h"
#include "app/first_paint_probe.h"
#include "app/signal_watcher.h"
#include "app/size_hint_warning_filter.h"
#include "engine/download_engine.h"
#include "ui/artwork.h"
#include "engine/worker.h"
#include "ui/qel_download_dlg.h"

namespace pellamar {
namespace {

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

void SaveRecentList(std::unique_ptr<RecentFileList>& list) {
  if (!list) return;
  list->Write();  // failures at exit are not reported
  list.reset();
}

}  // namespace

CQelDownloadApp::CQelDownloadApp(int argc, char** argv) : argc_(argc), argv_(argv) {}

bool CQelDownloadApp::PrepareDisplay(const std::string& commandLine) {
  if (IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM")) return true;
  if (ParseOptions(commandLine).automaticMode) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
  }
  std::fputs(
      "Pellamar needs a display: neither DISPLAY nor WAYLAND_DISPLAY is set.\n"
      "Only the automatic mode (-a, -d or -o) runs without one.\n",
      stderr);
  return false;
}

void CQelDownloadApp::SaveSettings(CQelDownloadDlg& dialog) {
  SaveRecentList(dialog.recentPackages);
  SaveRecentList(dialog.recentParts);
  DownloadEngine& engine = dialog.engine();
  if (engine.packageBesideProgram) return;
  // An empty folder is never written, so an older value survives.
  if (!engine.lastFwPartPath.empty()) {
    engine.profile().WriteString(kSectionSettings, kKeyLastFwPart, engine.lastFwPartPath);
  }
  if (!engine.lastDataFilePath.empty()) {
    engine.profile().WriteString(kSectionSettings, kKeyLastDataFile, engine.lastDataFilePath);
  }
}

int CQelDownloadApp::InitInstance() {
  const std::string commandLine = JoinArguments(argc_, argv_);
  if (!PrepareDisplay(commandLine)) return 1;

  DropSizeHintWarnings();
  // Qt sees only the program name: the command line belongs to the program's own options.
  int qtArgc = 1;
  char* qtArgv[] = {argv_[0], nullptr};
  QApplication application(qtArgc, qtArgv);
  QApplication::setOrganizationName(QStringLiteral("Zelmar"));
  QApplication::setApplicationName(QStringLiteral("Pellamar"));
  QApplication::setApplicationVersion(QStringLiteral("3.22"));
  QApplication::setWindowIcon(ProgramIcon());

  int exitCode = 0;
  // Made just before the dialog runs and kept until the dialog, which closes the scanner library,
  // is gone: a signal in between cannot end the process with a scanner or the library held.
  std::optional<SignalWatcher> signalWatcher;
  {
    CQelDownloadDlg dialog;
    ApplyCommandLine(dialog.engine(), commandLine);
    if (IsSet(kFirstPaintVariable)) ReportFirstPaint(dialog, [&dialog] { dialog.RequestEnd(0); });
    signalWatcher.emplace([&dialog] { dialog.Interrupt(); },
                          [&dialog] { return IsWorkerRunning(dialog.engine()); });
    exitCode = dialog.exec();
    signalWatcher->Disarm();
    SaveSettings(dialog);
  }
  // A run cut short by a signal ends with 1, whatever the dialog chose at its end.
  if (signalWatcher->interrupted()) exitCode = 1;
  signalWatcher.reset();
  return exitCode;
}

}  // namespace pellamar
