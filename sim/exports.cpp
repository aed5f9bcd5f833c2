// The simulator's exported C entry points: the 32 names of the scanner access interface and the
// controls of sim_control.h. Each forwards to the process-wide Simulator.
#include <cstring>
#include <string>

#pragma GCC visibility push(default)
#include "scanner/qel_scan_api.h"
#include "sim/sim_control.h"
#pragma GCC visibility pop

#include "sim/call_count.h"
#include "sim/sample_package.h"
#include "sim/sim_codes.h"
#include "sim/simulator.h"

using qelsim::Simulator;

namespace {

// The qelSim controls reach the simulator through this function instead of Call, so that setting
// up or describing the simulator does not add to the count of library calls.
Simulator& Sim() { return Simulator::Instance(); }
// An entry point of the scanner access interface: counted (the kill knob), then forwarded.
Simulator& Call() {
  // Counting comes before the simulator is fetched and the operation runs, so a call that ends in
  // an error is counted as well.
  qelsim::CountLibraryCall();
  return Simulator::Instance();
}

// The simulator goes with the library's code: when the program unloads the library, and at the
// end of the process after every static destructor (so a late call from one still finds it).
__attribute__((destructor)) void UnloadSimulator() { Simulator::DestroyInstance(); }

// Looks up a fixed text and copies it with a terminating zero. An unlisted code still yields a
// text and the result 0; the one failure is a null buffer or a length below 1, which must be
// refused first because length - 1 is later converted to an unsigned size.
int32_t ErrorText(int32_t code, char* buffer, int32_t length) {
  if (buffer == nullptr || length <= 0) return qelsim::kBadArgument;
  const char* text;
  switch (code) {
    case 0: text = "No error"; break;
    case qelsim::kShortRecord: text = "Record shorter than requested"; break;
    case qelsim::kRejected: text = "Command refused by the scanner"; break;
    case qelsim::kBusy: text = "Library busy"; break;
    case qelsim::kReserved: text = "Reserved by another application"; break;
    case qelsim::kNoDevice: text = "Scanner not found"; break;
    case qelsim::kNotOpen: text = "Scanner not open"; break;
    case qelsim::kLibraryClosed: text = "Library not open"; break;
    case qelsim::kBadArgument: text = "Invalid argument"; break;
    case qelsim::kBadConfig: text = "Simulator config unusable"; break;
    case qelsim::kNotSupported: text = "Not supported by the simulator"; break;
    default: text = "Unknown error"; break;
  }
  // One byte is kept back for the terminator, and a longer text is cut. With length 8, "No error"
  // (8 characters) gives n = 7, so the buffer receives "No erro" and the zero.
  const size_t n = std::min(std::strlen(text), static_cast<size_t>(length - 1));
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  return 0;
}

}  // namespace

