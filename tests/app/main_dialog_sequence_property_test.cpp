// Sequences of technicians' actions in the main dialog on generated fault-free fleets, in virtual
// time, checked after every job:
// - history independence: when the simulator holds nothing a fresh program would not find (no
//   scanner rebooting, open, reserved or in download mode), the job does exactly what the same
//   job with the same choices does in a freshly started program on a copy of the simulator's
//   state: the same library calls in the same order (ids aside), boxes, message texts, scanner
//   list, dialog state and scanners afterwards;
// - no false success: a job that ends with a success text left its scanner with what it sent;
//   one that sent files and shows no success was cancelled (cancel text, cancelled outcome) or
//   reported its failure in an error box;
// - one end: exactly one UM_DOWNLOAD_DONE per started job and at most one download end text;
// - clean ends: scanners closed, every unit reservation and library lock the job took given back,
//   the job fields cleared and the buttons, inputs, scanner commands and scanner selector as the
//   engine's fields say; also after "Run Download Wizard" when the program lies beside a package.
// The fleets carry no fault knobs, so the simulator's fault counters cannot tell two runs apart.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "main_dialog_sequence.h"
#include "support/property_runs.h"

namespace pellamar::test {
namespace {

TEST(MainDialogSequenceProperty, EveryJobIsCleanHonestAndIndependentOfItsHistory) {
  SequenceTotals totals;
  const auto started = std::chrono::steady_clock::now();
  CheckProperty(30, 20261217, [&totals] { CheckSequence(*GenFleet(0), totals); }, 40);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "sequences " << totals.sequences << ", actions " << totals.actions << ", jobs started "
            << totals.jobs << ", job actions compared with a fresh program " << totals.referenced << ", Cancel clicked " << totals.cancels
            << ", success texts " << totals.successes << ", Run Download Wizard "
            << totals.wizardRuns << ", "
            << seconds << " s" << std::endl;
}

}  // namespace
}  // namespace pellamar::test
