// One detected scanner: a slot of the engine's scanner table.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace pellamar {

// Connection kinds reported by scanGetHardwareType.
enum ConnectionKind : int32_t {
  kConnectionUsb = 1,
  kConnectionScsi = 2,
  kConnection1394 = 3,
  kConnectionNetwork = 4,
  kConnectionUsbSecond = 5,
};

// Firmware status of a scanner against the selected package (status byte 11).
enum FirmwareStatus : uint8_t {
  kFirmwareSame = 0,
  kFirmwareOlder = 1,
  kFirmwareNewer = 2,
  kFirmwareIncomplete = 3,
  kFirmwareInvalid = 4,
};

// The connection kinds a job can run on: USB (both kinds), IEEE 1394 and the network.
constexpr bool IsSupportedConnection(int32_t kind) {
  return kind == kConnectionUsb || kind == kConnection1394 || kind == kConnectionNetwork ||
         kind == kConnectionUsbSecond;
}

// Texts an entry holds when the scanner reports none. The search writes them and the recognition
// after a reboot compares against them, so both must read the same.
inline constexpr const char* kNoneText = "- none -";               // host name, serial number
inline constexpr const char* kNoMacAddressText = "00-00-00-00-00-00";
inline constexpr const char* kUnknownProductId = "<unknown>";

// Texts are UTF-8, converted from the scanner's 8-bit texts.
struct ScannerEntry {
  int32_t scannerId = 0;
  std::string displayName;           // "%s - %s": connection text, productName
  std::string displayNameWithBuild;  // "%s - %s (Build-%s)": connection text, productName, buildWithSuffix
  std::string productName;
  std::string ipAddress;
  std::string hostName;
  std::string macAddressText;
  char16_t macSeparator = u'-';
  std::array<uint8_t, 6> macAddress{};
  std::string vendorName;
  std::string serialNumber;
  std::string productId;
  std::string build;
  std::string buildWithSuffix;
  int32_t connectionKind = 0;
  uint16_t networkFlags = 0;
  uint8_t boardLetter = 0;    // letter after "SU" in the hardware type; 0 = unknown
  uint8_t variantLetter = 0;  // 0 = unknown
  uint8_t firmwareStatus = 0;
  int32_t wizardChecked = 0;
  int32_t failed = 0;
  int32_t macAddressValid = 0;
  int32_t serialNumberPresent = 0;
};

}  // namespace pellamar
