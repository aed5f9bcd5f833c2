// The process-wide binding to the scanner access library, loaded at run time.
#pragma once

#include <cstdint>
#include <string>

#include "engine/scan_library.h"
#include "platform/dynamic_library.h"
#include "scanner/qel_scan_api.h"

namespace pellamar {

// Environment variable naming the library file; unset means the system loader's search for
// kDefaultScanLibraryName. There is no fallback to any other library.
inline constexpr const char* kScanLibraryVariable = "QEL_SCAN_LIBRARY";
inline constexpr const char* kDefaultScanLibraryName = "libqel_scan_2000.so";

// The real scanner library: one per process (the loaded library is process-wide). Each operation
// forwards arguments and result; when the library is not loaded or lacks the entry point, it calls
// nothing and answers its default. No lock: one worker at a time uses it, the user-interface
// thread only while none runs.
class ScanLibraryBinding final : public ScanLibrary {
 public:
  static ScanLibraryBinding& Instance();

  // Loads the library and resolves the 32 entry points; called by scanOpenLib when not loaded.
  bool LoadScanLibrary();
  bool IsLoaded() const { return loaded_; }
  // The loaded library's file; empty when none is loaded.
  std::string LibraryPath() const { return loaded_ ? library_.Path() : std::string(); }
  // Unloads a library that was loaded but never opened (scanCloseLib unloads an open one).
  void UnloadScanLibrary();
  // The loader's error text of the last failed load; empty after a close.
  std::string LoadError() const override { return loadError_; }
  // An extra symbol of the loaded library (for simulator controls); null when absent.
  void* ExtraSymbol(const char* name) const;

  int32_t scanOpenLib() override;
  int32_t scanCloseLib() override;  // also unloads the library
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
  ScanLibraryBinding() = default;

  struct EntryPoints {
    scanOpenLib_fn scanOpenLib = nullptr;
    scanCloseLib_fn scanCloseLib = nullptr;
    scanRescanScsiBus_fn scanRescanScsiBus = nullptr;
    scanGetNextScanner_fn scanGetNextScanner = nullptr;
    scanOpenScanner_fn scanOpenScanner = nullptr;
    scanCloseScanner_fn scanCloseScanner = nullptr;
    scanGetLastAsc_fn scanGetLastAsc = nullptr;
    scanGetHardwareType_fn scanGetHardwareType = nullptr;
    scanGetHostIp_fn scanGetHostIp = nullptr;
    scanGetHostName_fn scanGetHostName = nullptr;
    scanTestUnitReady_fn scanTestUnitReady = nullptr;
    scanReserveUnit_fn scanReserveUnit = nullptr;
    scanReleaseUnit_fn scanReleaseUnit = nullptr;
    scanInquiry_fn scanInquiry = nullptr;
    scanInquiryPage_fn scanInquiryPage = nullptr;
    scanScan_fn scanScan = nullptr;
    scanRead_fn scanRead = nullptr;
    scanSend_fn scanSend = nullptr;
    scanSetWindow_fn scanSetWindow = nullptr;
    scanObjectPosition_fn scanObjectPosition = nullptr;
    scanWriteBuffer_fn scanWriteBuffer = nullptr;
    scanReadBuffer_fn scanReadBuffer = nullptr;
    scanReceiveDiagnostic_fn scanReceiveDiagnostic = nullptr;
    scanSendDiagnostic_fn scanSendDiagnostic = nullptr;
    scanGetErrorMessage_fn scanGetErrorMessage = nullptr;
    scanGetDiagnosticsErrorMessage_fn scanGetDiagnosticsErrorMessage = nullptr;
    scanApplicationAccountInfo_fn scanApplicationAccountInfo = nullptr;
    scanGetScannerNameToDisplay_fn scanGetScannerNameToDisplay = nullptr;
    logApplicationAccountInfo_fn logApplicationAccountInfo = nullptr;
    scanReserveLib_fn scanReserveLib = nullptr;
    scanReleaseLib_fn scanReleaseLib = nullptr;
    scanApplyDataProcessing_fn scanApplyDataProcessing = nullptr;
  };

  DynamicLibrary library_;
  bool loaded_ = false;
  std::string loadError_;
  EntryPoints entry_;
};

}  // namespace pellamar
