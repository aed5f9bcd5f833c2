/*
 * Plays one command line of the program against a simulated fleet and records what happened. The
 * constructor prepares the folders, the profile and the arguments; Run feeds the arguments to
 * ReadProgramStart and, unless that already yields an exit code, runs AutomaticMode with test
 * services. The fleet is then pictured after the first opening of the library, at the end of the
 * run and after closing. A guard thread bounds the run in real time, while its duration is also
 * measured on the test clock.
 */
#include "app/automatic_run.h"

#include <QElapsedTimer>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <variant>

#include "app/automatic_mode.h"
#include "app/program_start.h"
#include "app/size_hint_warning_filter.h"
#include "download/file_transfer.h"
#include "engine/worker.h"
#include "scanner/scan_library_binding.h"
#include "terminal/command_line.h"
#include "terminal/terminal_report.h"
#include "ui/main_dialog_fixture.h"
#include "ui/ui_test_app.h"

namespace pellamar::test {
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
  // The case's package folder takes the place of one of the folders made above, so the program
  // finds the package there.
  if (c.package == PackagePlace::CurrentFolder) folders_.current = folders_.package;
  if (c.package == PackagePlace::ProgramFolder) programFolder_ = folders_.package;
  if (c.partsEnabled) profile_.WriteString("RD-VERSION", "Download FW Parts", "Yes");
  // Resolved last, because the paths in the arguments come from the final folders.
  arguments_ = c.Resolve(folders_);
}

AutomaticRun::~AutomaticRun() {
  lib_.reset();
  sim_.reset();
}

PartFileFacts AutomaticRun::Facts(const std::string& path) const {
  std::filesystem::path file(path);
  // Relative to the run's current folder, which need not be the process's at this moment.
  if (file.is_relative()) file = std::filesystem::path(folders_.current) / file;
  std::error_code ec;
  PartFileFacts facts;
  facts.exists = std::filesystem::is_regular_file(file, ec);
  if (!facts.exists) return facts;
  const uintmax_t size = std::filesystem::file_size(file, ec);
  // Rounds up: one byte over two chunks makes 3, an empty file 0.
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
  // The fleet as the run found it: the simulator builds it at the first open of the library.
  lib_->afterOpen = [this, &observed] {
    // Only the first opening counts; by a later one the run may have changed the fleet.
    if (observed.before.is_null()) observed.before = sim_->Describe();
  };
  CurrentFolder current(folders_.current);
  std::ostringstream out;
  std::ostringstream err;
  const uint64_t start = clock_.NowMilliseconds();
  QElapsedTimer timer;
  timer.start();

  // argv points into these copies, so the vector must not change while it is in use.
  std::vector<std::string> argumentCopies = arguments_;
  std::vector<char*> argv;
  static char programName[] = "pellamar";
  argv.push_back(programName);
  for (std::string& argument : argumentCopies) argv.push_back(argument.data());
  // The closing null is not an argument: two arguments make four entries and an argc of 3.
  argv.push_back(nullptr);
  std::variant<int, ProgramStart> programStart =
      ReadProgramStart(static_cast<int>(argv.size()) - 1, argv.data(), out, err);

  if (const int* code = std::get_if<int>(&programStart)) {
    observed.ended = true;
    observed.exitCode = *code;
  } else {
    observed.windowsRan = true;
    const ProgramStart& program = std::get<ProgramStart>(programStart);
    TerminalReport report(out, err, false);
    AutomaticServices services;
    services.profile = &profile_;
    services.prompts = &prompts_;
    services.clock = &clock_;
    services.scanLibrary = lib_.get();
    services.probeFactoryTool = [] { return false; };
    services.programFolder = programFolder_;
    services.report = &report;
    services.history = &history_;
    {
      AutomaticMode mode(std::move(services), program,
                         ParseOptions(program.commandLine).showWhileDownloading);
      // A run that has not ended within the guard is interrupted, as Ctrl-C would.
      std::mutex mutex;
      std::condition_variable finished;
      bool done = false;
      bool guardFired = false;
      std::thread guard([&] {
        std::unique_lock<std::mutex> lock(mutex);
        // wait_for returns the predicate's value, so a run that finishes just at the limit is not
        // interrupted.
        if (!finished.wait_for(lock, std::chrono::milliseconds(realGuardMs), [&] { return done; })) {
          guardFired = true;
          mode.Interrupt();
        }
      });
      observed.exitCode = mode.Run();
      {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex, so that the guard cannot miss it between testing done and going to
        // sleep.
        done = true;
      }
      finished.notify_one();
      // Joined before guardFired is read and before mode is destroyed, as the guard thread uses
      // both.
      guard.join();
      observed.ended = !guardFired;
      // Observed before Close, to show the state the run itself left.
      observed.workerRunningAtEnd = IsWorkerRunning(mode.engine());
      observed.atEnd = sim_->Describe();
      observed.outcome = mode.run().outcome();
      mode.Close();
    }
    observed.afterClose = sim_->Describe();
  }
  // The callback refers to the local observed and must not outlive this call.
  lib_->afterOpen = nullptr;
  observed.records = ReadHistoryRecords(&history_);
  observed.virtualMs = clock_.NowMilliseconds() - start;
  observed.realSeconds = static_cast<double>(timer.elapsed()) / 1000.0;
  observed.out = out.str();
  observed.err = err.str();
  observed.boxes = prompts_.BoxTexts();
  observed.libraryOpened = lib_->Count("scanOpenLib") > 0;
  return observed;
}

}  // namespace pellamar::test
