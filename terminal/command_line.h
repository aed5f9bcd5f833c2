// The program's command line: options and the firmware part-file argument.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pellamar {

class DownloadEngine;

// At most this many characters of the part-file argument are taken.
inline constexpr size_t kMaxPartArgumentLength = 1023;

struct CommandLineOptions {
  bool automaticMode = false;
  bool showWhileDownloading = false;
  bool overwriteNewer = false;
  // True when text follows the options, even text made only of '"' characters.
  bool hasPartArgument = false;
  // The text after the options, every '"' removed, at most kMaxPartArgumentLength characters.
  std::string partArgument;
};

// argv[1..argc-1] joined with single blanks; empty without arguments.
std::string JoinArguments(int argc, char* argv[]);

// Options "-a", "-d", "-o" (other letters ignored), separated by blanks, then the argument.
CommandLineOptions ParseOptions(std::string_view text);

// Sets the engine's option flags (only ever sets, never clears) and reads the part files when
// text follows the options. Called on the user-interface thread before any worker runs.
void ApplyCommandLine(DownloadEngine& engine, std::string_view text);

// Fills fwPartFiles, fwPartCount, flashImageMode, flashImageBuild and commandLineParts. Reads
// "RD-VERSION"/"Download FW Parts" from the engine's profile again; without "Yes" only a
// flash image argument is taken.
void ReadCommandLineParts(DownloadEngine& engine, std::string_view argument);

}  // namespace pellamar
