// Runs qel-sim (built beside the simulator library) as a second process, for the simulator's
// tests.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/sim_fixture.h"

extern char** environ;

namespace pellamar::simtest {

inline std::string CompanionPath() {
  const std::string library = PELLAMAR_SIM_LIBRARY;
  return library.substr(0, library.rfind('/') + 1) + "qel-sim";
}

// One run of qel-sim with the fixture's config and state. The destructor closes its standard
// input (which ends a hold) and waits for it.
class Companion {
 public:
  Companion(const SimFixture& sim, std::vector<std::string> args) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> env = {"QEL_SCAN_SIM_CONFIG=" + sim.configPath(),
                                    "QEL_SCAN_SIM_STATE=" + sim.statePath()};
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string path = CompanionPath();
    args.insert(args.begin(), path);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
  }
  ~Companion() { Wait(); }

  // The first line of its standard output (empty when it ended without one).
  std::string Line() {
    std::string line;
    char c;
    while (read(stdout_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  // Ends a hold and answers the exit code.
  int Wait() {
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
    if (pid_ > 0) {
      int status = 0;
      waitpid(pid_, &status, 0);
      exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      pid_ = -1;
      close(stdout_);
    }
    return exit_;
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  int exit_ = -1;
};

}  // namespace pellamar::simtest
