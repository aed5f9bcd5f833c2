/*
 * Turns the newest history record of a scanner into a sentence saying that its update was
 * interrupted, or into an empty string when that record has an end or there is none.
 */
#include "download/interrupted_update.h"

#include <vector>

#include "download/update_records.h"

namespace pellamar {

std::string InterruptedUpdateWarning(UpdateHistory* history, const ScannerEntry& entry) {
  return InterruptedUpdateWarning(ReadHistoryRecords(history), entry);
}

std::string InterruptedUpdateWarning(const std::vector<UpdateRecord>& newestFirst,
                                     const ScannerEntry& entry) {
  const auto last = InterruptedUpdateOf(newestFirst, entry);
  if (!last) return {};
  std::string scanner = entry.productName;
  // The serial number comes from the record, which may lack one.
  if (!last->serialNumber.empty()) scanner += " (serial number " + last->serialNumber + ")";
  return "the last update of " + scanner + " (" + last->job + ", started " + last->time +
         ") was interrupted; updating it again brings it back.";
}

}  // namespace pellamar
