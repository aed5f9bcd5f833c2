// The scanner's 128-byte device status record (buffer 0x80) and its error texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/download_engine.h"

namespace pellamar {

constexpr int32_t kStatusRecordSize = 128;
constexpr int32_t kStatusBufferId = 0x80;

// Download states of status byte 12.
constexpr uint8_t kStateNormal = 0;
constexpr uint8_t kStateDownloadMode = 1;
constexpr uint8_t kStateInstalling = 3;

// A read-only view of a status record; multi-byte numbers are big-endian. The record must hold
// kStatusRecordSize bytes and outlive the view. Texts never read past their field.
class DeviceStatus {
 public:
  explicit DeviceStatus(const uint8_t* record) : r_(record) {}

  uint8_t errorCode() const { return r_[0]; }
  uint32_t scannerBuild() const { return Be32(1); }
  bool scannerTestBuild() const { return r_[5] != 0; }
  uint32_t packageBuild() const { return Be32(6); }
  bool packageTestBuild() const { return r_[10] != 0; }
  uint8_t firmwareStatus() const { return r_[11]; }
  uint8_t downloadState() const { return r_[12]; }
  bool factoryReset() const { return r_[13] != 0; }
  bool wantsAdditionalInfo() const { return r_[19] != 0; }
  uint8_t installingPart() const { return r_[21]; }
  uint8_t partCount() const { return r_[22]; }
  bool progressValid() const { return r_[24] != 0; }
  uint8_t partPercent() const { return r_[25]; }
  uint8_t overallPercent() const { return r_[26]; }  // 255 = not given
  uint8_t bootSeconds() const { return r_[27]; }
  std::string scannerSuffix() const;  // 8-bit text at 48, within bytes 48..87
  std::string packageSuffix() const;  // 8-bit text at 88, within bytes 88..127

 private:
  uint32_t Be32(size_t at) const {
    return (uint32_t{r_[at]} << 24) | (uint32_t{r_[at + 1]} << 16) | (uint32_t{r_[at + 2]} << 8) |
           uint32_t{r_[at + 3]};
  }
  const uint8_t* r_;
};

// The library's code of the scanner's last failed command (scanGetLastAsc) as at least four
// upper-case hexadecimal digits, as the error texts show it ("0404", "1A2F").
std::string LastAscText(ScanLibrary& lib, int32_t scannerId);

// The message of an update error code (byte 0); code 7 names fileName, or "_UNKNOWN_" when empty.
// Code 0 has no message (empty).
std::string DeviceErrorText(uint8_t code, const std::string& fileName);

// Reads the record into statusBuffer (at least kStatusRecordSize bytes, caller-owned; cleared
// first, so bytes the library does not fill read as zero). True when read and byte 0 is 0
// (messageText untouched); otherwise false with messageText set. Shows nothing. Worker thread.
bool ReadDeviceStatus(uint8_t* statusBuffer, DownloadEngine& engine, int32_t scannerId,
                      const std::string& fileName);

}  // namespace pellamar
