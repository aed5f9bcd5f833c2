/*
 * Forwards each scanner library operation to a function pointer found at run time. LoadScanLibrary
 * opens the file, fills entry_ and sets loaded_; the wrappers then pass both to Forward, which
 * calls the pointer or answers a default. scanOpenLib loads on demand, so it comes before the
 * other operations, which do not load anything themselves. scanCloseLib and UnloadScanLibrary
 * clear the pointers and the flag together, which puts the wrappers back on their not-loaded
 * defaults.
 */
#include "scanner/scan_library_binding.h"

#include <cstdlib>
#include <type_traits>

namespace pellamar {

namespace {

// Calls fn when the library is loaded and exports it; otherwise answers the column's default.
template <typename R, typename Fn, typename... Args>
R Forward(bool loaded, Fn fn, R notLoaded, R missing, Args... args) {
  // The loaded test comes first because entry_ is empty while nothing is loaded, and a null test
  // alone could not tell the two cases apart: scanRescanScsiBus answers kNotLoaded without a
  // library but QEL_SCAN_BUSY when a loaded one lacks the symbol.
  if (!loaded) return notLoaded;
  if (fn == nullptr) return missing;
  // The compiler deduces R from both defaults, so they must have the same type; the cast then
  // brings the library's own return type to it.
  return static_cast<R>(fn(args...));
}

constexpr int32_t kNotLoaded = QEL_SCAN_NOT_LOADED;

}  // namespace

ScanLibraryBinding& ScanLibraryBinding::Instance() {
  // Never destroyed: nothing unloads the library behind a late caller during process exit.
  static ScanLibraryBinding* instance = new ScanLibraryBinding();
  return *instance;
}

// Answers false only when the file cannot be opened. An absent symbol does not fail the load: its
// pointer is null and just that operation answers its default.
bool ScanLibraryBinding::LoadScanLibrary() {
  // Pointers of an earlier load must never survive a failed load.
  entry_ = EntryPoints{};
  loaded_ = false;
  const char* configured = std::getenv(kScanLibraryVariable);
  // A variable that is set but empty counts as unset, so the name passed on is never an empty
  // string.
  const std::string name =
      (configured != nullptr && configured[0] != '\0') ? configured : kDefaultScanLibraryName;
  if (!library_.Open(name)) {
    loadError_ = library_.LastError();
    return false;
  }
  loadError_.clear();

  auto resolve = [this](auto& pointer, const char* symbol) {
    // The target type comes from the member itself, with the reference stripped. The compiler
    // cannot check the symbol's real signature, so each name below must stay paired with the
    // member of the same name.
    pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(library_.Symbol(symbol));
  };
  resolve(entry_.scanOpenLib, "scanOpenLib");
  resolve(entry_.scanCloseLib, "scanCloseLib");
  resolve(entry_.scanRescanScsiBus, "scanRescanScsiBus");
  resolve(entry_.scanGetNextScanner, "scanGetNextScanner");
  resolve(entry_.scanOpenScanner, "scanOpenScanner");
  resolve(entry_.scanCloseScanner, "scanCloseScanner");
  resolve(entry_.scanGetLastAsc, "scanGetLastAsc");
  resolve(entry_.scanGetHardwareType, "scanGetHardwareType");
  resolve(entry_.scanGetHostIp, "scanGetHostIp");
  resolve(entry_.scanGetHostName, "scanGetHostName");
  resolve(entry_.scanTestUnitReady, "scanTestUnitReady");
  resolve(entry_.scanReserveUnit, "scanReserveUnit");
  resolve(entry_.scanReleaseUnit, "scanReleaseUnit");
  resolve(entry_.scanInquiry, "scanInquiry");
  resolve(entry_.scanInquiryPage, "scanInquiryPage");
  resolve(entry_.scanScan, "scanScan");
  resolve(entry_.scanRead, "scanRead");
  resolve(entry_.scanSend, "scanSend");
  resolve(entry_.scanSetWindow, "scanSetWindow");
  resolve(entry_.scanObjectPosition, "scanObjectPosition");
  resolve(entry_.scanWriteBuffer, "scanWriteBuffer");
  resolve(entry_.scanReadBuffer, "scanReadBuffer");
  resolve(entry_.scanReceiveDiagnostic, "scanReceiveDiagnostic");
  resolve(entry_.scanSendDiagnostic, "scanSendDiagnostic");
  resolve(entry_.scanGetErrorMessage, "scanGetErrorMessage");
  resolve(entry_.scanGetDiagnosticsErrorMessage, "scanGetDiagnosticsErrorMessage");
  resolve(entry_.scanApplicationAccountInfo, "scanApplicationAccountInfo");
  resolve(entry_.scanGetScannerNameToDisplay, "scanGetScannerNameToDisplay");
  resolve(entry_.logApplicationAccountInfo, "logApplicationAccountInfo");
  resolve(entry_.scanReserveLib, "scanReserveLib");
  resolve(entry_.scanReleaseLib, "scanReleaseLib");
  resolve(entry_.scanApplyDataProcessing, "scanApplyDataProcessing");

  // Set last, once the pointers are filled, because Forward tests this flag before it looks at a
  // pointer.
  loaded_ = true;
  return true;
}

void ScanLibraryBinding::UnloadScanLibrary() {
  // The pointers lead into the library's code, so they are dropped before Close can unmap it.
  // loadError_ keeps its text here, unlike in scanCloseLib.
  entry_ = EntryPoints{};
  loaded_ = false;
  library_.Close();
}

void* ScanLibraryBinding::ExtraSymbol(const char* name) const {
  return loaded_ ? library_.Symbol(name) : nullptr;
}

int32_t ScanLibraryBinding::scanOpenLib() {
  // A failed load needs no branch of its own: loaded_ stays false and Forward answers kNotLoaded,
  // with the reason in LoadError. A library already loaded is not loaded again.
  if (!loaded_) LoadScanLibrary();
  return Forward(loaded_, entry_.scanOpenLib, kNotLoaded, kNotLoaded);
}

int32_t ScanLibraryBinding::scanCloseLib() {
  // Without an export to call, nothing is unloaded and the state stays as it is.
  if (!loaded_ || entry_.scanCloseLib == nullptr) return kNotLoaded;
  // The result is kept before the library goes away. The unload below follows whatever the result
  // is, so a later scanOpenLib loads the file afresh.
  const int32_t result = entry_.scanCloseLib();
  library_.Close();
  loaded_ = false;
  loadError_.clear();
  entry_ = EntryPoints{};
  return result;
}

int32_t ScanLibraryBinding::scanRescanScsiBus() {
  return Forward(loaded_, entry_.scanRescanScsiBus, kNotLoaded, QEL_SCAN_BUSY);
}

// Callers pass 1 in first to start the enumeration and 0 to go on, and stop at the first nonzero
// result. When nothing is called, scannerId and alreadyOpen are left as the caller set them.
int32_t ScanLibraryBinding::scanGetNextScanner(int32_t* scannerId, int32_t* alreadyOpen,
                                               int32_t first) {
  return Forward(loaded_, entry_.scanGetNextScanner, kNotLoaded, QEL_SCAN_BUSY, scannerId,
                 alreadyOpen, first);
}

int32_t ScanLibraryBinding::scanOpenScanner(int32_t id) {
  return Forward(loaded_, entry_.scanOpenScanner, kNotLoaded, kNotLoaded, id);
}

int32_t ScanLibraryBinding::scanCloseScanner(int32_t id) {
  return Forward(loaded_, entry_.scanCloseScanner, kNotLoaded, kNotLoaded, id);
}

int32_t ScanLibraryBinding::scanGetLastAsc(int32_t id) {
  return Forward(loaded_, entry_.scanGetLastAsc, kNotLoaded, kNotLoaded, id);
}

// Both defaults are 2, not an error code: callers take the result as a connection kind, which
// ExamineScanner passes to ConnectionText and FindScannerAgain compares with the selected entry's.
int32_t ScanLibraryBinding::scanGetHardwareType(int32_t id) {
  return Forward(loaded_, entry_.scanGetHardwareType, int32_t{2}, int32_t{2}, id);
}

int32_t ScanLibraryBinding::scanGetHostIp(int32_t id, char* buffer, int32_t length) {
  return Forward(loaded_, entry_.scanGetHostIp, kNotLoaded, kNotLoaded, id, buffer, length);
}

int32_t ScanLibraryBinding::scanGetHostName(int32_t id, char* buffer, int32_t length) {
  return Forward(loaded_, entry_.scanGetHostName, kNotLoaded, kNotLoaded, id, buffer, length);
}

int32_t ScanLibraryBinding::scanTestUnitReady(int32_t id) {
  return Forward(loaded_, entry_.scanTestUnitReady, kNotLoaded, kNotLoaded, id);
}

int32_t ScanLibraryBinding::scanReserveUnit(int32_t id) {
  return Forward(loaded_, entry_.scanReserveUnit, kNotLoaded, kNotLoaded, id);
}

int32_t ScanLibraryBinding::scanReleaseUnit(int32_t id) {
  return Forward(loaded_, entry_.scanReleaseUnit, kNotLoaded, kNotLoaded, id);
}

int32_t ScanLibraryBinding::scanInquiry(int32_t id, uint8_t* buffer, int32_t length) {
  return Forward(loaded_, entry_.scanInquiry, kNotLoaded, kNotLoaded, id, buffer, length);
}

int32_t ScanLibraryBinding::scanInquiryPage(int32_t id, uint8_t* buffer, int32_t length,
                                            int32_t pageCode) {
  return Forward(loaded_, entry_.scanInquiryPage, kNotLoaded, kNotLoaded, id, buffer, length,
                 pageCode);
}

int32_t ScanLibraryBinding::scanScan(int32_t id) {
  return Forward(loaded_, entry_.scanScan, kNotLoaded, kNotLoaded, id);
}

// When nothing is called, buffer and transferred stay unwritten, so a caller that ignores the
// result must set them first, as ExamineScanner does with its readiness byte.
int32_t ScanLibraryBinding::scanRead(int32_t id, uint8_t* buffer, int32_t length, int32_t dataType,
                          int32_t qualifier, int32_t* transferred) {
  return Forward(loaded_, entry_.scanRead, kNotLoaded, kNotLoaded, id, buffer, length, dataType,
                 qualifier, transferred);
}

int32_t ScanLibraryBinding::scanSend(int32_t id, const uint8_t* data, int32_t length,
                                     int32_t dataType, int32_t qualifier) {
  return Forward(loaded_, entry_.scanSend, kNotLoaded, kNotLoaded, id, data, length, dataType,
                 qualifier);
}

int32_t ScanLibraryBinding::scanSetWindow(int32_t id, const uint8_t* window, int32_t length) {
  return Forward(loaded_, entry_.scanSetWindow, kNotLoaded, kNotLoaded, id, window, length);
}

int32_t ScanLibraryBinding::scanObjectPosition(int32_t id, int32_t position) {
  return Forward(loaded_, entry_.scanObjectPosition, kNotLoaded, kNotLoaded, id, position);
}

// mode comes before bufferId, and offset before length; all four are int32_t, so swapped arguments
// would still compile.
int32_t ScanLibraryBinding::scanWriteBuffer(int32_t id, const uint8_t* data, int32_t mode,
                                            int32_t bufferId, int32_t offset, int32_t length) {
  return Forward(loaded_, entry_.scanWriteBuffer, kNotLoaded, kNotLoaded, id, data, mode, bufferId,
                 offset, length);
}

int32_t ScanLibraryBinding::scanReadBuffer(int32_t id, uint8_t* buffer, int32_t mode,
                                           int32_t bufferId, int32_t offset, int32_t length) {
  return Forward(loaded_, entry_.scanReadBuffer, kNotLoaded, kNotLoaded, id, buffer, mode,
                 bufferId, offset, length);
}

int32_t ScanLibraryBinding::scanReceiveDiagnostic(int32_t id, uint8_t* buffer, int32_t length) {
  return Forward(loaded_, entry_.scanReceiveDiagnostic, kNotLoaded, kNotLoaded, id, buffer,
                 length);
}

int32_t ScanLibraryBinding::scanSendDiagnostic(int32_t id, const uint8_t* parameters,
                                               int32_t length) {
  return Forward(loaded_, entry_.scanSendDiagnostic, kNotLoaded, kNotLoaded, id, parameters,
                 length);
}

int32_t ScanLibraryBinding::scanGetErrorMessage(int32_t code, char* buffer, int32_t length) {
  return Forward(loaded_, entry_.scanGetErrorMessage, kNotLoaded, kNotLoaded, code, buffer,
                 length);
}

int32_t ScanLibraryBinding::scanGetDiagnosticsErrorMessage(int32_t code, char* buffer,
                                                           int32_t length) {
  return Forward(loaded_, entry_.scanGetDiagnosticsErrorMessage, kNotLoaded, kNotLoaded, code,
                 buffer, length);
}

// A loaded library without this symbol answers 0, the value callers of other operations take as
// success, so its absence does not look like a failure.
int32_t ScanLibraryBinding::scanApplicationAccountInfo(const char* application,
                                                       const char* account) {
  return Forward(loaded_, entry_.scanApplicationAccountInfo, kNotLoaded, int32_t{0}, application,
                 account);
}

// A loaded library without the symbol answers 50 rather than kNotLoaded, and buffer is left
// unwritten.
int32_t ScanLibraryBinding::scanGetScannerNameToDisplay(int32_t id, char* buffer, int32_t length) {
  return Forward(loaded_, entry_.scanGetScannerNameToDisplay, kNotLoaded, int32_t{50}, id, buffer,
                 length);
}

int32_t ScanLibraryBinding::logApplicationAccountInfo(const char* application,
                                                      const char* account) {
  return Forward(loaded_, entry_.logApplicationAccountInfo, kNotLoaded, kNotLoaded, application,
                 account);
}

// Both defaults are false, meaning not reserved, so LibraryLock does not become held without a
// library.
bool ScanLibraryBinding::scanReserveLib() {
  return Forward(loaded_, entry_.scanReserveLib, false, false);
}

bool ScanLibraryBinding::scanReleaseLib() {
  return Forward(loaded_, entry_.scanReleaseLib, false, false);
}

int32_t ScanLibraryBinding::scanApplyDataProcessing(int32_t mode) {
  return Forward(loaded_, entry_.scanApplyDataProcessing, kNotLoaded, int32_t{0}, mode);
}

}  // namespace pellamar
