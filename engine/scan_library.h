// The scanner access library as the engine sees it: one operation per entry point.
#pragma once

#include <cstdint>
#include <string>

namespace pellamar {

// Each operation has the name, arguments and result of the library's entry point. The real one
// (scanner/scan_library_binding.h) forwards to the library loaded at run time and answers fixed defaults when
// it is not loaded or lacks the entry point; tests put a fault-injecting wrapper in between.
//
// Threads: one worker at a time calls it, the user-interface thread only while no worker runs
// (the engine's idle event orders them); implementations need no lock of their own.
class ScanLibrary {
 public:
  virtual ~ScanLibrary() = default;

  virtual int32_t scanOpenLib() = 0;
  virtual int32_t scanCloseLib() = 0;
  virtual int32_t scanRescanScsiBus() = 0;
  // 0 = an identifier was stored; nonzero = no more scanners. first = 1 restarts the walk.
  virtual int32_t scanGetNextScanner(int32_t* scannerId, int32_t* alreadyOpen, int32_t first) = 0;
  virtual int32_t scanOpenScanner(int32_t id) = 0;
  virtual int32_t scanCloseScanner(int32_t id) = 0;
  virtual int32_t scanGetLastAsc(int32_t id) = 0;
  virtual int32_t scanGetHardwareType(int32_t id) = 0;
  virtual int32_t scanGetHostIp(int32_t id, char* buffer, int32_t length) = 0;
  virtual int32_t scanGetHostName(int32_t id, char* buffer, int32_t length) = 0;
  virtual int32_t scanTestUnitReady(int32_t id) = 0;
  virtual int32_t scanReserveUnit(int32_t id) = 0;
  virtual int32_t scanReleaseUnit(int32_t id) = 0;
  virtual int32_t scanInquiry(int32_t id, uint8_t* buffer, int32_t length) = 0;
  virtual int32_t scanInquiryPage(int32_t id, uint8_t* buffer, int32_t length,
                                  int32_t pageCode) = 0;
  virtual int32_t scanScan(int32_t id) = 0;
  virtual int32_t scanRead(int32_t id, uint8_t* buffer, int32_t length, int32_t dataType,
                           int32_t qualifier, int32_t* transferred) = 0;
  virtual int32_t scanSend(int32_t id, const uint8_t* data, int32_t length, int32_t dataType,
                           int32_t qualifier) = 0;
  virtual int32_t scanSetWindow(int32_t id, const uint8_t* window, int32_t length) = 0;
  virtual int32_t scanObjectPosition(int32_t id, int32_t position) = 0;
  virtual int32_t scanWriteBuffer(int32_t id, const uint8_t* data, int32_t mode,
                                  int32_t bufferId, int32_t offset, int32_t length) = 0;
  virtual int32_t scanReadBuffer(int32_t id, uint8_t* buffer, int32_t mode, int32_t bufferId,
                                 int32_t offset, int32_t length) = 0;
  virtual int32_t scanReceiveDiagnostic(int32_t id, uint8_t* buffer, int32_t length) = 0;
  virtual int32_t scanSendDiagnostic(int32_t id, const uint8_t* parameters, int32_t length) = 0;
  virtual int32_t scanGetErrorMessage(int32_t code, char* buffer, int32_t length) = 0;
  virtual int32_t scanGetDiagnosticsErrorMessage(int32_t code, char* buffer, int32_t length) = 0;
  virtual int32_t scanApplicationAccountInfo(const char* application, const char* account) = 0;
  virtual int32_t scanGetScannerNameToDisplay(int32_t id, char* buffer, int32_t length) = 0;
  virtual int32_t logApplicationAccountInfo(const char* application, const char* account) = 0;
  virtual bool scanReserveLib() = 0;
  virtual bool scanReleaseLib() = 0;
  virtual int32_t scanApplyDataProcessing(int32_t mode) = 0;

  // Why the library could not be loaded (the system loader's own text); empty when it was, or
  // when nothing was tried. Not an entry point of the library.
  virtual std::string LoadError() const { return {}; }
};

}  // namespace pellamar
