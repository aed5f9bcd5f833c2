// Shrunk sequences the main dialog's sequence property once failed on, replayed with the same
// checks on their fleets.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "main_dialog_sequence.h"

namespace pellamar::test {
namespace {

FleetScanner Scanner(int connection, int build, bool reinitialises) {
  FleetScanner scanner;
  scanner.name = "scanner-1";
  scanner.connection = connection;
  scanner.build = build;
  scanner.reinitialises = reinitialises;
  return scanner;
}

std::shared_ptr<const SequenceCommand> Job(JobChoice choice) {
  return std::make_shared<const JobAction>(GeneratedJob{std::move(choice), {}});
}

// Runs the sequence; a failed check fails the test with the check's text.
void Replay(const Fleet& fleet, const SequenceCommands& commands) {
  try {
    RunSequence(fleet, commands);
  } catch (const rc::detail::CaseResult& result) {
    ADD_FAILURE() << result.description;
  }
}

// The flash image of the recent parts list, installed; Cancel comes while the scanner reboots
// after its identity was written back. The image is in: the job ends with one end text, not
// with "Download cancelled!" after "Download completed successfully.".
TEST(MainDialogSequenceRegression, CancelInTheRebootAfterTheIdentityRestore) {
  JobChoice image;
  image.kind = JobKind::kRecentPart;
  image.answers = {PromptAnswer::Yes};
  image.cancelAtMs = 21001;
  Replay(Fleet{{Scanner(4, 12600, false)}}, {Job(image)});
}

// Two flash images in one run, each answered Yes: the second job asks again whether to restore
// the identity, as a freshly started program does.
TEST(MainDialogSequenceRegression, EveryFlashImageAsksToRestoreTheIdentity) {
  JobChoice image;
  image.kind = JobKind::kRecentPart;
  image.answers = {PromptAnswer::Yes};
  const auto pick = std::make_shared<const PickAction>(1);
  Replay(Fleet{{Scanner(4, 12600, false)}}, {pick, Job(image), pick, Job(image)});
}

// Two scanners without a network page given the same serial number: the second one's restart
// after its identity was written must not find the first one and call the job completed while
// its own scanner is still away.
TEST(MainDialogSequenceRegression, TheRestartIsNotTakenForAnotherScannerOfTheSameIdentity) {
  FleetScanner first = Scanner(1, 12500, false);
  first.networkPage = false;
  FleetScanner second = first;
  second.name = "scanner-2";
  JobChoice identity;
  identity.kind = JobKind::kService;
  identity.service = pellamar::JobKind::kProductIdentity;
  identity.form = FormAnswer::kEdited;
  identity.answers = {PromptAnswer::Yes, PromptAnswer::Yes};
  Replay(Fleet{{first, second}},
         {std::make_shared<const PickAction>(2), Job(identity), std::make_shared<const PickAction>(1),
          Job(identity)});
}

}  // namespace
}  // namespace pellamar::test
