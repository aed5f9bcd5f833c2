/*
 * Enumerates the scanners, examines them one by one and fills the engine's scanner table, posting
 * progress and a final message to the window. SearchThread passes ExamineScanner the next free
 * slot, which is written step by step; only the answer Added moves on to another slot, so the next
 * scanner overwrites what a skipped one left. scannerCount is 0 during the search and set just
 * before the final message, so readers that go by it do not meet a half-filled entry.
 */
#include "scanner/search_thread.h"

#include <algorithm>
#include <array>

#include "engine/messages.h"
#include "engine/notify.h"
#include "engine/worker.h"
#include "platform/text_codec.h"
#include "platform/utf8.h"
#include "scanner/inquiry_pages.h"
#include "scanner/package_support.h"
#include "scanner/qel_scan_api.h"
#include "scanner/scanner_key.h"
#include "scanner/scoped_owners.h"

namespace pellamar {

namespace {

constexpr const char* kNoBuild = "00000";

constexpr size_t kInquiryVendorAt = 8;
constexpr size_t kInquiryVendorLength = 8;
constexpr size_t kInquiryProductAt = 16;
constexpr size_t kInquiryProductLength = 16;

constexpr size_t kPageCodeAt = 1;
constexpr size_t kPageLengthAt = 3;
constexpr size_t kSupportLevelAt = 63;
constexpr size_t kVariantAt = 66;
constexpr size_t kSupport146At = 146;
constexpr size_t kBoardLetterAt = 179;
// The page length counts the bytes after the four-byte page header, so 177 means the page runs to
// offset 180 and includes the board letter at 179.
constexpr uint8_t kLettersMinLength = 177;

constexpr int32_t kReadinessDataType = 0x80;
constexpr uint8_t kReadinessNeedsTest = 10;
constexpr int32_t kMacBufferId = 0xF4;

using InquiryBuffer = std::array<uint8_t, kInquiryLength>;

}  // namespace

// nullptr marks a kind the search does not handle; ExamineScanner then skips the scanner before
// opening it.
const char* ConnectionText(int32_t kind) {
  switch (kind) {
    case kConnectionUsb:
    case kConnectionUsbSecond:
      return "USB";
    case kConnectionScsi:
      return "SCSI";
    case kConnection1394:
      return "1394";
    case kConnectionNetwork:
      return "IP";
    default:
      return nullptr;
  }
}

namespace {

// A blank-padded inquiry field as text, without its trailing white space.
std::string InquiryText(const InquiryBuffer& inquiry, size_t at, size_t length) {
  std::string text = FieldText(inquiry.data() + at, length);
  // In an all-blank field nothing is found and the erase starts at 0, leaving an empty text; in
  // "AB  " the last match is 1 and the erase starts at 2.
  size_t end = text.find_last_not_of(" \t\r\n\v\f");
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

bool Supported(const PageBuffer& identity) {
  // Level 7 and up passes alone, level 6 only with 8 in the second byte. A page left zeroed has
  // level 0 and is not supported.
  uint8_t level = identity[kSupportLevelAt];
  return level >= 7 || (level == 6 && identity[kSupport146At] == 8);
}

// The third character of a text as one UTF-16 unit; the texts come from Windows-1252, so every
// character fits one unit. 0 when the text is shorter.
char16_t ThirdCharacter(const std::string& text) {
  const char32_t c = Utf8CharacterAt(text, 2);
  return c <= 0xFFFF ? static_cast<char16_t>(c) : u'?';
}

// Fills the fields that come from the network page and the inquiry data, with their defaults.
void FillIdentityTexts(ScannerEntry& entry, std::string connection, const InquiryBuffer& inquiry,
                       const PageBuffer& networkBuffer, bool networkAnswered) {
  // The defaults are written first because the slot may still hold texts of a skipped scanner or
  // an earlier search.
  entry.networkFlags = 0;
  entry.macAddressText = kNoMacAddressText;
  entry.macSeparator = u'-';
  entry.ipAddress = "0.0.0.0";
  entry.hostName = kNoneText;
  entry.productId = kUnknownProductId;

  NetworkPage network;
  if (networkAnswered) {
    network = ParseNetworkPage(networkBuffer);
    entry.networkFlags = network.flags;
    if (!network.ipAddress.empty()) entry.ipAddress = network.ipAddress;
    if (!network.hostName.empty()) entry.hostName = network.hostName;
    // A host name that merely repeats the address counts as none, so the connection text falls
    // back to the address.
    if (entry.hostName.empty() || entry.hostName == entry.ipAddress) entry.hostName = kNoneText;
    if (connection == "IP") {
      connection = "IP (" + (entry.hostName == kNoneText ? entry.ipAddress : entry.hostName) + ")";
    }
    if (!network.macText.empty()) {
      entry.macAddressText = network.macText;
      char16_t separator = ThirdCharacter(network.macText);
      // "- none -" also has a third character, which is no separator.
      if (network.macText != kNoneText && separator != 0) entry.macSeparator = separator;
    }
    if (!network.productId.empty()) entry.productId = network.productId;
  }

  entry.vendorName = networkAnswered && !network.vendor.empty()
                         ? network.vendor
                         : InquiryText(inquiry, kInquiryVendorAt, kInquiryVendorLength);
  entry.productName = networkAnswered && !network.product.empty()
                          ? network.product
                          : InquiryText(inquiry, kInquiryProductAt, kInquiryProductLength);

  if (networkAnswered && !network.build.empty()) {
    entry.build = network.build;
    entry.buildWithSuffix = network.build;
    if (!network.suffix.empty()) entry.buildWithSuffix += "-" + network.suffix;
  } else {
    entry.build = kNoBuild;
    entry.buildWithSuffix = kNoBuild;
  }

  entry.displayName = connection + " - " + entry.productName;
  entry.displayNameWithBuild = entry.displayName + " (Build-" + entry.buildWithSuffix + ")";
}

enum class Examined { Added, Skipped, EndSearch };

// Steps through one enumerated scanner; on Added, scanners[index] is filled.
Examined ExamineScanner(DownloadEngine& engine, int32_t id, bool alreadyOpen, size_t index) {
  ScanLibrary& lib = engine.scanLib();
  ScannerEntry& entry = engine.scanners[index];

  entry.connectionKind = lib.scanGetHardwareType(id);
  const char* connection = ConnectionText(entry.connectionKind);
  if (connection == nullptr) return Examined::Skipped;

  if (!alreadyOpen && lib.scanOpenScanner(id) != 0) return Examined::Skipped;
  // Closed on every way out, also when the enumeration found it open already.
  ScopedScanner open(lib, id);

  if (entry.connectionKind == kConnectionUsbSecond) {
    // Zero unless the read fills it, so a read that delivers nothing does not trigger the test.
    uint8_t readiness = 0;
    int32_t transferred = 0;
    lib.scanRead(id, &readiness, 1, kReadinessDataType, 0, &transferred);
    if (readiness == kReadinessNeedsTest) lib.scanTestUnitReady(id);
  }

  InquiryBuffer inquiry{};
  if (lib.scanInquiry(id, inquiry.data(), kInquiryLength) != 0) return Examined::Skipped;

  PageBuffer identity{};
  QueryIdentityPage(lib, id, identity);
  if (!Supported(identity)) {
    // A run that looks for one scanner by its key passes over the others.
    const bool firstOnly = (engine.automaticMode || engine.commandLineParts) &&
                           engine.scannerKey.empty();
    // Without a key, a run with automaticMode or commandLineParts set ends at the first
    // unsupported scanner; entries added before it still count.
    return firstOnly ? Examined::EndSearch : Examined::Skipped;
  }

  // A scanner whose model is not set yet gets no verdict from the package check; it is offered
  // the update rather than keeping a stale or "already updated" status of the slot.
  entry.firmwareStatus = kFirmwareOlder;
  if (engine.packageBesideProgram &&
      !CheckPackageSupport(engine, static_cast<int32_t>(index), id, 0)) {
    return Examined::Skipped;
  }

  std::string serial = IdentitySerialNumber(identity);
  entry.serialNumberPresent = serial.empty() ? 0 : 1;
  entry.serialNumber = serial.empty() ? kNoneText : serial;
  engine.restoreSerialNumber = entry.serialNumberPresent;

  entry.boardLetter = 0;
  entry.variantLetter = 0;
  if (identity[kPageCodeAt] == kIdentityPage && identity[kPageLengthAt] >= kLettersMinLength) {
    entry.boardLetter = identity[kBoardLetterAt];
    // 1 becomes 'A' (0x41), 2 becomes 'B'.
    entry.variantLetter = static_cast<uint8_t>(identity[kVariantAt] + 0x40);
  }

  PageBuffer networkBuffer{};
  bool networkAnswered = QueryNetworkPage(lib, id, networkBuffer);

  entry.macAddress.fill(0);
  entry.macAddressValid = 0;
  std::array<uint8_t, 6> mac{};
  int32_t macResult = lib.scanReadBuffer(id, mac.data(), 1, kMacBufferId, 0,
                                         static_cast<int32_t>(mac.size()));
  // A short record is accepted too; bytes it does not deliver stay zero from the initialisation
  // above.
  if (macResult == QEL_SCAN_OK || macResult == QEL_SCAN_SHORT_RECORD) {
    entry.macAddress = mac;
    entry.macAddressValid = std::any_of(mac.begin(), mac.end(), [](uint8_t b) { return b != 0; });
  }
  engine.restoreMacAddress = entry.macAddressValid;

  // The last library call for this scanner is done; what follows works on the buffers, and the
  // owner's destructor has nothing left to close.
  open.Close();

  FillIdentityTexts(entry, connection, inquiry, networkBuffer, networkAnswered);
  entry.scannerId = id;
  entry.wizardChecked = 0;
  // The key can be tested only now, when serial number, MAC address, IP address and host name are
  // all in the entry.
  if (!engine.scannerKey.empty() && !MatchesScannerKey(entry, engine.scannerKey)) {
    return Examined::Skipped;
  }
  return Examined::Added;
}

}  // namespace

int SearchThread(DownloadEngine& engine) {
  ScanLibrary& lib = engine.scanLib();
  engine.scannerCount = 0;
  PostToWindow(engine, UM_PROGRESS, 0, 1);
  WParam progress = 20;
  int32_t enumerated = 0;
  int32_t added = 0;

  int32_t id = 0;
  int32_t alreadyOpen = 0;
  if (engine.libraryOpen && lib.scanGetNextScanner(&id, &alreadyOpen, 1) == 0) {
    for (;;) {
      PostToWindow(engine, UM_PROGRESS, progress, 1);
      // Runs 20, 40, 60, 80, 100, 0 and round again, since the number of scanners is not known
      // beforehand.
      progress = progress + 20 > 100 ? 0 : progress + 20;
      ++enumerated;

      Examined result = ExamineScanner(engine, id, alreadyOpen != 0, static_cast<size_t>(added));
      if (result == Examined::EndSearch) break;
      if (result == Examined::Added) {
        ++added;
        // Polled only after an added scanner. A cancelled search leaves scannerCount at 0, though
        // slots were filled, and passes 0 with the final message.
        if (CancelRequested(engine)) {
          FinishWorker(engine, UM_SEARCH_DONE, 0, 0);
          return 0;
        }
        // Stopping at kMaxScanners keeps added, the next slot index, inside the table.
        if (engine.automaticMode || added == kMaxScanners) break;
      }
      // Cleared so that the flag of this scanner cannot carry over to the next one if the call
      // does not write it.
      alreadyOpen = 0;
      if (lib.scanGetNextScanner(&id, &alreadyOpen, 0) != 0) break;
    }
  }

  engine.scannerCount = added;
  // The last argument counts skipped scanners too: three enumerated with one added gives
  // scannerCount 1 and 3 here. Without an open library the search still ends with 1 and 0.
  FinishWorker(engine, UM_SEARCH_DONE, 1, enumerated);
  return 0;
}

}  // namespace pellamar
