#include "service/product_identity.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "engine/scanner_entry.h"
#include "platform/prompts.h"
#include "platform/text_codec.h"
#include "scanner/device_status.h"

namespace pellamar {

namespace {

constexpr int32_t kVendorBuffer = 0x91;
constexpr int32_t kSerialWriteBuffer = 0x29;
constexpr int32_t kSerialReadBuffer = 0x28;
constexpr size_t kVendorHeaderSize = 2;
constexpr size_t kSerialSize = 12;
constexpr size_t kMinSerialLength = 11;
// The diagnostic parameter list that prepares the scanner for a serial number write.
constexpr std::array<uint8_t, 4> kPrepareSerialWrite = {0x00, 0x01, 0x00, 0x00};
constexpr int32_t kReadDone = 0;
constexpr int32_t kReadShort = 2;

// The vendor identification list as the scanner offers it.
struct VendorList {
  size_t entrySize = 0;
  size_t count = 0;  // 0 = the scanner offers no list
  std::vector<std::string> entries;
};

std::string WithoutTrailingSpace(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n' || text.back() == '\v' || text.back() == '\f')) {
    text.pop_back();
  }
  return text;
}

void ShowError(DownloadEngine& engine, const std::string& text) {
  engine.prompts().MessageBox(text, "", PromptIcon::Error, PromptButtons::Ok);
}

std::string ReadFailureText(DownloadEngine& engine, int32_t scannerId) {
  return "Unable to read scanner information (" + LastAscText(engine.scanLib(), scannerId) + ")!";
}

// Reads the header and, when the scanner offers entries, header and entries once more. Only
// bytes the header accounts for are looked at: each text ends at its terminator or at the end of
// its entry. A list shorter than its header says (answer 2) is unreadable, and so is one of
// entries of size 0, which hold no text at all (not read). False with messageText set; an
// unreadable list behind a readable header shows its box first.
bool ReadVendorList(DownloadEngine& engine, int32_t scannerId, VendorList& list) {
  ScanLibrary& lib = engine.scanLib();
  std::array<uint8_t, kVendorHeaderSize> header{};
  if (lib.scanReadBuffer(scannerId, header.data(), 1, kVendorBuffer, 0,
                         static_cast<int32_t>(header.size())) != kReadDone) {
    engine.messageText = ReadFailureText(engine, scannerId);
    return false;
  }
  list.entrySize = header[0];
  list.count = header[1];
  if (list.count == 0) return true;

  // At most 255 entries of 255 bytes (65027 bytes with the header): any header fits one read.
  std::vector<uint8_t> record(kVendorHeaderSize + list.entrySize * list.count, 0);
  if (list.entrySize == 0 ||
      lib.scanReadBuffer(scannerId, record.data(), 1, kVendorBuffer, 0,
                         static_cast<int32_t>(record.size())) != kReadDone) {
    ShowError(engine, "Unable to read scanner information!");
    engine.messageText = ReadFailureText(engine, scannerId);
    return false;
  }
  for (size_t i = 0; i < list.count; ++i) {
    list.entries.push_back(
        FieldText(record.data() + kVendorHeaderSize + i * list.entrySize, list.entrySize));
  }
  return true;
}

// Shows the dialog until its entries pass the checks. False when the user cancelled.
bool EditUntilValid(DownloadEngine& engine, ProductSettingsForm& form) {
  for (;;) {
    if (!engine.prompts().EditProductSettings(form)) return false;
    if (form.hasVendorList && form.vendorText.empty()) {
      ShowError(engine, "Invalid Vendor ID!");
      continue;
    }
    // Counted in the scanner's 8-bit characters, as they are written.
    const size_t length = Utf8ToCp1252(form.serialNumber).size();
    if (length != 0 && length < kMinSerialLength) {
      ShowError(engine, "Invalid Serial Number!");
      continue;
    }
    return true;
  }
}

// The chosen vendor text, zero-filled to the entry size and always terminated.
std::vector<uint8_t> VendorRecord(const std::string& vendorText, size_t entrySize) {
  std::vector<uint8_t> record(entrySize, 0);
  const std::string text = Utf8ToCp1252(vendorText);
  std::memcpy(record.data(), text.data(), std::min(text.size(), entrySize - 1));
  return record;
}

}  // namespace

int ChangeProductIdentity(DownloadEngine& engine, int32_t scannerId, JobChanges* changes) {
  VendorList list;
  if (!ReadVendorList(engine, scannerId, list)) return -1;

  const ScannerEntry& entry = engine.SelectedEntry();
  ProductSettingsForm form;
  form.hasVendorList = list.count != 0;
  form.vendorList = list.entries;
  form.vendorText = entry.vendorName;
  form.serialNumber = entry.serialNumber == kNoneText ? std::string() : entry.serialNumber;
  if (!EditUntilValid(engine, form)) return -2;

  ScanLibrary& lib = engine.scanLib();
  bool vendorWritten = false;
  if (form.hasVendorList && WithoutTrailingSpace(form.vendorText) != entry.vendorName) {
    const std::vector<uint8_t> record = VendorRecord(form.vendorText, list.entrySize);
    if (lib.scanWriteBuffer(scannerId, record.data(), 1, kVendorBuffer, 0,
                            static_cast<int32_t>(record.size())) != 0) {
      engine.messageText =
          "Unable to write vendor information (" + LastAscText(lib, scannerId) + ")!";
      return -1;
    }
    vendorWritten = true;
    if (changes != nullptr) changes->identity = true;
  }

  const bool serialChanged = form.serialNumber.empty() ? entry.serialNumber != kNoneText
                                                       : form.serialNumber != entry.serialNumber;
  if (!serialChanged) return vendorWritten ? 1 : 0;
  bool accepted = false;
  const int written = WriteSerialNumber(engine, scannerId, form.serialNumber, &accepted);
  if (accepted && changes != nullptr) changes->identity = true;
  if (written == 1) return 1;
  engine.messageText = "Unable to write serial information (" + LastAscText(lib, scannerId) + ")!";
  return -1;
}

int WriteSerialNumber(DownloadEngine& engine, int32_t scannerId, const std::string& serialNumber,
                      bool* accepted) {
  ScanLibrary& lib = engine.scanLib();
  std::string text = Utf8ToCp1252(serialNumber);
  if (text.size() > kSerialSize) text.resize(kSerialSize);
  std::array<uint8_t, kSerialSize + 1> buffer{};
  std::memcpy(buffer.data(), text.data(), text.size());

  // Neither answer decides: the read-back does.
  lib.scanSendDiagnostic(scannerId, kPrepareSerialWrite.data(),
                         static_cast<int32_t>(kPrepareSerialWrite.size()));
  const bool written = lib.scanWriteBuffer(scannerId, buffer.data(), 1, kSerialWriteBuffer, 0,
                                          static_cast<int32_t>(kSerialSize)) == 0;
  if (accepted != nullptr) *accepted = written;

  buffer.fill(0);
  const int32_t read = lib.scanReadBuffer(scannerId, buffer.data(), 1, kSerialReadBuffer, 0,
                                          static_cast<int32_t>(kSerialSize));
  // A read that failed proves nothing, not even a cleared number.
  if (read != kReadDone && read != kReadShort) return -1;
  // The buffer's last byte stays zero: the text ends inside it.
  if (std::string(reinterpret_cast<const char*>(buffer.data())) != text) return -1;
  // A cleared number reads as the search writes it, so that the scanner is found again after
  // its reboot.
  engine.SelectedEntry().serialNumber = text.empty() ? kNoneText : Cp1252ToUtf8(text);
  return 1;
}

}  // namespace pellamar
