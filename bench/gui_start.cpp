// Speed figure of the program's start: the time from process start to the first paint of an empty
// dialog in a minimal Qt program, divided by the same time for Pellamar's main dialog, both on the
// offscreen platform and started in turn. Prints "gui_start_ratio <value>" on standard output and
// each program's best time on standard error.
//
//   pellamar_gui_start EMPTY_DIALOG PELLAMAR SIMULATOR_LIBRARY [ROUNDS]
//
// Both programs get PELLAMAR_BENCH_FIRST_PAINT=1: they print "first_paint_ns <n>" (the monotonic
// clock) at their first paint and end. Pellamar runs interactively (QT_QPA_PLATFORM=offscreen
// given, no options) on a one-scanner simulated fleet, with a profile and state of its own.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "bench/bench_support.h"

extern char** environ;

namespace {

long long MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Starts the program in `folder`, waits for its end and answers the time from just before the
// start to its reported first paint, in nanoseconds; -1 when it reported none.
long long TimeToFirstPaint(const std::string& program, const std::string& folder) {
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};

  const long long start = MonotonicNanoseconds();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  int status = 0;
  if (spawned == 0) waitpid(pid, &status, 0);

  const std::string key = "first_paint_ns ";
  const size_t at = text.find(key);
  if (spawned != 0 || at == std::string::npos) {
    std::cerr << program << " reported no first paint; it wrote: " << text << "\n";
    return -1;
  }
  return std::atoll(text.c_str() + at + key.size()) - start;
}

std::string Absolute(const char* path) {
  char* resolved = realpath(path, nullptr);
  const std::string text = resolved != nullptr ? resolved : path;
  std::free(resolved);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  using pellamar::bench::TempDir;
  if (argc < 4) {
    std::cerr << "usage: pellamar_gui_start EMPTY_DIALOG PELLAMAR SIMULATOR_LIBRARY [ROUNDS]\n";
    return 2;
  }
  // Absolute: the programs start in the benchmark's folder.
  const std::string emptyDialog = Absolute(argv[1]), pellamar = Absolute(argv[2]);
  const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 15;

  TempDir dir;
  const std::string fleet = dir.File("fleet.json");
  std::ofstream(fleet) << R"({"scanners": [{"name": "bench", "serialNumber": "BENCH0000001"}]})";
  const std::string runtime = dir.File("runtime");
  if (dir.path().empty() || mkdir(runtime.c_str(), 0700) != 0) {
    std::cerr << "cannot make the benchmark folder\n";
    return 1;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("PELLAMAR_BENCH_FIRST_PAINT", "1", 1);
  setenv("QEL_SCAN_LIBRARY", Absolute(argv[3]).c_str(), 1);
  setenv("QEL_SCAN_SIM_CONFIG", fleet.c_str(), 1);
  setenv("QEL_SCAN_SIM_STATE", dir.File("state.json").c_str(), 1);
  setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

  // In turn, so that load from elsewhere on the machine hits both alike; the best of each.
  long long bestEmpty = std::numeric_limits<long long>::max();
  long long bestPellamar = bestEmpty;
  for (int round = 0; round < rounds; ++round) {
    const long long empty = TimeToFirstPaint(emptyDialog, dir.path());
    const long long main = TimeToFirstPaint(pellamar, dir.path());
    if (empty < 0 || main < 0) return 1;
    bestEmpty = std::min(bestEmpty, empty);
    bestPellamar = std::min(bestPellamar, main);
  }
  std::cerr << "first paint: empty dialog " << bestEmpty / 1000000.0 << " ms, Pellamar "
            << bestPellamar / 1000000.0 << " ms (best of " << rounds << ")\n";
  std::printf("gui_start_ratio %.3f\n", static_cast<double>(bestEmpty) / bestPellamar);
  return 0;
}
