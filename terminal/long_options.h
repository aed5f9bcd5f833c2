// The long options (two dashes) of the terminal companion, on top of the one-letter options.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pellamar {

struct LongOptions {
  bool help = false;
  bool version = false;
  bool list = false;
  bool history = false;
  bool json = false;
  std::optional<std::string> package;  // --package PATH
  std::optional<std::string> scanner;  // --scanner KEY
  // The arguments that are no long options, in their order: the one-letter options and the part
  // files, read as the command line always was.
  std::vector<std::string> rest;
  // Empty for a good command line; otherwise what is wrong, for standard error (exit code 2).
  std::string error;
};

// Takes the long options out of argv[1..argc-1]: every argument that starts with "--" is one,
// as "--name", "--name VALUE" or "--name=VALUE"; a lone "--" ends them, and the arguments after
// it stay in `rest` as they are. Then checks the combinations with the one-letter options of
// `rest`: --list (with --json and --package) and --history (with --json and --scanner) stand
// alone, --scanner needs the automatic mode otherwise.
// --help and --version win over everything but an unknown or malformed option.
LongOptions ReadLongOptions(int argc, char* argv[]);

// arguments joined with single blanks, as the one-letter parsing reads them.
std::string JoinArguments(const std::vector<std::string>& arguments);

}  // namespace pellamar
