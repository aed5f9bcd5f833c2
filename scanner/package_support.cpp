/*
 * Asks a scanner whether the selected firmware package fits it. CheckPackageFit reads the model
 * record, sends the package description in chunks and then reads the status record, in which the
 * scanner gives its judgement. CheckPackageSupport reduces that result to yes or no. The order
 * matters, since the status is an answer to the description sent before it.
 */
#include "scanner/package_support.h"

#include <vector>

#include "platform/text_file_reader.h"
#include "scanner/device_status.h"

namespace pellamar {

namespace {

constexpr int32_t kModelBufferId = 0x90;
constexpr int32_t kModelRecordSize = 34;
constexpr size_t kProductIdRoom = 16;
// A product id of exactly this length marks a model that is not set; an empty id does not count as
// such.
constexpr size_t kUnsetProductIdLength = 2;
constexpr int32_t kDescriptionBufferId = 0x84;
constexpr size_t kChunkSize = 65534;
constexpr uint8_t kNotSupported = 5;

// Length of the product id text at the start of the model record, never past its field.
size_t ProductIdLength(const uint8_t* record) {
  size_t length = 0;
  while (length < kProductIdRoom && record[length] != 0) ++length;
  return length;
}

// Returns kFailed in either case, so quiet changes only what the user sees.
PackageFit Fail(DownloadEngine& engine, int32_t quiet, const char* text) {
  if (!quiet) engine.prompts().MessageBox(text, "", PromptIcon::Error, PromptButtons::Ok);
  return PackageFit::kFailed;
}

}  // namespace

bool CheckPackageSupport(DownloadEngine& engine, int32_t entryIndex, int32_t scannerId,
                         int32_t quiet) {
  const PackageFit fit = CheckPackageFit(engine, entryIndex, scannerId, quiet);
  return fit == PackageFit::kFits || fit == PackageFit::kModelNotSet;
}

PackageFit CheckPackageFit(DownloadEngine& engine, int32_t entryIndex, int32_t scannerId,
                           int32_t quiet) {
  ScanLibrary& lib = engine.scanLib();
  uint8_t model[kModelRecordSize] = {};
  if (lib.scanReadBuffer(scannerId, model, 1, kModelBufferId, 0, kModelRecordSize) != 0) {
    return PackageFit::kFailed;
  }
  if (ProductIdLength(model) == kUnsetProductIdLength) return PackageFit::kModelNotSet;

  const uint8_t command[2] = {0, 0};
  if (lib.scanWriteBuffer(scannerId, command, 1, kStatusBufferId, 0, sizeof command) != 0) {
    return PackageFit::kFailed;
  }

  {
    TextFileReader description;
    if (!description.Open(engine.packageFolder + "release.nfo")) {
      return Fail(engine, quiet, "Can't find package information file!");
    }
    std::vector<uint8_t> chunk(kChunkSize);
    // A read of 0 bytes ends the loop. Each chunk is written at offset 0, not at its place in the
    // file, so chunks must go out in file order. With full reads, 70000 bytes go as 65534 and
    // 4466.
    while (size_t n = description.Read(chunk.data(), chunk.size())) {
      if (lib.scanWriteBuffer(scannerId, chunk.data(), 1, kDescriptionBufferId, 0,
                              static_cast<int32_t>(n)) != 0) {
        return Fail(engine, quiet, "Can't write information file!");
      }
    }
  }

  uint8_t status[kStatusRecordSize] = {};
  // Read directly and not through ReadDeviceStatus, so messageText stays untouched and code 5 can
  // be told apart from a failed read.
  if (lib.scanReadBuffer(scannerId, status, 1, kStatusBufferId, 0, kStatusRecordSize) != 0) {
    return Fail(engine, quiet, "Can't read device status!");
  }
  DeviceStatus record(status);
  if (record.errorCode() == kNotSupported) return PackageFit::kNotSupported;
  // An index outside the list, such as -1, skips the store but does not change the answer.
  if (entryIndex >= 0 && entryIndex < kMaxScanners) {
    engine.scanners[static_cast<size_t>(entryIndex)].firmwareStatus = record.firmwareStatus();
  }
  return PackageFit::kFits;
}

}  // namespace pellamar
