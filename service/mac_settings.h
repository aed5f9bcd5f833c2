// The access code that guards a MAC address write and the valid MAC address ranges: profile
// values, so that no key is built into the program.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/download_engine.h"

namespace pellamar {

// Section "FACTORY-VERSION" (kSectionFactoryVersion).
inline constexpr const char* kKeyMacAccessCode = "MAC Access Code";
inline constexpr const char* kKeyMacAddressRanges = "MAC Address Ranges";
// The defaults are what the simulator's default fleet uses, so a demo works out of the box.
inline constexpr const char* kDefaultMacAccessCode = "QEL-MAC-ACCESS-CODE1";
inline constexpr const char* kDefaultMacAddressRanges = "00-1B-2C";

constexpr size_t kMacAccessCodeLength = 20;
constexpr size_t kMacRecordSize = 26;
using MacAddressRecord = std::array<uint8_t, kMacRecordSize>;

// The first three bytes of valid addresses as three two-character upper-case hexadecimal texts.
using MacRange = std::array<std::string, 3>;

struct MacSettings {
  std::string accessCode;  // UTF-8, exactly kMacAccessCodeLength characters; never shown or logged
  std::vector<MacRange> ranges;
};

// Reads both values from the engine's profile (defaults when absent). A malformed value (an
// access code that is not exactly 20 characters of 8-bit text, a range list that is empty or holds
// anything but blank-separated "XX-XX-XX" hexadecimal triples, either letter case) answers false
// with messageText naming the key and saying what is wrong, and settings untouched; the text never
// contains the access code. Any thread.
bool ReadMacSettings(DownloadEngine& engine, MacSettings& settings);

// The MAC address record written to buffer 0xF4: the six address bytes, then the access code as
// 8-bit text (no terminator).
MacAddressRecord BuildMacAddressRecord(const std::array<uint8_t, 6>& address,
                                       const std::string& accessCode);

}  // namespace pellamar
