#include "download/file_transfer.h"

#include <algorithm>

#include "download/install_parts.h"
#include "engine/messages.h"
#include "engine/notify.h"
#include "engine/overall_progress.h"
#include "engine/transfer_meter.h"
#include "engine/worker.h"
#include "platform/path_utils.h"
#include "platform/raw_file.h"
#include "platform/text_codec.h"
#include "scanner/device_status.h"

namespace pellamar {

namespace {

constexpr int32_t kFileDataBuffer = 0x85;
constexpr int32_t kFileNameBuffer = 0x81;
constexpr int32_t kFileNameLength = 128;
constexpr int32_t kCommandDownloadEnd = 0x80;
constexpr int32_t kCommandPartsMode = 0x86;
constexpr int32_t kCommandPartsStart = 0x87;
constexpr const char* kNoMoreFiles = "_NO_MORE_FILES_";

// A two-byte command with zero data; false with the FW error text when the scanner rejects it.
bool Command(DownloadEngine& engine, int32_t scannerId, int32_t bufferId) {
  const uint8_t data[2] = {0, 0};
  ScanLibrary& lib = engine.scanLib();
  if (lib.scanWriteBuffer(scannerId, data, 1, bufferId, 0, 2) == 0) return true;
  engine.messageText = "FW Error (" + LastAscText(lib, scannerId) + ")!";
  return false;
}

// Percent of a file sent; 64-bit so that files beyond 42 MB do not overflow, and capped for a
// file that grew while it was read.
uint32_t PercentSent(uint64_t sent, uint64_t size) {
  if (size == 0 || sent >= size) return 100;
  return static_cast<uint32_t>(sent * 100 / size);
}

void SetCancelled(int32_t* cancelled) {
  if (cancelled != nullptr) *cancelled = 1;
}

std::string NotFoundText(const std::string& path) { return "File not found (" + path + ")!"; }

}  // namespace

int SendFile(DownloadEngine& engine, int32_t scannerId, uint8_t* workBuffer,
             const std::string& path, int32_t* cancelled) {
  RawFile file;
  if (!file.Open(path)) {
    engine.messageText = NotFoundText(path);
    return 0;
  }
  const uint64_t size = file.Size();
  uint64_t sent = 0;
  ShowMessage(engine, "Downloading file: " + path, 0);

  ScanLibrary& lib = engine.scanLib();
  // The step bar's rate and time left, fed before each UM_PROGRESS.
  MeteredTransfer meter(engine.transferMeter, engine.clock(), size);
  for (size_t n = file.Read(workBuffer, kChunkSize); n > 0; n = file.Read(workBuffer, kChunkSize)) {
    if (CancelRequested(engine)) {
      SetCancelled(cancelled);
      return 1;
    }
    // A rejected chunk counts only when the scanner reports a device error; the status record
    // lands in the work buffer, which the next read refills.
    if (lib.scanWriteBuffer(scannerId, workBuffer, 1, kFileDataBuffer, 0,
                            static_cast<int32_t>(n)) != 0 &&
        !ReadDeviceStatus(workBuffer, engine, scannerId, path)) {
      return 0;
    }
    sent += n;
    meter.Sent(sent);
    const uint32_t percent = PercentSent(sent, size);
    PostToWindow(engine, UM_PROGRESS, percent, 0);
    PostOverallProgress(engine, 1, percent, engine.transferFileNumber,
                        engine.transferFileCount);
  }
  meter.Stop();
  PostToWindow(engine, UM_PROGRESS, 0, 0);
  PostOverallProgress(engine, 1, 100, engine.transferFileNumber,
                      engine.transferFileCount);
  file.Close();
  return ReadDeviceStatus(workBuffer, engine, scannerId, path) ? 1 : 0;
}

int SendPackageParts(DownloadEngine& engine, int32_t scannerId, uint8_t partCount,
                     uint8_t* workBuffer, int32_t* cancelled) {
  SendToWindow(engine, UM_ENABLE_CANCEL, 1);
  engine.transferFileCount = partCount;
  engine.transferFileNumber = 1;

  ScanLibrary& lib = engine.scanLib();
  uint8_t request[kFileNameLength];
  for (;;) {
    // Before every part the scanner asks for: a scanner that keeps asking (say, for a part that
    // sends no chunk, where nothing else polls) can always be cancelled.
    if (CancelRequested(engine)) {
      SetCancelled(cancelled);
      return 1;
    }
    // A library that answers success without filling the record leaves an empty name, not
    // stale bytes or the name asked for before.
    std::fill_n(request, kFileNameLength, uint8_t{0});
    if (lib.scanReadBuffer(scannerId, request, 1, kFileNameBuffer, 0, kFileNameLength) != 0) {
      engine.messageText = "Read fileName Error (" + LastAscText(lib, scannerId) + ")!";
      return 0;
    }
    const std::string requested = FieldText(request, kFileNameLength);
    if (requested == kNoMoreFiles) return 1;

    // The scanner's name is outside input: only its last component is looked up, and a name
    // that would leave the package folder is answered as missing.
    const std::string fileName = LastPathComponent(requested);
    const std::string path = engine.packageFolder + fileName;
    if (fileName.empty() || fileName == "." || fileName == "..") {
      engine.messageText = NotFoundText(path);
      return 0;
    }
    int32_t fileCancelled = 0;
    if (SendFile(engine, scannerId, workBuffer, path, &fileCancelled) == 0) return 0;
    if (fileCancelled != 0) {
      SetCancelled(cancelled);
      return 1;
    }
    engine.transferFileNumber += 1;
  }
}

int SendFwPartFiles(DownloadEngine& engine, int32_t scannerId, uint8_t* workBuffer,
                    int32_t* cancelled, JobChanges* changes) {
  SendToWindow(engine, UM_ENABLE_CANCEL, 1);
  if (CancelRequested(engine)) {
    SetCancelled(cancelled);
    return 1;
  }
  if (!Command(engine, scannerId, kCommandPartsStart)) return 0;

  const int32_t count = std::clamp(engine.fwPartCount, 0, kMaxFiles);
  engine.transferFileCount = count;
  engine.transferFileNumber = 1;
  for (int32_t i = 0; i < count; ++i) {
    if (engine.FlashImageJob() && i > 0) {
      for (int32_t command : {kCommandDownloadEnd, kCommandPartsMode, kCommandPartsStart}) {
        if (!Command(engine, scannerId, command)) return 0;
      }
    }
    int32_t fileCancelled = 0;
    if (SendFile(engine, scannerId, workBuffer, engine.fwPartFiles[static_cast<size_t>(i)],
                 &fileCancelled) == 0) {
      return 0;
    }
    if (fileCancelled != 0) {
      SetCancelled(cancelled);
      return 1;
    }
    if (engine.FlashImageJob() && InstallParts(engine, scannerId, 1, changes) == 0) return 0;
    engine.transferFileNumber += 1;
  }
  return 1;
}

}  // namespace pellamar
