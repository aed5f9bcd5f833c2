// What the search reads from scanners: inquiry data, the identity and network pages, the MAC
// address record, connection kinds and readiness, through a library that answers from the input;
// and the page parsers on their own.
//
// Input: one byte of run flags, a network page for the parser, then the library's answers.
#include <string>

#include "fuzz_engine.h"
#include "fuzz_scan_library.h"
#include "platform/text_codec.h"
#include "scanner/inquiry_pages.h"
#include "scanner/search_thread.h"

namespace pellamar::fuzz {
namespace {

// The text of a field as the scanner wrote it: up to the first zero, never past the field.
std::string Expected(const PageBuffer& page, size_t at, size_t room) {
  size_t length = 0;
  while (length < room && page[at + length] != 0) ++length;
  return Cp1252ToUtf8(std::string(reinterpret_cast<const char*>(page.data() + at), length));
}

// Fills one page from the input and compares ParseNetworkPage and IdentitySerialNumber with a
// second reading by Expected. The same bytes go to both parsers, whatever page code they carry.
void CheckPageParsers(FuzzInput& input) {
  PageBuffer page{};
  input.FillRecord(page.data(), page.size());
  const NetworkPage parsed = ParseNetworkPage(page);
  // Offsets and widths follow on without gaps: 4 + 10 = 14, 14 + 30 = 44, up to 182 + 65 = 247,
  // where the flags begin. The text members are references into parsed, which therefore has to
  // outlive the table.
  const struct {
    const std::string& text;
    size_t at, room;
  } fields[] = {{parsed.build, 4, 10},       {parsed.ipAddress, 14, 30},
                {parsed.productId, 44, 16},  {parsed.suffix, 60, 40},
                {parsed.macText, 100, 18},   {parsed.vendor, 118, 32},
                {parsed.product, 150, 32},   {parsed.hostName, 182, 65}};
  for (const auto& field : fields) {
    FUZZ_CHECK(field.text == Expected(page, field.at, field.room),
               "network page field at " + std::to_string(field.at) + ": " + Quote(field.text));
  }
  // The high byte comes first: 0x01 at 247 and 0x02 at 248 make 258.
  FUZZ_CHECK(parsed.flags == ((page[247] << 8) | page[248]), "network flags");

  // Byte 1 holds the page code and decides where the serial number starts. With kIdentityPage it
  // takes bytes 129 to 140, with any other code 132 to 143.
  const size_t serialAt = page[1] == kIdentityPage ? 129 : 132;
  const std::string serial = IdentitySerialNumber(page);
  FUZZ_CHECK(serial == Expected(page, serialAt, 12), "serial number " + Quote(serial));
}

// Room is counted in characters, not bytes, because one 8-bit character can take up to three bytes
// in UTF-8. The alternative is a fixed text accepted in place of a field's content and may be
// longer than the field.
bool Within(const std::string& text, size_t room, const char* alternative = nullptr) {
  return IsUtf8(text) && (CodePoints(text) <= room || (alternative && text == alternative));
}

void CheckEntry(const ScannerEntry& e) {
  const std::string what = "entry " + Quote(e.displayNameWithBuild) + ": ";
  // The switch below treats whatever is not SCSI, 1394 or network as USB, so a kind outside the
  // range has to be caught here.
  FUZZ_CHECK(e.connectionKind >= kConnectionUsb && e.connectionKind <= kConnectionUsbSecond,
             what + "connection kind " + std::to_string(e.connectionKind));
  FUZZ_CHECK(Within(e.productName, 32), what + "product " + Quote(e.productName));
  FUZZ_CHECK(Within(e.vendorName, 32), what + "vendor " + Quote(e.vendorName));
  FUZZ_CHECK(Within(e.ipAddress, 30), what + "IP address " + Quote(e.ipAddress));
  FUZZ_CHECK(Within(e.hostName, 65), what + "host name " + Quote(e.hostName));
  FUZZ_CHECK(e.hostName == kNoneText || (!e.hostName.empty() && e.hostName != e.ipAddress),
             what + "host name " + Quote(e.hostName) + " beside " + Quote(e.ipAddress));
  FUZZ_CHECK(Within(e.macAddressText, 18), what + "MAC text " + Quote(e.macAddressText));
  FUZZ_CHECK(Within(e.productId, 16, kUnknownProductId), what + "product id " + Quote(e.productId));
  FUZZ_CHECK(!e.productId.empty(), what + "empty product id");
  FUZZ_CHECK(Within(e.build, 10) && !e.build.empty(), what + "build " + Quote(e.build));
  // Ten characters of build, one between them and forty of suffix give at most 51.
  FUZZ_CHECK(Within(e.buildWithSuffix, 10 + 1 + 40) && e.buildWithSuffix.starts_with(e.build),
             what + "build with suffix " + Quote(e.buildWithSuffix));
  FUZZ_CHECK(Within(e.serialNumber, 12, kNoneText) && !e.serialNumber.empty(),
             what + "serial number " + Quote(e.serialNumber));
  FUZZ_CHECK(e.serialNumberPresent != 0 || e.serialNumber == kNoneText,
             what + "serial number without presence");

  std::string connection;
  switch (e.connectionKind) {
    case kConnectionScsi: connection = "SCSI"; break;
    case kConnection1394: connection = "1394"; break;
    case kConnectionNetwork: connection = "IP"; break;
    default: connection = "USB"; break;
  }
  if (connection == "IP") {
    // The host name wins over the address: with product X, host name pc1 gives "IP (pc1) - X",
    // while kNoneText puts the address in the brackets.
    const std::string shown = e.hostName == kNoneText ? e.ipAddress : e.hostName;
    // Without an answered network page the address stays "IP".
    const bool plain = e.displayName == "IP - " + e.productName;
    FUZZ_CHECK(plain || e.displayName == "IP (" + shown + ") - " + e.productName,
               what + "display name");
  } else {
    FUZZ_CHECK(e.displayName == connection + " - " + e.productName, what + "display name");
  }
  FUZZ_CHECK(e.displayNameWithBuild == e.displayName + " (Build-" + e.buildWithSuffix + ")",
             what + "display name with build");
  // An all-zero address counts as no address, and the flag must be exactly 0 or 1, not just
  // non-zero.
  bool anyByte = false;
  for (uint8_t b : e.macAddress) anyByte = anyByte || b != 0;
  FUZZ_CHECK(e.macAddressValid == (anyByte ? 1 : 0), what + "MAC address validity");
}

}  // namespace
}  // namespace pellamar::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pellamar;
  using namespace pellamar::fuzz;
  static const std::string packageFolder =
      ScratchPackage("package", "#BUILD=00012500\r\n#BRANCH=main\r\n#RELEASE=3.22\r\n#PART=main.qel\r\n");

  FuzzInput input(data, size);
  const uint8_t flags = input.Byte();
  CheckPageParsers(input);

  FuzzScanLibrary library(input);
  FuzzEngine fuzzEngine(input);
  DownloadEngine& engine = fuzzEngine.Build(&library);
  engine.libraryOpen = 1;
  // Bits 0 to 2 each switch one setting: flags 5 sets automaticMode and packageBesideProgram and
  // leaves commandLineParts at 0.
  engine.automaticMode = flags & 1;
  engine.commandLineParts = (flags >> 1) & 1;
  engine.packageBesideProgram = (flags >> 2) & 1;
  engine.packageFolder = packageFolder;
  // Called as a plain function, so the search has returned before the checks read the engine and
  // the library.
  SearchThread(engine);

  FUZZ_CHECK(library.openScanners().empty(),
             std::to_string(library.openScanners().size()) + " scanners left open");
  // The loop below indexes scanners with this count, so its range has to be settled first.
  FUZZ_CHECK(engine.scannerCount >= 0 && engine.scannerCount <= kMaxScanners,
             "scanner count " + std::to_string(engine.scannerCount));
  FUZZ_CHECK(engine.automaticMode == 0 || engine.scannerCount <= 1,
             "automatic mode took " + std::to_string(engine.scannerCount) + " scanners");
  FUZZ_CHECK(engine.scannerCount <= library.Count("scanGetNextScanner"), "more scanners than found");
  for (int32_t i = 0; i < engine.scannerCount; ++i) {
    CheckEntry(engine.scanners[static_cast<size_t>(i)]);
  }
  return 0;
}
