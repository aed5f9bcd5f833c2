// The host process dies mid-job (the kill knob ends it with SIGKILL at a chosen library call):
// what its calls changed before is in the state file, and its reservations are free again.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

#include "sim/sim_codes.h"
#include "sim_driver.h"

namespace pellamar::simtest {
namespace {

// A forked child that runs a job on the simulator with QEL_SCAN_SIM_KILL_AT_CALL=killAt (unset
// for 0), writes one byte to a pipe and then waits to be killed.
struct Child {
  pid_t pid = -1;
  int ready = -1;  // read end: one byte once the job has run
};

Child StartChild(uint64_t killAt, const std::function<void(Driver&)>& job) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (killAt != 0) setenv("QEL_SCAN_SIM_KILL_AT_CALL", std::to_string(killAt).c_str(), 1);
    Driver d;
    job(d);
    const char byte = 1;
    if (write(fds[1], &byte, 1) != 1) _exit(2);
    pause();  // held until killed
    _exit(0);
  }
  close(fds[1]);
  return {pid, fds[0]};
}

// True once the child ran its job (false: it died first).
bool JobRan(const Child& child) {
  char byte = 0;
  const bool ran = read(child.ready, &byte, 1) == 1;
  close(child.ready);
  return ran;
}

int KillAndWait(const Child& child) {
  kill(child.pid, SIGKILL);
  int status = 0;
  waitpid(child.pid, &status, 0);
  return status;
}

// The child's calls: 1 scanOpenLib, 2 and 3 scanGetNextScanner, 4 scanOpenScanner,
// 5 scanReserveLib, 6 scanReserveUnit, 7 start of the session (0x80), 8 download mode for part
// files (0x86), 9 a status read.
void ReserveAndEnterDownloadMode(Driver& d) {
  const int32_t id = d.OpenFirst();
  if (!d.api.reserveLib() || d.api.reserveUnit(id) != 0) _exit(3);
  d.Command(id, 0x80);
  d.Command(id, 0x86);
  Status st;
  d.ReadStatus(id, st);
}

TEST(SimHostDeath, KillKnobEndsTheProcessAtItsCallWithEarlierCallsSaved) {
  struct Row {
    uint64_t killAt;
    bool killedByKnob;
    uint8_t downloadState;  // as the next process finds it
  };
  const Row rows[] = {
      {8, true, 0},   // the 8th call (into download mode) is not carried out
      {9, true, 1},   // the 8th was, and is saved
      {100, false, 1},  // never reached: the test kills the child itself
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("kill at call " + std::to_string(row.killAt));
    SimFixture sim(SimFixture::Config({SimFixture::NetworkScanner("n", "10.0.0.9", "n9")}));
    const Child child = StartChild(row.killAt, ReserveAndEnterDownloadMode);
    ASSERT_GT(child.pid, 0);
    EXPECT_EQ(JobRan(child), !row.killedByKnob);
    const int status = KillAndWait(child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    // This process comes after it: the driver and the scanner are free, the scanner as left.
    Driver d;
    Reload(sim);
    const int32_t id = d.OpenFirst();
    EXPECT_TRUE(d.api.reserveLib());
    EXPECT_EQ(d.api.reserveUnit(id), 0);
    EXPECT_EQ(d.StatusOf(id)[12], row.downloadState);
    d.api.closeLib();
  }
}

TEST(SimHostDeath, ReservationsOfAKilledProcessAreFree) {
  struct Row {
    const char* what;
    std::function<void(Driver&)> job;
    std::function<bool(Driver&)> held;  // from this process: is the child's reservation in the way?
  };
  const Row rows[] = {
      {"the scanner",
       [](Driver& d) {
         if (d.api.reserveUnit(d.OpenFirst()) != 0) _exit(3);
       },
       [](Driver& d) { return d.api.reserveUnit(d.OpenFirst()) == qelsim::kReserved; }},
      {"the driver",
       [](Driver& d) {
         if (d.api.openLib() != 0 || !d.api.reserveLib()) _exit(3);
       },
       [](Driver& d) { return d.api.openLib() == qelsim::kReserved; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SimFixture sim(SimFixture::Config({SimFixture::NetworkScanner("n", "10.0.0.9", "n9")}));
    const Child child = StartChild(0, row.job);
    ASSERT_TRUE(JobRan(child));
    Driver d;
    EXPECT_TRUE(row.held(d));
    d.api.closeLib();
    const int status = KillAndWait(child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_FALSE(row.held(d));
    d.api.closeLib();
  }
}

}  // namespace
}  // namespace pellamar::simtest
