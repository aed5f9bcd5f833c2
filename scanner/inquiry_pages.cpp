/*
 * Queries the scanner's identity and network pages and cuts their fixed fields into texts. A query
 * fills a caller-owned PageBuffer, and the parsing functions then work on that buffer alone,
 * without the scanner. Byte 1, the page code, links the two steps: it tells which page the buffer
 * holds.
 */
#include "scanner/inquiry_pages.h"

#include "platform/text_codec.h"

namespace pellamar {

namespace {

constexpr size_t kPageCodeAt = 1;
constexpr size_t kSupportLevelAt = 63;
constexpr size_t kSerialAtC0 = 129;
constexpr size_t kSerialAtOther = 132;
constexpr size_t kSerialLength = 12;

// Network page fields: offset and room up to the next field.
struct Field {
  size_t at;
  size_t room;
};
// Each field ends where the next begins: 4 + 10 = 14, 14 + 30 = 44, and so on to 182 + 65 = 247,
// where the flags start. Changing one offset means adjusting the room of the field before it.
constexpr Field kBuild{4, 10};
constexpr Field kIpAddress{14, 30};
constexpr Field kProductId{44, 16};
constexpr Field kSuffix{60, 40};
constexpr Field kMacText{100, 18};
constexpr Field kVendor{118, 32};
constexpr Field kProduct{150, 32};
constexpr Field kHostName{182, 65};
constexpr size_t kFlagsAt = 247;

std::string Text(const PageBuffer& page, Field field) {
  return FieldText(page.data() + field.at, field.room);
}

}  // namespace

bool QueryIdentityPage(ScanLibrary& lib, int32_t scannerId, PageBuffer& page) {
  page[kSupportLevelAt] = 0;
  if (lib.scanInquiryPage(scannerId, page.data(), kPageLength, kIdentityPage) == 0) return true;
  if (lib.scanInquiryPage(scannerId, page.data(), kPageLength, kIdentityPageAlternative) == 0) {
    return true;
  }
  // Whatever a failed query left behind must not pass the support test.
  page[kSupportLevelAt] = 0;
  return false;
}

std::string IdentitySerialNumber(const PageBuffer& page) {
  // The page itself selects the layout, so callers need not remember which of the two identity
  // queries answered.
  size_t at = page[kPageCodeAt] == kIdentityPage ? kSerialAtC0 : kSerialAtOther;
  return FieldText(page.data() + at, kSerialLength);
}

bool QueryNetworkPage(ScanLibrary& lib, int32_t scannerId, PageBuffer& page) {
  page[kPageCodeAt] = 0;
  // The result code is ignored: the page code in byte 1 decides.
  lib.scanInquiryPage(scannerId, page.data(), kPageLength, kNetworkPage);
  return page[kPageCodeAt] == kNetworkPage;
}

NetworkPage ParseNetworkPage(const PageBuffer& page) {
  NetworkPage parsed;
  parsed.build = Text(page, kBuild);
  parsed.ipAddress = Text(page, kIpAddress);
  parsed.productId = Text(page, kProductId);
  parsed.suffix = Text(page, kSuffix);
  parsed.macText = Text(page, kMacText);
  parsed.vendor = Text(page, kVendor);
  parsed.product = Text(page, kProduct);
  parsed.hostName = Text(page, kHostName);
  parsed.flags = static_cast<uint16_t>((page[kFlagsAt] << 8) | page[kFlagsAt + 1]);
  return parsed;
}

}  // namespace pellamar
