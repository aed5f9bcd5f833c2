#include "app/program_start.h"

#include "terminal/command_line.h"
#include "terminal/long_options.h"
#include "terminal/terminal_companion.h"
#include "ui/main_dialog.h"

namespace pellamar {

std::variant<int, ProgramStart> ReadProgramStart(int argc, char** argv, std::ostream& out,
                                                 std::ostream& err) {
  const LongOptions options = ReadLongOptions(argc, argv);
  // Bad long options, --help, --version and --list end here, without a display.
  if (std::optional<int> code = RunTerminalCompanion(options, out, err)) return *code;
  // The windows read the one-letter options and part files as they always did.
  return ProgramStart{JoinArguments(options.rest), options.scanner.value_or(std::string())};
}

void ApplyProgramStart(MainDialog& dialog, const ProgramStart& start) {
  ApplyProgramStart(dialog.engine(), start);
}

void ApplyProgramStart(DownloadEngine& engine, const ProgramStart& start) {
  ApplyCommandLine(engine, start.commandLine);
  engine.scannerKey = start.scannerKey;
}

}  // namespace pellamar
