// What the program does in a terminal without any window: the long options' errors, --help,
// --version and --list.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "terminal/long_options.h"

namespace pellamar {

// Main thread, before anything of Qt exists. The exit code when the command line ends here: 2
// with a message on err for a bad command line, 0 after --help or --version, ListingExitCode
// after --list (the library is closed again). Nothing when the program goes on to its windows.
// --list and --version use the process's scanner library binding (ScanLibraryBinding).
std::optional<int> RunTerminalCompanion(const LongOptions& options, std::ostream& out,
                                        std::ostream& err);

std::string HelpText();

// The package --list judges: the description file --package names, or release.nfo in the folder
// it names; without --package, release.nfo in the current folder, else beside the program (in
// programFolder). Empty when there is none. A --package that names nothing readable sets *error.
std::string ListedPackagePath(const std::optional<std::string>& given,
                              const std::string& programFolder, std::string* error);

// The folder of the running executable, with a trailing '/'; empty when it cannot be told.
std::string ExecutableFolder();

}  // namespace pellamar