#pragma GCC visibility push(default)
extern "C" {

int32_t scanOpenLib(void) { return Call().OpenLib(); }
int32_t scanCloseLib(void) { return Call().CloseLib(); }
int32_t scanRescanScsiBus(void) { return Call().RescanScsiBus(); }
int32_t scanGetNextScanner(int32_t* scannerId, int32_t* alreadyOpen, int32_t first) {
  return Call().GetNextScanner(scannerId, alreadyOpen, first);
}
int32_t scanOpenScanner(int32_t id) { return Call().OpenScanner(id); }
int32_t scanCloseScanner(int32_t id) { return Call().CloseScanner(id); }
int32_t scanGetLastAsc(int32_t id) { return Call().GetLastAsc(id); }
int32_t scanGetHardwareType(int32_t id) { return Call().GetHardwareType(id); }
int32_t scanTestUnitReady(int32_t id) { return Call().TestUnitReady(id); }
int32_t scanReserveUnit(int32_t id) { return Call().ReserveUnit(id); }
int32_t scanReleaseUnit(int32_t id) { return Call().ReleaseUnit(id); }
// Buffer and length go on unchecked, as in the other transfer functions here, so the Simulator
// method receives a null pointer or a negative length just as the caller gave it.
int32_t scanInquiry(int32_t id, uint8_t* buffer, int32_t length) { return Call().Inquiry(id, buffer, length); }
int32_t scanInquiryPage(int32_t id, uint8_t* buffer, int32_t length, int32_t pageCode) {
  return Call().InquiryPage(id, buffer, length, pageCode);
}
int32_t scanRead(int32_t id, uint8_t* buffer, int32_t length, int32_t dataType, int32_t qualifier,
                 int32_t* transferred) {
  return Call().Read(id, buffer, length, dataType, qualifier, transferred);
}
int32_t scanWriteBuffer(int32_t id, const uint8_t* data, int32_t mode, int32_t bufferId, int32_t offset,
                        int32_t length) {
  return Call().WriteBuffer(id, data, mode, bufferId, offset, length);
}
int32_t scanReadBuffer(int32_t id, uint8_t* buffer, int32_t mode, int32_t bufferId, int32_t offset,
                       int32_t length) {
  return Call().ReadBuffer(id, buffer, mode, bufferId, offset, length);
}
int32_t scanSendDiagnostic(int32_t id, const uint8_t* parameters, int32_t length) {
  return Call().SendDiagnostic(id, parameters, length);
}
// This and scanReleaseLib turn a bool into 1 or 0, unlike the int32_t result codes of their
// neighbours, so a caller cannot test them in the same way.
uint8_t scanReserveLib(void) { return Call().ReserveLib() ? 1 : 0; }
uint8_t scanReleaseLib(void) { return Call().ReleaseLib() ? 1 : 0; }
int32_t scanApplyDataProcessing(int32_t mode) { return Call().ApplyDataProcessing(mode); }

int32_t scanGetHostIp(int32_t id, char* buffer, int32_t length) { return Call().GetHostIp(id, buffer, length); }
int32_t scanGetHostName(int32_t id, char* buffer, int32_t length) {
  return Call().GetHostName(id, buffer, length);
}
// The unsupported operations hand over their own exported name as text along with the scanner id.
// Their remaining parameters are unnamed and dropped, so data behind those pointers is not read.
int32_t scanScan(int32_t id) { return Call().Unsupported("scanScan", id); }
int32_t scanSend(int32_t id, const uint8_t*, int32_t, int32_t, int32_t) { return Call().Unsupported("scanSend", id); }
int32_t scanSetWindow(int32_t id, const uint8_t*, int32_t) { return Call().Unsupported("scanSetWindow", id); }
int32_t scanObjectPosition(int32_t id, int32_t) { return Call().Unsupported("scanObjectPosition", id); }
int32_t scanReceiveDiagnostic(int32_t id, uint8_t* buffer, int32_t length) {
  return Call().ReceiveDiagnostic(id, buffer, length);
}
// Needs no scanner or library state, so it bypasses the Simulator instance and has to do the
// counting that Call would otherwise do.
int32_t scanGetErrorMessage(int32_t code, char* buffer, int32_t length) {
  qelsim::CountLibraryCall();
  return ErrorText(code, buffer, length);
}
// Shares the text table of scanGetErrorMessage, so a given code reads the same through both.
int32_t scanGetDiagnosticsErrorMessage(int32_t code, char* buffer, int32_t length) {
  qelsim::CountLibraryCall();
  return ErrorText(code, buffer, length);
}
// Shares one Simulator method with logApplicationAccountInfo; the name passed first is what tells
// the two entry points apart.
int32_t scanApplicationAccountInfo(const char* application, const char* account) {
  return Call().AccountInfo("scanApplicationAccountInfo", application, account);
}
int32_t scanGetScannerNameToDisplay(int32_t id, char* buffer, int32_t length) {
  return Call().ScannerNameToDisplay(id, buffer, length);
}
int32_t logApplicationAccountInfo(const char* application, const char* account) {
  return Call().AccountInfo("logApplicationAccountInfo", application, account);
}

void qelSimSetClock(qelSimNowFn nowMilliseconds, void* context) { Sim().SetClock(nowMilliseconds, context); }
int32_t qelSimUseFiles(const char* configPath, const char* statePath) {
  return Sim().UseFiles(configPath, statePath);
}
int32_t qelSimReset(void) { return Sim().Reset(); }
// Returns the size needed including the terminating zero, whether or not anything was copied. A
// caller can ask with a null buffer, allocate, and call again. The text is built afresh on each
// call and may have grown in between, so the second result must be compared with the length too.
int32_t qelSimDescribe(char* buffer, int32_t length) {
  const std::string text = Sim().Describe();
  const int32_t needed = static_cast<int32_t>(text.size() + 1);
  // Copies the whole text or nothing. For 500 bytes of text needed is 501: a length of 500 leaves
  // the buffer untouched, while 501 receives the text and its zero.
  if (buffer != nullptr && length >= needed) std::memcpy(buffer, text.c_str(), text.size() + 1);
  return needed;
}
void qelSimClearLog(void) { Sim().ClearLog(); }
int32_t qelSimPlug(const char* name, int32_t plugged) {
  // A null name is refused before the Simulator is reached; for the other argument, any nonzero
  // value means plugged in.
  if (name == nullptr) return qelsim::kBadArgument;
  return Sim().Plug(name, plugged != 0);
}
int32_t qelSimWritePackage(const char* folder, const char* layout) {
  // Null arguments become empty strings before they are passed on. The writer is a free function
  // called without the Simulator, so this control does not create an instance.
  return qelsim::WriteSamplePackage(folder ? folder : "", layout ? layout : "");
}

}  // extern "C"
#pragma GCC visibility pop
