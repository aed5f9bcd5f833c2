/*
 * Sends the engine's data files to the scanner one after another, each as a name, then chunks of
 * content, then a status read that ends it. The caller's work buffer serves both the chunks and
 * the status. The first failure ends the whole job, and files sent before it stay sent.
 */
#include "download/data_files.h"

#include <algorithm>
#include <string>

#include "download/file_transfer.h"
#include "engine/messages.h"
#include "engine/notify.h"
#include "engine/transfer_meter.h"
#include "engine/worker.h"
#include "platform/path_utils.h"
#include "platform/raw_file.h"
#include "platform/text_codec.h"
#include "scanner/device_status.h"

namespace pellamar {

namespace {

constexpr int32_t kDataFileBuffer = 0x88;

bool Write(ScanLibrary& lib, int32_t scannerId, const uint8_t* data, size_t length) {
  return lib.scanWriteBuffer(scannerId, data, 1, kDataFileBuffer, 0,
                             static_cast<int32_t>(length)) == 0;
}

}  // namespace

int SendDataFiles(DownloadEngine& engine, int32_t scannerId, uint8_t* workBuffer,
                  int32_t* cancelled, JobChanges* changes) {
  // Keeps the index within 0 to kMaxFiles - 1 whatever the engine's count says.
  const int32_t count = std::clamp(engine.dataFileCount, 0, kMaxFiles);
  for (int32_t i = 0; i < count; ++i) {
    const std::string& path = engine.dataFiles[static_cast<size_t>(i)];
    RawFile file;
    if (!file.Open(path)) {
      engine.messageText = "File not found (" + path + ")!";
      return 0;
    }
    // Serves the meter and the percentage only; the loop sends whatever Read delivers.
    const uint64_t size = file.Size();
    uint64_t sent = 0;
    ShowMessage(engine, "Downloading file: " + path, 0);

    const std::string name = Utf8ToCp1252(LastPathComponent(path));
    if (!Write(engine.scanLib(), scannerId, reinterpret_cast<const uint8_t*>(name.data()), name.size())) {
      engine.messageText = "Write Error!";
      return 0;
    }
    if (changes != nullptr) changes->dataFiles = true;
    MeteredTransfer meter(engine.transferMeter, engine.clock(), size);
    for (size_t n = file.Read(workBuffer, kChunkSize); n > 0;
         n = file.Read(workBuffer, kChunkSize)) {
      // Checked after the read and before the write, so the chunk just read is not sent. The
      // result is still 1, so callers must look at *cancelled.
      if (CancelRequested(engine)) {
        if (cancelled != nullptr) *cancelled = 1;
        return 1;
      }
      if (!Write(engine.scanLib(), scannerId, workBuffer, n)) {
        engine.messageText = "Write Error!";
        return 0;
      }
      sent += n;
      meter.Sent(sent);
      // 64-bit and capped: a large file must not overflow, a growing one must not pass 100.
      const uint64_t percent = size == 0 || sent >= size ? 100 : sent * 100 / size;
      // 1000 of 3000 bytes give 33.
      PostToWindow(engine, UM_PROGRESS, static_cast<WParam>(percent), 1);
    }
    meter.Stop();
    PostToWindow(engine, UM_PROGRESS, 0, 1);
    file.Close();
    // Overwrites the buffer, which is possible because the file's last chunk has been written.
    if (!ReadDeviceStatus(workBuffer, engine, scannerId, path)) return 0;
  }
  ShowMessage(engine, "File download completed successfully.", 1);
  return 1;
}

}  // namespace pellamar
