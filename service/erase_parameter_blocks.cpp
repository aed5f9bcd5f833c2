/*
 * Asks the user, then opens the scanner a second time and sends it two one-byte erase writes,
 * stopping at the first refusal. The outer function owns the prompt and the progress reset, the
 * inner one the extra open and the writes, so both bars return to 0 however the erase ends.
 */
#include "service/erase_parameter_blocks.h"

#include "engine/messages.h"
#include "engine/notify.h"
#include "scanner/scoped_owners.h"

namespace pellamar {

namespace {

constexpr int32_t kEraseBufferId = 0x3F;
constexpr uint8_t kEraseParameterBlocks = 1;
constexpr uint8_t kEraseProfiles = 2;

// Both bars (lparam 1).
void Progress(DownloadEngine& engine, WParam percent) {
  PostToWindow(engine, UM_PROGRESS, percent, 1);
}

int Erase(DownloadEngine& engine, int32_t scannerId, JobChanges* changes) {
  ScanLibrary& lib = engine.scanLib();
  // An open of its own for the erase; the job's open stays as it is.
  if (lib.scanOpenScanner(scannerId) != 0) {
    engine.messageText = "Can't open selected scanner!";
    return -1;
  }
  ScopedScanner open(lib, scannerId);

  Progress(engine, 25);
  ShowMessage(engine, "Erasing parameter blocks...", 1);
  if (lib.scanWriteBuffer(scannerId, &kEraseParameterBlocks, 1, kEraseBufferId, 0, 1) != 0) {
    engine.messageText = "Unable to erase parameter blocks!";
    return -1;
  }
  // Set between the two writes, so the caller still learns that the scanner was changed when the
  // profile erase then fails with -1.
  if (changes != nullptr) changes->erased = true;

  Progress(engine, 50);
  ShowMessage(engine, "Erasing profiles...", 0);
  if (lib.scanWriteBuffer(scannerId, &kEraseProfiles, 1, kEraseBufferId, 0, 1) != 0) {
    engine.messageText = "Unable to erase profiles!";
    return -1;
  }
  Progress(engine, 100);
  open.Close();
  return 1;
}

}  // namespace

int EraseParameterBlocks(DownloadEngine& engine, int32_t scannerId, JobChanges* changes) {
  Progress(engine, 0);
  // Any answer other than Yes counts as declining.
  if (engine.prompts().MessageBox("Do you want to erase the parameter blocks and profiles ?", "",
                                  PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes) {
    Progress(engine, 0);
    return -2;
  }
  const int result = Erase(engine, scannerId, changes);
  Progress(engine, 0);
  return result;
}

}  // namespace pellamar
