// Erasing a scanner's parameter blocks and profiles.
#pragma once

#include <cstdint>

#include "engine/download_engine.h"
#include "engine/job_outcome.h"

namespace pellamar {

// Download thread, with the selected scanner open under scannerId. Asks first; opens the scanner
// once more for the erase and closes that open on every way out. Erases the parameter blocks
// (selector 1), then the profiles (selector 2), with progress 0, 25, 50, 100 and 0 on both bars.
// 1 = erased (the scanner must reboot); -2 = the user declined (nothing sent); -1 = failed with
// messageText set (a refused parameter block erase leaves the profiles untouched).
// changes->erased is set once the scanner accepted an erase (changes may be null).
int EraseParameterBlocks(DownloadEngine& engine, int32_t scannerId, JobChanges* changes = nullptr);

}  // namespace pellamar
