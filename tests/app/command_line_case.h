// Generated automatic-mode command lines on generated fleets: the arguments in any order and
// combination the program knows (one-letter options, part files that exist, mistyped ones, ones
// naming no part file, a flash image, --scanner KEY, other long options, duplicates), where the
// package lies and whether the profile enables part files.
#pragma once

#include <rapidcheck.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/fleet_generator.h"

namespace pellamar::test {

// Where the package (release.nfo with its part files) lies for the run.
enum class PackagePlace { Nowhere, CurrentFolder, ProgramFolder };

// The folders of one run, for turning the arguments into text.
struct RunFolders {
  std::string package;  // release.nfo, main.qel, scan.qel, flash-012500.qel (build 12500)
  std::string parts;    // the same part files without release.nfo
  std::string current;  // the current folder of the run
};

// One command line on one fleet. The arguments hold placeholders: "{package}" and "{parts}" stand
// for those folders; "{serial:N}", "{serial-lower:N}", "{mac:N}", "{mac-colons:N}",
// "{mac-dots-lower:N}", "{ip:N}", "{host:N}" and "{host-upper:N}" for the key of the fleet's
// scanner N (from 0).
struct CommandLineCase {
  Fleet fleet;
  PackagePlace package = PackagePlace::CurrentFolder;
  bool partsEnabled = false;  // the profile's "RD-VERSION"/"Download FW Parts" is "Yes"
  std::vector<std::string> arguments;

  // The arguments as the program gets them (argv[1] on).
  std::vector<std::string> Resolve(const RunFolders& folders) const;
  // The case as the steps that reproduce it, the keys written out.
  std::string Steps() const;
};

// The key text a placeholder stands for; the placeholder itself when it names no scanner.
std::string KeyText(const Fleet& fleet, const std::string& placeholder);

// Shrinks towards fewer scanners and arguments, then plainer scanners (no fault, USB, the network
// page, a set model, restarting), the package in the current folder, part files not enabled.
rc::Gen<CommandLineCase> GenCommandLineCase();
// The cases one step simpler than c, as the generator shrinks it.
rc::Seq<CommandLineCase> SimplerCases(const CommandLineCase& c);

void showValue(const CommandLineCase& c, std::ostream& os);

}  // namespace pellamar::test
