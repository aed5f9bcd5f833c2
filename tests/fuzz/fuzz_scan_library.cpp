/*
 * Plays the scanner library for the engine, taking results and data from the fuzz input. Most
 * calls go through Answer, which counts the call and turns one byte into a result code; reads go
 * on through Fill, which also writes the buffer and remembers what it gave. Open scanners, writes
 * and the last read are kept so that a target can compare them with what the engine did. Since all
 * calls draw on one input, adding or dropping a draw changes the meaning of the bytes after it.
 */
#include "fuzz_scan_library.h"

#include <cstring>
#include <string>

#include "scanner/qel_scan_api.h"

namespace pellamar::fuzz {

// Looks up without inserting, so an operation that was never called gives 0.
int FuzzScanLibrary::Count(const char* op) const {
  const auto it = counts_.find(op);
  return it == counts_.end() ? 0 : it->second;
}

// Of the 256 byte values, 192 give success, 24 a short record, 16 give -1, and 8 each give
// reserved and busy. The last 8 come back as their own value, 248 to 255, as codes outside the
// named ones. Used-up input reads as 0 and so lands on success.
int32_t FuzzScanLibrary::Answer(const char* op) {
  Used(op);
  const uint8_t b = input_.Byte();
  if (b < 0xC0) return QEL_SCAN_OK;
  if (b < 0xD8) return QEL_SCAN_SHORT_RECORD;
  if (b < 0xE8) return -1;
  if (b < 0xF0) return QEL_SCAN_RESERVED;
  if (b < 0xF8) return QEL_SCAN_BUSY;
  return static_cast<int32_t>(b);
}

// The result byte is drawn first, then FillRecord's mode byte and data. A length of 0 draws the
// result byte only and allows a null buffer.
int32_t FuzzScanLibrary::Fill(const char* op, uint8_t* buffer, int32_t length) {
  const int32_t result = Answer(op);
  FUZZ_CHECK(length >= 0, std::string(op) + " with length " + std::to_string(length));
  if (length > 0) {
    FUZZ_CHECK(buffer != nullptr, std::string(op) + " into a null buffer");
    input_.FillRecord(buffer, static_cast<size_t>(length));
  }
  // Replaced on each fill, also after a failure result or a length of 0, where the data is empty.
  lastRead_ = {result, std::vector<uint8_t>(buffer, buffer + (length > 0 ? length : 0))};
  return result;
}

int32_t FuzzScanLibrary::FillText(const char* op, char* buffer, int32_t length) {
  const int32_t result = Fill(op, reinterpret_cast<uint8_t*>(buffer), length);
  // The library's texts end inside the buffer.
  if (length > 0) buffer[length - 1] = '\0';
  return result;
}

int32_t FuzzScanLibrary::scanOpenLib() { return Answer("scanOpenLib"); }
int32_t FuzzScanLibrary::scanCloseLib() { return Answer("scanCloseLib"); }
int32_t FuzzScanLibrary::scanRescanScsiBus() { return Answer("scanRescanScsiBus"); }

int32_t FuzzScanLibrary::scanGetNextScanner(int32_t* scannerId, int32_t* alreadyOpen,
                                            int32_t first) {
  Used("scanGetNextScanner");
  // A restart resets only the count; the input goes on from where it is, so a second pass can list
  // other scanners.
  if (first != 0) enumerated_ = 0;
  // The Empty test has to come first: Byte gives 0 on used-up input, which would pass as one more
  // scanner until the limit of 300. The ids below are taken modulo 8, so one enumeration can
  // report the same id more than once.
  if (input_.Empty() || enumerated_ >= kMaxEnumerated || input_.Byte() >= 0xF0) return 1;
  ++enumerated_;
  *scannerId = static_cast<int32_t>(input_.Byte() % 8);
  *alreadyOpen = input_.Byte() >= 0xF0 ? 1 : 0;
  return QEL_SCAN_OK;
}

int32_t FuzzScanLibrary::scanOpenScanner(int32_t id) {
  const int32_t result = Answer("scanOpenScanner");
  // A failed open leaves no entry. The set keeps duplicates, so an id opened twice needs two
  // closes before it is gone.
  if (result == QEL_SCAN_OK) open_.insert(id);
  return result;
}

int32_t FuzzScanLibrary::scanCloseScanner(int32_t id) {
  Used("scanCloseScanner");
  const auto it = open_.find(id);
  // Erasing by iterator removes one entry; erasing by id would drop every open of that scanner at
  // once. Closing an id that is not open changes nothing and still succeeds.
  if (it != open_.end()) open_.erase(it);
  return QEL_SCAN_OK;
}

// Any 32-bit value can come back, negative ones included, and it need not fit the result of the
// call before.
int32_t FuzzScanLibrary::scanGetLastAsc(int32_t) {
  Used("scanGetLastAsc");
  return static_cast<int32_t>(input_.U32());
}

int32_t FuzzScanLibrary::scanGetHardwareType(int32_t) {
  Used("scanGetHardwareType");
  return static_cast<int32_t>(input_.Byte() % 8);
}

int32_t FuzzScanLibrary::scanGetHostIp(int32_t, char* buffer, int32_t length) {
  return FillText("scanGetHostIp", buffer, length);
}
int32_t FuzzScanLibrary::scanGetHostName(int32_t, char* buffer, int32_t length) {
  return FillText("scanGetHostName", buffer, length);
}
int32_t FuzzScanLibrary::scanTestUnitReady(int32_t) { return Answer("scanTestUnitReady"); }
int32_t FuzzScanLibrary::scanReserveUnit(int32_t) { return Answer("scanReserveUnit"); }
int32_t FuzzScanLibrary::scanReleaseUnit(int32_t) { return Answer("scanReleaseUnit"); }

int32_t FuzzScanLibrary::scanInquiry(int32_t, uint8_t* buffer, int32_t length) {
  return Fill("scanInquiry", buffer, length);
}
int32_t FuzzScanLibrary::scanInquiryPage(int32_t, uint8_t* buffer, int32_t length, int32_t) {
  return Fill("scanInquiryPage", buffer, length);
}
int32_t FuzzScanLibrary::scanScan(int32_t) { return Answer("scanScan"); }

int32_t FuzzScanLibrary::scanRead(int32_t, uint8_t* buffer, int32_t length, int32_t, int32_t,
                                  int32_t* transferred) {
  const int32_t result = Fill("scanRead", buffer, length);
  // Reports the full length even when the result is a failure or a short record, so the count
  // alone does not tell the caller whether the read worked.
  if (transferred != nullptr) *transferred = length;
  return result;
}

int32_t FuzzScanLibrary::scanSend(int32_t, const uint8_t*, int32_t, int32_t, int32_t) {
  return Answer("scanSend");
}
int32_t FuzzScanLibrary::scanSetWindow(int32_t, const uint8_t*, int32_t) {
  return Answer("scanSetWindow");
}
int32_t FuzzScanLibrary::scanObjectPosition(int32_t, int32_t) { return Answer("scanObjectPosition"); }

int32_t FuzzScanLibrary::scanWriteBuffer(int32_t, const uint8_t* data, int32_t, int32_t bufferId,
                                         int32_t, int32_t length) {
  // Must come before the copy below, which relies on a length that is not negative and on data
  // being there when the length is above 0.
  FUZZ_CHECK(length >= 0 && (length == 0 || data != nullptr),
             "scanWriteBuffer with length " + std::to_string(length));
  // Copying reads every byte the tool claims to send.
  writes_.push_back({bufferId, std::vector<uint8_t>(data, data + length)});
  // Drawn after the write is stored, so writes() also holds those that were answered with a
  // failure.
  return Answer("scanWriteBuffer");
}

int32_t FuzzScanLibrary::scanReadBuffer(int32_t, uint8_t* buffer, int32_t, int32_t, int32_t,
                                        int32_t length) {
  return Fill("scanReadBuffer", buffer, length);
}
int32_t FuzzScanLibrary::scanReceiveDiagnostic(int32_t, uint8_t* buffer, int32_t length) {
  return Fill("scanReceiveDiagnostic", buffer, length);
}
int32_t FuzzScanLibrary::scanSendDiagnostic(int32_t, const uint8_t* parameters, int32_t length) {
  FUZZ_CHECK(length >= 0, "scanSendDiagnostic with length " + std::to_string(length));
  // The copy is thrown away at once; making it reads all the stated bytes, so that a sanitizer can
  // report parameters shorter than their length.
  if (length > 0) (void)std::vector<uint8_t>(parameters, parameters + length);
  return Answer("scanSendDiagnostic");
}
int32_t FuzzScanLibrary::scanGetErrorMessage(int32_t, char* buffer, int32_t length) {
  return FillText("scanGetErrorMessage", buffer, length);
}
int32_t FuzzScanLibrary::scanGetDiagnosticsErrorMessage(int32_t, char* buffer, int32_t length) {
  return FillText("scanGetDiagnosticsErrorMessage", buffer, length);
}
int32_t FuzzScanLibrary::scanApplicationAccountInfo(const char*, const char*) {
  return Answer("scanApplicationAccountInfo");
}
int32_t FuzzScanLibrary::scanGetScannerNameToDisplay(int32_t, char* buffer, int32_t length) {
  return FillText("scanGetScannerNameToDisplay", buffer, length);
}
int32_t FuzzScanLibrary::logApplicationAccountInfo(const char*, const char*) {
  return Answer("logApplicationAccountInfo");
}
// Only QEL_SCAN_OK becomes true; a short record or busy code counts as false here, as does any
// other code.
bool FuzzScanLibrary::scanReserveLib() { return Answer("scanReserveLib") == QEL_SCAN_OK; }
bool FuzzScanLibrary::scanReleaseLib() { return Answer("scanReleaseLib") == QEL_SCAN_OK; }
int32_t FuzzScanLibrary::scanApplyDataProcessing(int32_t) {
  return Answer("scanApplyDataProcessing");
}

}  // namespace pellamar::fuzz
