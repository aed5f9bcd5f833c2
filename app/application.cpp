#include "app/application.h"

#include <QApplication>
#include <cstdio>
#include <iostream>
#include <memory>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "app/automatic_mode.h"
#include "app/first_paint_probe.h"
#include "app/signal_watcher.h"
#include "app/size_hint_warning_filter.h"
#include "app/wizard_run.h"
#include "engine/download_engine.h"
#include "engine/worker.h"
#include "platform/headless_prompts.h"
#include "platform/program_version.h"
#include "platform/update_history.h"
#include "scanner/scan_library_binding.h"
#include "terminal/command_line.h"
#include "terminal/factory_tool_probe.h"
#include "terminal/interrupt_relay.h"
#include "terminal/terminal_report.h"
#include "ui/artwork.h"
#include "ui/main_dialog.h"
#include "ui/qsettings_profile.h"
#include "ui/qt_prompts.h"

namespace pellamar {
namespace {

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

void TakeRecentList(std::unique_ptr<RecentFileList>& list, std::vector<ProfileValue>& values) {
  if (!list) return;
  const std::vector<ProfileValue> entries = list->Values();
  values.insert(values.end(), entries.begin(), entries.end());
  list.reset();
}

}  // namespace

Application::Application(char* programPath, ProgramStart start)
    : programPath_(programPath), start_(std::move(start)) {}

bool Application::PrepareDisplay(const std::string& commandLine) {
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

void Application::SaveSettings(MainDialog& dialog) {
  // Everything in one write, so that of two programs ending at the same moment one program's
  // lists and folders stay whole rather than a mix of both.
  std::vector<ProfileValue> values;
  TakeRecentList(dialog.recentPackages, values);
  TakeRecentList(dialog.recentParts, values);
  DownloadEngine& engine = dialog.engine();
  // An empty folder is never written, so an older value survives.
  if (!engine.packageBesideProgram && !engine.lastFwPartPath.empty()) {
    values.push_back({kSectionSettings, kKeyLastFwPart, engine.lastFwPartPath});
  }
  if (!engine.packageBesideProgram && !engine.lastDataFilePath.empty()) {
    values.push_back({kSectionSettings, kKeyLastDataFile, engine.lastDataFilePath});
  }
  if (!values.empty()) engine.profile().WriteStrings(values);  // failures at exit are not reported
}

int Application::InitInstance() {
  const CommandLineOptions options = ParseOptions(start_.commandLine);
  if (options.automaticMode) return RunAutomaticMode(options.showWhileDownloading);
  if (!PrepareDisplay(start_.commandLine)) return 1;

  DropSizeHintWarnings();
  // Qt sees only the program name: the command line belongs to the program's own options.
  int qtArgc = 1;
  char* qtArgv[] = {programPath_, nullptr};
  QApplication application(qtArgc, qtArgv);
  QApplication::setOrganizationName(QStringLiteral("Zelmar"));
  QApplication::setApplicationName(QStringLiteral("Pellamar"));
  QApplication::setApplicationVersion(QString::fromUtf8(ProgramVersion()));
  QApplication::setWindowIcon(ProgramIcon());

  int exitCode = 0;
  // Without a home folder there is nowhere to keep the history; the updates still run.
  const std::string historyPath = DefaultHistoryPath();
  FileUpdateHistory history(historyPath);
  // Made just before the dialog runs and kept until the dialog, which closes the scanner library,
  // is gone: a signal in between cannot end the process with a scanner or the library held.
  std::optional<SignalWatcher> signalWatcher;
  {
    MainDialogServices services;
    services.runWizard = RunWizardSheet;
    services.history = historyPath.empty() ? nullptr : &history;
    MainDialog dialog(std::move(services));
    ApplyProgramStart(dialog, start_);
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

int Application::RunAutomaticMode(bool window) {
  if (window && !PrepareDisplay(start_.commandLine)) return 1;
  // Qt sees only the program name; -a and -o load no window system (QCoreApplication).
  int qtArgc = 1;
  char* qtArgv[] = {programPath_, nullptr};
  std::unique_ptr<QCoreApplication> application;
  if (window) {
    DropSizeHintWarnings();
    application = std::make_unique<QApplication>(qtArgc, qtArgv);
    QApplication::setWindowIcon(ProgramIcon());
  } else {
    application = std::make_unique<QCoreApplication>(qtArgc, qtArgv);
  }
  QCoreApplication::setOrganizationName(QStringLiteral("Zelmar"));
  QCoreApplication::setApplicationName(QStringLiteral("Pellamar"));
  QCoreApplication::setApplicationVersion(QString::fromUtf8(ProgramVersion()));

  QSettingsProfile profile;
  // Nobody answers an automatic run: questions count as No, unless -d shows a window.
  std::unique_ptr<Prompts> prompts =
      window ? CreatePrompts() : std::make_unique<HeadlessPrompts>("Pellamar");
  const std::string historyPath = DefaultHistoryPath();
  FileUpdateHistory history(historyPath);
  TerminalReport report(std::cout, std::cerr, StandardErrorIsTerminal());
  AutomaticServices services;
  services.profile = &profile;
  services.prompts = prompts.get();
  services.clock = &SystemClock();
  services.scanLibrary = &ScanLibraryBinding::Instance();
  services.probeFactoryTool = [] { return ProbeFactoryTool(); };
  services.history = historyPath.empty() ? nullptr : &history;
  services.programFolder = QCoreApplication::applicationDirPath().toStdString();
  services.report = &report;

  int exitCode = 1;
  bool interrupted = false;
  {
    AutomaticMode mode(std::move(services), start_, window);
    // From the run's start until the library is closed: a signal in between cannot end the
    // process with a scanner or the library held.
    InterruptRelay relay([&mode] { mode.Interrupt(); });
    exitCode = mode.Run();
    mode.Close();
    interrupted = relay.interrupted();
  }
  // A run cut short by a signal ends with 1, whatever the run chose at its end.
  return interrupted ? 1 : exitCode;
}

}  // namespace pellamar
