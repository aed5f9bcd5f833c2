#include "app/automatic_run.h"

#include <QDialog>
#include <QElapsedTimer>
#include <chrono>
#include <filesystem>
#include <variant>

#include "app/application.h"
#include "app/program_start.h"
#include "app/size_hint_warning_filter.h"
#include "download/file_transfer.h"
#include "engine/worker.h"
#include "scanner/scan_library_binding.h"
#include "terminal/terminal_report.h"
#include "ui/main_dialog.h"
#include "ui/main_dialog_fixture.h"
#include "ui/ui_test_app.h"

namespace pellamar::test {
namespace {

// How long an interrupted run may take to end, in real time.
constexpr int kAfterInterruptMs = 20000;

}  // namespace

AutomaticRun::AutomaticRun(const CommandLineCase& c) : case_(c) {
  sim_ = std::make_unique<SimFixture>(c.fleet.Config(), &clock_);
  lib_ = std::make_unique<FaultyScanLibrary>(ScanLibraryBinding::Instance());
  folders_.package = sim_->WritePackage("package");
  folders_.package.pop_back();  // the placeholders bring their own '/'
  folders_.parts = sim_->WritePackage("parts", {{"description", false}});
  folders_.parts.pop_back();
  programFolder_ = sim_->folder() + "/program";
  folders_.current = sim_->folder() + "/run";
  std::filesystem::create_directories(programFolder_);
  std::filesystem::create_directories(folders_.current);
  if (c.package == PackagePlace::CurrentFolder) folders_.current = folders_.package;
  if (c.package == PackagePlace::ProgramFolder) programFolder_ = folders_.package;
  if (c.partsEnabled) profile_.WriteString("RD-VERSION", "Download FW Parts", "Yes");
  arguments_ = c.Resolve(folders_);
}

AutomaticRun::~AutomaticRun() {
  lib_.reset();
  sim_.reset();
}

PartFileFacts AutomaticRun::Facts(const std::string& path) const {
  std::filesystem::path file(path);
  if (file.is_relative()) file = std::filesystem::path(folders_.current) / file;
  std::error_code ec;
  PartFileFacts facts;
  facts.exists = std::filesystem::is_regular_file(file, ec);
  if (!facts.exists) return facts;
  const uintmax_t size = std::filesystem::file_size(file, ec);
  facts.chunks = static_cast<int>((size + kChunkSize - 1) / kChunkSize);
  // The sample's flash image carries its hardware type within its first full block.
  facts.flashImage = file.filename() == "flash-012500.qel";
  return facts;
}

ObservedRun AutomaticRun::Run(int realGuardMs) {
  // As the program does on the offscreen platform.
  static const bool quiet = (DropSizeHintWarnings(), true);
  (void)quiet;
  ObservedRun observed;
  // The simulator's command log outlives its fleets; each picture then stays small.
  sim_->ClearLog();
  CurrentFolder current(folders_.current);
  std::ostringstream out;
  std::ostringstream err;
  const uint64_t start = clock_.NowMilliseconds();
  QElapsedTimer timer;
  timer.start();

  std::vector<std::string> argumentCopies = arguments_;
  std::vector<char*> argv;
  static char programName[] = "pellamar";
  argv.push_back(programName);
  for (std::string& argument : argumentCopies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::variant<int, ProgramStart> programStart =
      ReadProgramStart(static_cast<int>(argv.size()) - 1, argv.data(), out, err);

  if (const int* code = std::get_if<int>(&programStart)) {
    observed.ended = true;
    observed.exitCode = *code;
  } else {
    observed.windowsRan = true;
    TerminalReport report(out, err, false);
    MainDialogServices services{&profile_, &prompts_, &clock_, lib_.get(), [] { return false; }};
    services.programFolder = programFolder_;
    services.terminalReport = &report;
    {
      MainDialog dialog(std::move(services));
      ApplyProgramStart(dialog, std::get<ProgramStart>(programStart));
      int code = -1;
      QObject::connect(&dialog, &QDialog::finished, &dialog,
                       [&code](int result) { code = result; });
      // What the modal run of the program begins with.
      dialog.show();
      observed.ended = ProcessEventsUntil([&code] { return code != -1; }, realGuardMs);
      if (!observed.ended) {
        dialog.Interrupt();
        ProcessEventsUntil([&code] { return code != -1; }, kAfterInterruptMs);
      }
      observed.exitCode = code;
      observed.workerRunningAtEnd = IsWorkerRunning(dialog.engine());
      observed.atEnd = sim_->Describe();
      Application::SaveSettings(dialog);
    }
    observed.afterClose = sim_->Describe();
  }
  observed.virtualMs = clock_.NowMilliseconds() - start;
  observed.realSeconds = static_cast<double>(timer.elapsed()) / 1000.0;
  observed.out = out.str();
  observed.err = err.str();
  observed.boxes = prompts_.BoxTexts();
  observed.libraryOpened = lib_->Count("scanOpenLib") > 0;
  return observed;
}

}  // namespace pellamar::test
