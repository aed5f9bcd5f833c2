// The outcome an automatic run must have, worked out from the fleet and the arguments by the
// program's documented rules rather than by its code: the long options, the one-letter options
// and the part files, which scanner the run takes, the job, and the exit code.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line_case.h"

namespace pellamar::test {

// What lies at a path the command line names.
struct PartFileFacts {
  bool exists = false;
  int chunks = 0;           // chunks of the transfer (a part file's size over 65534 bytes)
  bool flashImage = false;  // a flash image whose hardware type the program can read
};
using PartFileLookup = std::function<PartFileFacts(const std::string& path)>;

enum class ExpectedJob { None, Package, Parts, FlashImage };

struct ExpectedRun {
  int exitCode = 1;
  // A call the fault knob fails somewhere in the job: the code depends on which call it hits, so
  // both 0 and 1 are right (the run must still not claim an update it did not make).
  bool eitherCode = false;
  // False: the run ends in the terminal (a bad long option, --help, --version) before any
  // window; no scanner library is touched.
  bool windowsRun = true;
  bool libraryOpened = false;          // a search runs
  std::optional<size_t> target;        // the scanner the job runs on
  ExpectedJob job = ExpectedJob::None;
  bool download = false;               // a job that succeeds changes the target's firmware
  std::vector<std::string> partNames;  // the part files the job installs (names)
  std::string line;                    // a text the run shows, when the rules fix one
  std::string why;                     // the rule that decides, for a failure report
};

// args: argv[1] on, as resolved for the run; files tells what lies at a path.
ExpectedRun ExpectAutomaticRun(const CommandLineCase& c, const std::vector<std::string>& args,
                               const PartFileLookup& files);

// True when the arguments start an automatic run (or end in the terminal): the property's
// precondition, since any other run waits for a user.
bool StartsAutomaticRun(const std::vector<std::string>& args);

const char* JobName(ExpectedJob job);

}  // namespace pellamar::test
