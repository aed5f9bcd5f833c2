// Pellamar's entry point.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/application.h"
#include "terminal/long_options.h"
#include "terminal/terminal_companion.h"

int main(int argc, char** argv) {
  pellamar::LongOptions options = pellamar::ReadLongOptions(argc, argv);
  // Bad long options, --help, --version and --list end here, without a display.
  if (std::optional<int> code = pellamar::RunTerminalCompanion(options, std::cout, std::cerr)) {
    return *code;
  }
  // The windows read the one-letter options and part files as they always did.
  std::vector<char*> rest{argv[0]};
  for (std::string& argument : options.rest) rest.push_back(argument.data());
  rest.push_back(nullptr);
  return pellamar::Application(static_cast<int>(rest.size()) - 1, rest.data(),
                                   options.scanner.value_or(std::string()))
      .InitInstance();
}
