/*
 * Counts calls per process by remembering which process owns the counter: a new owner, at the
 * first call or after a fork, resets the count and reads the kill position again.
 */
#include "sim/call_count.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace qelsim {

namespace {

// Plain atomics, usable at any time of the process (also in a forked child).
std::atomic<pid_t> owner{0};
std::atomic<uint64_t> calls{0};
std::atomic<uint64_t> killAt{0};

// Gives 0 for a missing or unusable value; counting starts at 1, so 0 never kills.
uint64_t KillAtFromEnvironment() {
  const char* text = std::getenv("QEL_SCAN_SIM_KILL_AT_CALL");
  if (text == nullptr || text[0] == '\0') return 0;
  char* end = nullptr;
  errno = 0;
  const unsigned long long n = std::strtoull(text, &end, 10);
  // strtoull accepts a minus sign and wraps the value, hence the separate test.
  if (errno != 0 || *end != '\0' || text[0] == '-' || n == 0) {
    std::fprintf(stderr, "qel-sim: QEL_SCAN_SIM_KILL_AT_CALL=%s is not a call number (1 or more); ignored\n", text);
    return 0;
  }
  return n;
}

}  // namespace

void CountLibraryCall() {
  const pid_t self = ::getpid();
  if (owner.exchange(self) != self) {
    calls = 0;
    killAt = KillAtFromEnvironment();
  }
  const uint64_t n = ++calls;
  if (n == killAt.load()) ::kill(self, SIGKILL);
}

uint64_t LibraryCalls() { return owner.load() == ::getpid() ? calls.load() : 0; }

}  // namespace qelsim
