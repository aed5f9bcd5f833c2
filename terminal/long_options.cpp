/*
 * Splits the command line into long options and everything else, then refuses combinations that do
 * not go together. ReadLongOptions walks argv once, gives arguments with two leading dashes to
 * ReadOne and keeps the others in rest; the first failure ends the walk with options.error set.
 * CheckCombination then runs the one-letter parser over the joined rest, so that long options are
 * judged against the automatic mode and part files found there.
 */
#include "terminal/long_options.h"

#include <string_view>

#include "terminal/command_line.h"

namespace pellamar {

namespace {

std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(text);
  quoted.push_back('"');
  return quoted;
}

// Reads the long option at argv[*i] (advancing *i past a value taken from the next argument);
// false with options.error set when it is unknown or malformed.
bool ReadOne(int argc, char* argv[], int* i, LongOptions& options) {
  const std::string_view argument = argv[*i];
  const size_t equals = argument.find('=');
  const std::string_view name = argument.substr(0, equals);
  // Unset and empty differ: "--package" may take the next argument, while "--package=" holds an
  // empty value, takes nothing more and is refused below.
  std::optional<std::string_view> value;
  if (equals != std::string_view::npos) value = argument.substr(equals + 1);

  bool* flag = nullptr;
  if (name == "--help") flag = &options.help;
  if (name == "--version") flag = &options.version;
  if (name == "--list") flag = &options.list;
  if (name == "--history") flag = &options.history;
  if (name == "--json") flag = &options.json;
  if (flag != nullptr) {
    if (value) {
      options.error = "Option " + Quoted(name) + " takes no value.";
      return false;
    }
    *flag = true;
    return true;
  }

  std::optional<std::string>* target = nullptr;
  const char* placeholder = "";
  if (name == "--package") {
    target = &options.package;
    placeholder = "PATH";
  } else if (name == "--scanner") {
    target = &options.scanner;
    placeholder = "KEY";
  }
  if (target == nullptr) {
    options.error = "Unknown option " + Quoted(name) + ".";
    return false;
  }
  // A value of its own argument never starts with '-', so that "--scanner -a" is no key "-a".
  if (!value && *i + 1 < argc && argv[*i + 1][0] != '-') value = argv[++*i];
  // An empty next argument gets this far, since its first character is the closing NUL and not
  // '-'; it counts as a missing value.
  if (!value || value->empty()) {
    options.error = "Option " + Quoted(name) + " needs a value: " + std::string(name) + " " +
                    placeholder + ".";
    return false;
  }
  // Flags may be repeated without harm, but in "--scanner A --scanner B" the second key would
  // replace the first.
  if (*target) {
    options.error = "Option " + Quoted(name) + " is given twice.";
    return false;
  }
  *target = std::string(*value);
  return true;
}

// What is wrong with the combination, or empty.
std::string CheckCombination(const LongOptions& options) {
  const CommandLineOptions letters = ParseOptions(JoinArguments(options.rest));
  if (options.list && (letters.automaticMode || letters.hasPartArgument)) {
    return "Option \"--list\" cannot be combined with -a, -d, -o or part files.";
  }
  if (options.history && (options.list || options.package || letters.automaticMode ||
                          letters.hasPartArgument)) {
    return "Option \"--history\" takes only \"--json\" and \"--scanner\".";
  }
  if (options.json && !options.list && !options.history) {
    return "Option \"--json\" is used only with \"--list\" or \"--history\".";
  }
  if (options.package && !options.list) return "Option \"--package\" is used only with \"--list\".";
  if (options.scanner && !letters.automaticMode && !options.history) {
    return "Option \"--scanner\" is used only in the automatic mode (-a, -d or -o) or with "
           "\"--history\".";
  }
  return {};
}

}  // namespace

LongOptions ReadLongOptions(int argc, char* argv[]) {
  LongOptions options;
  bool ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // After a lone "--" even "--list" lands in rest; without it a single-dash argument such as
    // "-a" does too.
    if (ended || !argument.starts_with("--")) {
      options.rest.emplace_back(argument);
    } else if (argument == "--") {
      ended = true;
    } else if (!ReadOne(argc, argv, &i, options)) {
      // Leaves before the combination check, whose result would overwrite this message, even with
      // an empty text.
      return options;
    }
  }
  // So "--help --json" shows the help instead of a complaint about --json.
  if (!options.help && !options.version) options.error = CheckCombination(options);
  return options;
}

std::string JoinArguments(const std::vector<std::string>& arguments) {
  std::string text;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) text += ' ';
    text += arguments[i];
  }
  return text;
}

}  // namespace pellamar
