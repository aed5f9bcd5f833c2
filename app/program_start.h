// How the program's arguments reach the main dialog: main() takes the long options out and lets
// the terminal companion end the run; the rest goes into the dialog's engine before its first
// show. The program and the tests of its automatic runs go through these same two steps.
#pragma once

#include <iosfwd>
#include <string>
#include <variant>

namespace pellamar {

class DownloadEngine;
class MainDialog;

// What the windows get from the command line.
struct ProgramStart {
  // The one-letter options and part files, joined with single blanks as they are read.
  std::string commandLine;
  // The automatic mode's --scanner KEY, or empty.
  std::string scannerKey;
};

// Reads argv[1..argc-1]: the exit code when the run ends in the terminal (a bad long option, or
// --help, --version, --list, written to out and err), else what the windows get.
std::variant<int, ProgramStart> ReadProgramStart(int argc, char** argv, std::ostream& out,
                                                 std::ostream& err);

// Sets the dialog's engine from the start: options, part files and the scanner key. Before the
// dialog's first show, which begins the run.
void ApplyProgramStart(MainDialog& dialog, const ProgramStart& start);
// The same for an engine of the automatic mode.
void ApplyProgramStart(DownloadEngine& engine, const ProgramStart& start);

}  // namespace pellamar
