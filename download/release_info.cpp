/*
 * Writes two things to the scanner ahead of a download: the text of release.nfo, in chunks, and a
 * fixed-size record of the local date and time. One work buffer links the steps: SendReleaseInfo
 * uses it for the file's chunks and then leaves the device status in it, and SendAdditionalInfo
 * reads from that status whether the scanner wants the record. SendReleaseInfo must therefore run
 * first, and the buffer must not be reused in between.
 */
#include "download/release_info.h"

#include <cstdio>
#include <string>

#include "download/file_transfer.h"
#include "engine/messages.h"
#include "engine/notify.h"
#include "platform/path_utils.h"
#include "platform/text_file_reader.h"
#include "scanner/device_status.h"

namespace pellamar {

namespace {

constexpr int32_t kReleaseInfoBuffer = 0x84;
constexpr int32_t kAdditionalInfoBuffer = 0x8a;
constexpr size_t kDateOffset = 0;
constexpr size_t kDateField = 13;
constexpr size_t kTimeOffset = 13;
constexpr size_t kTimeField = 9;
constexpr size_t kWantsAdditionalInfoByte = 19;
constexpr const char* kReleaseInfoName = "release.nfo";

// Writes text into the field when it fits with a terminating zero; otherwise leaves it zero.
void PutField(AdditionalInfoRecord& record, size_t offset, size_t field, const char* text,
              int length) {
  // One byte must stay free for the zero: the 8 characters of 12:34:56 fit the 9-byte field, but a
  // date of 13 characters is dropped whole, not cut short.
  if (length <= 0 || static_cast<size_t>(length) >= field) return;
  for (int i = 0; i < length; ++i)
    record[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(text[i]);
}

}  // namespace

AdditionalInfoRecord BuildAdditionalInfoRecord(const std::tm& local) {
  static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  AdditionalInfoRecord record{};
  char text[64];
  // The range check also keeps the month a valid index into kMonths.
  if (local.tm_mon >= 0 && local.tm_mon < 12 && local.tm_mday >= 1 && local.tm_mday <= 31) {
    const int length = std::snprintf(text, sizeof text, "%s %02d %04d", kMonths[local.tm_mon],
                                     local.tm_mday, local.tm_year + 1900);
    PutField(record, kDateOffset, kDateField, text, length);
  }
  // A second of 60 is let through for a leap second.
  if (local.tm_hour >= 0 && local.tm_hour < 24 && local.tm_min >= 0 && local.tm_min < 60 &&
      local.tm_sec >= 0 && local.tm_sec <= 60) {
    const int length = std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour,
                                     local.tm_min, local.tm_sec);
    PutField(record, kTimeOffset, kTimeField, text, length);
  }
  return record;
}

int SendReleaseInfo(DownloadEngine& engine, int32_t scannerId, uint8_t* workBuffer) {
  ShowMessage(engine, "Get device information ...", 1);

  // The folder is joined to the file name as it is, so it must end with a separator or be empty.
  const std::string folder =
      IsPartFilesJob(engine.job) ? PathFolder(engine.fwPartFiles[0]) : engine.packageFolder;
  TextFileReader reader;
  if (reader.Open(folder + kReleaseInfoName)) {
    ScanLibrary& lib = engine.scanLib();
    for (size_t n = reader.Read(workBuffer, kChunkSize); n > 0;
         n = reader.Read(workBuffer, kChunkSize)) {
      if (lib.scanWriteBuffer(scannerId, workBuffer, 1, kReleaseInfoBuffer, 0,
                              static_cast<int32_t>(n)) != 0) {
        engine.messageText = "Write Error (release.nfo)!";
        return 0;
      }
    }
    reader.Close();
  } else if (!IsPartFilesJob(engine.job)) {
    engine.messageText = "Can't find 'release.nfo' file!";
    return 0;
  }
  // The status replaces the last chunk in workBuffer; it is also read when a part-files job had no
  // file to send.
  return ReadDeviceStatus(workBuffer, engine, scannerId, "") ? 1 : 0;
}

int SendAdditionalInfo(DownloadEngine& engine, int32_t scannerId, uint8_t* workBuffer) {
  if (workBuffer[kWantsAdditionalInfoByte] == 0) return 1;

  AdditionalInfoRecord record{};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // If the local time cannot be had, the record goes out all zero.
  if (localtime_r(&now, &local) != nullptr) record = BuildAdditionalInfoRecord(local);

  if (engine.scanLib().scanWriteBuffer(scannerId, record.data(), 1, kAdditionalInfoBuffer, 0,
                                       static_cast<int32_t>(record.size())) != 0) {
    engine.messageText = "Write Error (additional info)!";
    return 0;
  }
  return ReadDeviceStatus(workBuffer, engine, scannerId, "") ? 1 : 0;
}

}  // namespace pellamar
