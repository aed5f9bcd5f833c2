// qel-sim: the simulator's command-line companion. Shows the fleet, resets it, writes sample
// packages, holds reservations like a second application and plugs scanners in and out.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "sim/sample_package.h"
#include "sim/sim_codes.h"
#include "sim/simulator.h"

namespace {

using nlohmann::json;
using qelsim::Simulator;

// Returns the exit status for a wrong command line, so main can return the call itself.
int Usage() {
  std::fprintf(stderr,
               "usage: qel-sim show [--json]\n"
               "       qel-sim reset\n"
               "       qel-sim package DIR [LAYOUT.json]\n"
               "       qel-sim hold library|SCANNER\n"
               "       qel-sim plug|unplug SCANNER\n");
  return 1;
}

// The numbers are those of the "connection" field in the simulator's description; one not listed
// still prints as a word.
const char* Kind(int connection) {
  switch (connection) {
    case 1: return "USB";
    case 2: return "SCSI";
    case 3: return "1394";
    case 4: return "IP";
    case 5: return "USB (second kind)";
    default: return "unknown";
  }
}

// Loads the simulator state and prints the JSON of Describe, either whole or as a listing. The
// listing reads its fields without checking that they exist, so a field renamed or retyped in
// Describe must be changed here too.
int Show(bool raw) {
  if (Simulator::Instance().Load() != qelsim::kOk) return 1;
  const json j = json::parse(Simulator::Instance().Describe());
  if (raw) {
    std::printf("%s\n", j.dump(2).c_str());
    return 0;
  }
  std::printf("config: %s\nstate:  %s\n", j["config"].get<std::string>().c_str(),
              j["state"].get<std::string>().c_str());
  for (const json& s : j["scanners"]) {
    std::printf("\n%s (%s)\n", s["name"].get<std::string>().c_str(), Kind(s["connection"].get<int>()));
    // Build 12500 with suffix "b" on a test build prints as "12500-b (test)".
    std::string build = std::to_string(s["build"].get<uint32_t>());
    if (!s["suffix"].get<std::string>().empty()) {
      build += '-';
      build += s["suffix"].get<std::string>();
    }
    if (s["test"].get<bool>()) build += " (test)";
    std::printf("  build        %s  [%s], previous [%s], firmware %s\n", build.c_str(),
                s["buildId"].get<std::string>().c_str(), s["previousBuildId"].get<std::string>().c_str(),
                s["condition"].get<std::string>().c_str());
    // Variants count from 1: 0x40 + 1 is 'A', 0x40 + 2 is 'B'. A variant of 0 or less has no
    // letter and shows as '?'.
    std::printf("  model        %s  hardware SU%s%c\n", s["productId"].get<std::string>().c_str(),
                s["boardLetter"].get<std::string>().c_str(),
                s["variant"].get<int>() > 0 ? static_cast<char>(0x40 + s["variant"].get<int>()) : '?');
    std::printf("  MAC address  %s\n  serial       %s\n  vendor       %s\n",
                s["mac"].get<std::string>().c_str(), s["serialNumber"].get<std::string>().c_str(),
                s["vendor"].get<std::string>().c_str());
    std::printf("  erased       parameter blocks %s, profiles %s\n",
                s["parameterBlocksErased"].get<bool>() ? "yes" : "no",
                s["profilesErased"].get<bool>() ? "yes" : "no");
    for (const json& p : s["parts"]) {
      std::printf("  part         %-20s %u  %s\n", p["name"].get<std::string>().c_str(),
                  p["build"].get<uint32_t>(), p["text"].get<std::string>().c_str());
    }
    // The cast below fits the size to %llu, as the type behind uint64_t differs between platforms.
    for (const json& f : s["dataFiles"]) {
      std::printf("  data file    %-20s %llu bytes\n", f["name"].get<std::string>().c_str(),
                  static_cast<unsigned long long>(f["size"].get<uint64_t>()));
    }
  }
  return 0;
}

int Reset() {
  if (Simulator::Instance().Reset() != qelsim::kOk) return 1;
  std::printf("state cleared; the fleet starts from its config\n");
  return 0;
}

// Without a layout path the layout stays empty, which makes WriteSamplePackage use its defaults. A
// file that cannot be read ends the command before anything is written.
int Package(const char* folder, const char* layoutPath) {
  std::string layout;
  if (layoutPath != nullptr) {
    std::ifstream in(layoutPath, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "qel-sim: cannot read %s\n", layoutPath);
      return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    layout = text.str();
  }
  const int32_t rc = qelsim::WriteSamplePackage(folder, layout);
  // Only the bad layout needs a message here; WriteSamplePackage itself reports a file it could
  // not write.
  if (rc == qelsim::kBadArgument) std::fprintf(stderr, "qel-sim: the package layout is not valid\n");
  if (rc != qelsim::kOk) return 1;
  std::printf("package written to %s\n", folder);
  return 0;
}

// Puts a scanner's cable back in, or pulls it out.
int Plug(const std::string& name, bool plugged) {
  const int32_t rc = Simulator::Instance().Plug(name, plugged);
  // Other failures give no message, only the exit status 1.
  if (rc == qelsim::kNoDevice) std::fprintf(stderr, "qel-sim: no scanner named %s\n", name.c_str());
  if (rc != qelsim::kOk) return 1;
  std::printf("%s %s\n", name.c_str(), plugged ? "plugged in" : "unplugged");
  return 0;
}

// Holds the reservation until standard input closes (or the process is ended).
int Hold(const std::string& what) {
  Simulator& sim = Simulator::Instance();
  // The library has to be open before anything can be reserved, and from here on each way out
  // passes through CloseLib.
  const int32_t open = sim.OpenLib();
  if (open != qelsim::kOk) {
    std::fprintf(stderr, "qel-sim: scanOpenLib answered %d\n", open);
    return 1;
  }
  bool held = false;
  // The word is taken before the names are searched, so a scanner called "library" could not be
  // held by name.
  if (what == "library") {
    held = sim.ReserveLib();
  } else {
    // Reservation works by id, so the name is first looked up in the description. A name that is
    // not found leaves held false and ends in the same message as a refused reservation.
    const json fleet = json::parse(sim.Describe());
    for (const json& s : fleet["scanners"]) {
      if (s["name"] != what) continue;
      const int32_t id = s["id"].get<int32_t>();
      // The unit is reserved only if opening it succeeded.
      held = sim.OpenScanner(id) == qelsim::kOk && sim.ReserveUnit(id) == qelsim::kOk;
    }
  }
  if (!held) {
    std::fprintf(stderr, "qel-sim: cannot reserve %s\n", what.c_str());
    sim.CloseLib();
    return 1;
  }
  std::printf("held\n");
  // Standard output to a pipe is buffered; without the flush a program waiting for this line would
  // not see it while the reservation lasts.
  std::fflush(stdout);
  char buffer[256];
  // What arrives is thrown away. End of input gives 0 and an error gives -1, and both end the
  // hold.
  while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  sim.CloseLib();
  return 0;
}

}  // namespace

// Picks the command by its name together with its argument count, so a known command with the
// wrong number of arguments falls through to the usage text.
int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "show" && argc <= 3) return Show(argc == 3 && std::strcmp(argv[2], "--json") == 0);
  if (command == "reset" && argc == 2) return Reset();
  if (command == "package" && (argc == 3 || argc == 4)) return Package(argv[2], argc == 4 ? argv[3] : nullptr);
  if (command == "hold" && argc == 3) return Hold(argv[2]);
  // One branch serves both words; the second comparison turns the word into the wanted state.
  if ((command == "plug" || command == "unplug") && argc == 3) return Plug(argv[2], command == "plug");
  return Usage();
}
