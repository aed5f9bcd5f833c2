// Counts the calls of the scanner access entry points in this process, and ends the process
// with SIGKILL at the call QEL_SCAN_SIM_KILL_AT_CALL names: a host that vanishes mid-job.
#pragma once

#include <cstdint>

namespace qelsim {

// Called first by every entry point. At the n-th call of the process (n from
// QEL_SCAN_SIM_KILL_AT_CALL, read at the first call) the process kills itself before the call
// does anything; what the calls before it changed is already in the state file. A forked child
// counts afresh.
void CountLibraryCall();
// The calls counted so far in this process.
uint64_t LibraryCalls();

}  // namespace qelsim
