// Pellamar's entry point.
#include <iostream>
#include <utility>
#include <variant>

#include "app/application.h"
#include "app/program_start.h"

// An int from ReadProgramStart ends the process with that code before an Application exists;
// otherwise the start is moved into one.
int main(int argc, char** argv) {
  std::variant<int, pellamar::ProgramStart> start =
      pellamar::ReadProgramStart(argc, argv, std::cout, std::cerr);
  if (const int* code = std::get_if<int>(&start)) return *code;
  return pellamar::Application(argv[0], std::get<pellamar::ProgramStart>(std::move(start)))
      .InitInstance();
}
