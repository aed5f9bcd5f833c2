// The word a terminal run says about a scanner whose last update never ended.
#pragma once

#include <string>

#include <vector>

#include "download/update_records.h"
#include "engine/download_engine.h"

namespace pellamar {

// The warning for the scanner when the history's newest record of it is an update that started
// and never ended; empty otherwise, also without a history or when it cannot be read.
std::string InterruptedUpdateWarning(UpdateHistory* history, const ScannerEntry& entry);
// The same from the history's records, newest first (ReadHistoryRecords), read once for many
// scanners.
std::string InterruptedUpdateWarning(const std::vector<UpdateRecord>& newestFirst,
                                     const ScannerEntry& entry);

}  // namespace pellamar
