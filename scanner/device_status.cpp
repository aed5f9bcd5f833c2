/*
 * Fetches a scanner's status record and turns its error byte into text for the user.
 * ReadDeviceStatus reads the record into the caller's buffer and, on failure, leaves a message in
 * the engine's messageText: the library's code when the read itself failed, or the text for byte 0
 * when the scanner reported an error. Nothing here shows a message, so the caller decides whether
 * it appears.
 */
#include "scanner/device_status.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/text_codec.h"

namespace pellamar {

namespace {

// The two suffix fields fill the end of the record without a gap: 48 + 40 = 88, and 88 + 40 = 128,
// which is kStatusRecordSize.
constexpr size_t kScannerSuffixAt = 48;
constexpr size_t kPackageSuffixAt = 88;
constexpr size_t kSuffixRoom = 40;

// Texts of codes 1 to 20; code 7 is formatted with the file name.
constexpr std::array<const char*, 21> kErrorTexts = {
    "",
    "Program error - command called with invalid parameter!",
    "Scanner flash I/O error!",
    "Scanner parameter flash error!",
    "Scanner file I/O error!",
    "Selected scanner is not supported by this firmware package!",
    "Program error - invalid SCSI buffer id!",
    "",
    "386 flash I/O error!",
    "386 firmware file error!",
    "Scanner is not in download mode!",
    "Internal FW error!",
    "Firmware package is to big to fit into the scanner memory!\r\n"
    "Try downloading an older package (but newer than the one\r\n"
    "currently in the scanner). Then retry this package.",
    "Too many updata options!",
    "You can't update directly to this package. Either your current\r\n"
    "firmware or the package you are trying to download, is to old.\r\n"
    "Please contact support to obtain a valid firmware package.",
    "Scanner harddisk drive error!\r\n"
    "The harddisk is needed to store information during the download process.\r\n"
    "The download process can't continue before the harddisk problem has been fixed.",
    "CIFA I/O error!",
    "CIFB I/O error!",
    "CIFD I/O error!",
    "CIF CBIC2 I/O error!",
    "CIF file version mismatch!",
};

constexpr uint8_t kInvalidPartFile = 7;

}  // namespace

std::string DeviceStatus::scannerSuffix() const { return FieldText(r_ + kScannerSuffixAt, kSuffixRoom); }

std::string DeviceStatus::packageSuffix() const { return FieldText(r_ + kPackageSuffixAt, kSuffixRoom); }

std::string LastAscText(ScanLibrary& lib, int32_t scannerId) {
  // Room for the eight digits that a negative code needs as unsigned, plus the terminating zero.
  char text[16];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(lib.scanGetLastAsc(scannerId)));
  return text;
}

std::string DeviceErrorText(uint8_t code, const std::string& fileName) {
  // Must come before the table lookup, whose entry 7 is only an empty placeholder that keeps the
  // later codes at their index.
  if (code == kInvalidPartFile) {
    return "Invalid firmware part file (" + (fileName.empty() ? std::string("_UNKNOWN_") : fileName) +
           ")!";
  }
  // The table ends at 20, so code 21 gives "\nFW Update Error (21)!".
  if (code < kErrorTexts.size()) return kErrorTexts[code];
  return "\nFW Update Error (" + std::to_string(code) + ")!";
}

bool ReadDeviceStatus(uint8_t* statusBuffer, DownloadEngine& engine, int32_t scannerId,
                      const std::string& fileName) {
  ScanLibrary& lib = engine.scanLib();
  // The buffer often holds file data sent just before: a library that answers success without
  // filling the record must not make that data read as a status.
  std::fill(statusBuffer, statusBuffer + kStatusRecordSize, uint8_t{0});
  if (lib.scanReadBuffer(scannerId, statusBuffer, 1, kStatusBufferId, 0, kStatusRecordSize) != 0) {
    engine.messageText = "Read Status Error (" + LastAscText(lib, scannerId) + ")!";
    return false;
  }
  uint8_t code = statusBuffer[0];
  if (code == 0) return true;
  // The record stays in statusBuffer although the answer is false, so the caller can still look at
  // its other fields.
  engine.messageText = DeviceErrorText(code, fileName);
  return false;
}

}  // namespace pellamar
