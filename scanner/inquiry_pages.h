// The scanner's inquiry pages: identity (0xC0 or 0xFF) and network (0xC7).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/scan_library.h"

namespace pellamar {

constexpr int32_t kPageLength = 255;
constexpr int32_t kInquiryLength = 36;
constexpr int32_t kIdentityPage = 0xC0;
constexpr int32_t kIdentityPageAlternative = 0xFF;
constexpr int32_t kNetworkPage = 0xC7;

using PageBuffer = std::array<uint8_t, kPageLength>;

// Identity page: 0xC0 first, 0xFF when that fails. True when one answered; `page` then holds it
// (byte 1 names the page that answered). Byte 63 is cleared first, so a failed query leaves it 0.
bool QueryIdentityPage(ScanLibrary& lib, int32_t scannerId, PageBuffer& page);

// The 12-character serial number at 129 (page 0xC0) or 132 (other pages), up to its first zero
// byte, UTF-8. Empty when none.
std::string IdentitySerialNumber(const PageBuffer& page);

// Texts of the network page, each read only within its field (up to the next field).
struct NetworkPage {
  std::string build;      // at 4
  std::string ipAddress;  // at 14
  std::string productId;  // at 44
  std::string suffix;     // at 60
  std::string macText;    // at 100
  std::string vendor;     // at 118
  std::string product;    // at 150
  std::string hostName;   // at 182
  uint16_t flags = 0;     // bytes 247 (high) and 248 (low)
};

// Byte 1 of the buffer is cleared first; true when the scanner answered with page 0xC7.
bool QueryNetworkPage(ScanLibrary& lib, int32_t scannerId, PageBuffer& page);
NetworkPage ParseNetworkPage(const PageBuffer& page);

}  // namespace pellamar
