#include "download/interrupted_update.h"

#include <vector>

#include "download/update_records.h"

namespace pellamar {

std::string InterruptedUpdateWarning(UpdateHistory* history, const ScannerEntry& entry) {
  if (history == nullptr) return {};
  std::vector<std::string> lines;
  std::string error;
  if (!history->ReadLines(&lines, &error)) return {};
  const auto last = InterruptedUpdateOf(ReadUpdateRecords(lines), entry);
  if (!last) return {};
  std::string scanner = entry.productName;
  if (!last->serialNumber.empty()) scanner += " (serial number " + last->serialNumber + ")";
  return "the last update of " + scanner + " (" + last->job + ", started " + last->time +
         ") was interrupted; updating it again brings it back.";
}

}  // namespace pellamar
