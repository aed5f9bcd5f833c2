// A scanner library whose every answer comes from the fuzz input: result codes, enumerated
// scanners and the bytes of every record, page and text it is asked for.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "engine/scan_library.h"
#include "fuzz_support.h"

namespace pellamar::fuzz {

// A read fills exactly the length it is given, whatever the result, so a buffer shorter than its
// stated length is reported by AddressSanitizer. Once the input is used up, the enumeration ends
// and every other call answers success with zero bytes.
class FuzzScanLibrary final : public ScanLibrary {
 public:
  // Enumeration ends after this many scanners even while input remains.
  static constexpr int kMaxEnumerated = 300;

  explicit FuzzScanLibrary(FuzzInput& input) : input_(input) {}

  struct Write {
    int32_t bufferId;
    std::vector<uint8_t> data;
  };
  // The scanners opened (by scanOpenScanner answering 0) and not closed since.
  const std::multiset<int32_t>& openScanners() const { return open_; }
  // Writes through scanWriteBuffer, in order.
  const std::vector<Write>& writes() const { return writes_; }
  // The last answer that filled a buffer: its result and the bytes given.
  struct Read {
    int32_t result = 0;
    std::vector<uint8_t> data;
  };
  const Read& lastRead() const { return lastRead_; }
  // Calls by operation name.
  int Count(const char* op) const;

  int32_t scanOpenLib() override;
  int32_t scanCloseLib() override;
  int32_t scanRescanScsiBus() override;
  int32_t scanGetNextScanner(int32_t* scannerId, int32_t* alreadyOpen, int32_t first) override;
  int32_t scanOpenScanner(int32_t id) override;
  int32_t scanCloseScanner(int32_t id) override;
  int32_t scanGetLastAsc(int32_t id) override;
  int32_t scanGetHardwareType(int32_t id) override;
  int32_t scanGetHostIp(int32_t id, char* buffer, int32_t length) override;
  int32_t scanGetHostName(int32_t id, char* buffer, int32_t length) override;
  int32_t scanTestUnitReady(int32_t id) override;
  int32_t scanReserveUnit(int32_t id) override;
  int32_t scanReleaseUnit(int32_t id) override;
  int32_t scanInquiry(int32_t id, uint8_t* buffer, int32_t length) override;
  int32_t scanInquiryPage(int32_t id, uint8_t* buffer, int32_t length, int32_t pageCode) override;
  int32_t scanScan(int32_t id) override;
  int32_t scanRead(int32_t id, uint8_t* buffer, int32_t length, int32_t dataType,
                   int32_t qualifier, int32_t* transferred) override;
  int32_t scanSend(int32_t id, const uint8_t* data, int32_t length, int32_t dataType,
                   int32_t qualifier) override;
  int32_t scanSetWindow(int32_t id, const uint8_t* window, int32_t length) override;
  int32_t scanObjectPosition(int32_t id, int32_t position) override;
  int32_t scanWriteBuffer(int32_t id, const uint8_t* data, int32_t mode, int32_t bufferId,
                          int32_t offset, int32_t length) override;
  int32_t scanReadBuffer(int32_t id, uint8_t* buffer, int32_t mode, int32_t bufferId,
                         int32_t offset, int32_t length) override;
  int32_t scanReceiveDiagnostic(int32_t id, uint8_t* buffer, int32_t length) override;
  int32_t scanSendDiagnostic(int32_t id, const uint8_t* parameters, int32_t length) override;
  int32_t scanGetErrorMessage(int32_t code, char* buffer, int32_t length) override;
  int32_t scanGetDiagnosticsErrorMessage(int32_t code, char* buffer, int32_t length) override;
  int32_t scanApplicationAccountInfo(const char* application, const char* account) override;
  int32_t scanGetScannerNameToDisplay(int32_t id, char* buffer, int32_t length) override;
  int32_t logApplicationAccountInfo(const char* application, const char* account) override;
  bool scanReserveLib() override;
  bool scanReleaseLib() override;
  int32_t scanApplyDataProcessing(int32_t mode) override;

 private:
  // A result code: mostly success, sometimes a short record or a failure.
  int32_t Answer(const char* op);
  int32_t Fill(const char* op, uint8_t* buffer, int32_t length);
  int32_t FillText(const char* op, char* buffer, int32_t length);
  void Used(const char* op) { ++counts_[op]; }

  FuzzInput& input_;
  std::multiset<int32_t> open_;
  std::vector<Write> writes_;
  Read lastRead_;
  std::map<std::string, int> counts_;
  int enumerated_ = 0;
};

}  // namespace pellamar::fuzz
