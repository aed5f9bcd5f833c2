// A second, separate simulator in the same process for a fresh program beside the running one: a
// copy of the simulator library loaded under another name, so that it has a fleet, files, clock
// and command log of its own. Implements the scanner library over it.
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/scan_library.h"
#include "platform/virtual_clock.h"
#include "scanner/qel_scan_api.h"
#include "sim/sim_control.h"

namespace pellamar::test {

// Each override looks up the entry point of its own name in the loaded copy and forwards the
// arguments unchanged, so code written against ScanLibrary drives the second simulator as it would
// the first. The control calls UseFiles, SetClock, Describe and ClearLog go through the same
// lookup, Fn, on the same handle. Its state is shared by all users in the process, so a test finds
// the files, clock and log the previous one left until it sets them again.
class SecondSimulator final : public ScanLibrary {
 public:
  // The one copy of the process, loaded at first use and never unloaded.
  static SecondSimulator& Instance() {
    // The static is initialised once, even with several threads calling. If the constructor
    // throws, it stays uninitialised and the next call tries again.
    static SecondSimulator* instance = new SecondSimulator();
    return *instance;
  }

  // The fleet of config and state (both paths), read at the next scanOpenLib.
  int32_t UseFiles(const std::string& config, const std::string& state) {
    return Fn<qelSimUseFiles_fn>("qelSimUseFiles")(config.c_str(), state.c_str());
  }
  // The clock the simulator reads; null: the real clock.
  void SetClock(VirtualClock* clock) {
    // The clock travels as the context pointer handed to NowOf, so both are null or both are set.
    // This object outlives any test's clock: call SetClock(nullptr) before destroying a clock set
    // here.
    Fn<qelSimSetClock_fn>("qelSimSetClock")(clock != nullptr ? &VirtualClock::NowOf : nullptr,
                                           clock);
  }
  nlohmann::json Describe() {
    // A null buffer of length 0 asks only for the size needed, which counts the terminating null.
    auto describe = Fn<qelSimDescribe_fn>("qelSimDescribe");
    std::string text(static_cast<size_t>(describe(nullptr, 0)), '\0');
    int32_t needed;
    // The text may have grown since its size was asked. With a buffer of 100 and an answer of 130,
    // the buffer becomes 130 and the call is repeated; an answer of 130 or less ends the loop.
    while ((needed = describe(text.data(), static_cast<int32_t>(text.size()))) >
           static_cast<int32_t>(text.size())) {
      text.resize(static_cast<size_t>(needed));
    }
    // Drops the terminating null and whatever lies behind a text that came out shorter: an answer
    // of 130 leaves 129 characters to parse.
    text.resize(static_cast<size_t>(needed - 1));
    return nlohmann::json::parse(text);
  }
  // Empties the command log, which Describe would otherwise carry whole every time.
  void ClearLog() { Fn<qelSimClearLog_fn>("qelSimClearLog")(); }

  // The template argument gives the signature and the string the symbol. Nothing checks that the
  // two belong together, so change them as a pair.
  int32_t scanOpenLib() override { return Fn<scanOpenLib_fn>("scanOpenLib")(); }
  int32_t scanCloseLib() override { return Fn<scanCloseLib_fn>("scanCloseLib")(); }
  int32_t scanRescanScsiBus() override { return Fn<scanRescanScsiBus_fn>("scanRescanScsiBus")(); }
  // The ids come from this copy's own fleet; use them only with calls on this object.
  int32_t scanGetNextScanner(int32_t* scannerId, int32_t* alreadyOpen, int32_t first) override { return Fn<scanGetNextScanner_fn>("scanGetNextScanner")(scannerId, alreadyOpen, first); }
  int32_t scanOpenScanner(int32_t id) override { return Fn<scanOpenScanner_fn>("scanOpenScanner")(id); }
  int32_t scanCloseScanner(int32_t id) override { return Fn<scanCloseScanner_fn>("scanCloseScanner")(id); }
  int32_t scanGetLastAsc(int32_t id) override { return Fn<scanGetLastAsc_fn>("scanGetLastAsc")(id); }
  int32_t scanGetHardwareType(int32_t id) override { return Fn<scanGetHardwareType_fn>("scanGetHardwareType")(id); }
  int32_t scanGetHostIp(int32_t id, char* buffer, int32_t length) override { return Fn<scanGetHostIp_fn>("scanGetHostIp")(id, buffer, length); }
  int32_t scanGetHostName(int32_t id, char* buffer, int32_t length) override { return Fn<scanGetHostName_fn>("scanGetHostName")(id, buffer, length); }
  int32_t scanTestUnitReady(int32_t id) override { return Fn<scanTestUnitReady_fn>("scanTestUnitReady")(id); }
  int32_t scanReserveUnit(int32_t id) override { return Fn<scanReserveUnit_fn>("scanReserveUnit")(id); }
  int32_t scanReleaseUnit(int32_t id) override { return Fn<scanReleaseUnit_fn>("scanReleaseUnit")(id); }
  int32_t scanInquiry(int32_t id, uint8_t* buffer, int32_t length) override { return Fn<scanInquiry_fn>("scanInquiry")(id, buffer, length); }
  int32_t scanInquiryPage(int32_t id, uint8_t* buffer, int32_t length, int32_t pageCode) override { return Fn<scanInquiryPage_fn>("scanInquiryPage")(id, buffer, length, pageCode); }
  int32_t scanScan(int32_t id) override { return Fn<scanScan_fn>("scanScan")(id); }
  int32_t scanRead(int32_t id, uint8_t* buffer, int32_t length, int32_t dataType, int32_t qualifier, int32_t* transferred) override { return Fn<scanRead_fn>("scanRead")(id, buffer, length, dataType, qualifier, transferred); }
  int32_t scanSend(int32_t id, const uint8_t* data, int32_t length, int32_t dataType, int32_t qualifier) override { return Fn<scanSend_fn>("scanSend")(id, data, length, dataType, qualifier); }
  int32_t scanSetWindow(int32_t id, const uint8_t* window, int32_t length) override { return Fn<scanSetWindow_fn>("scanSetWindow")(id, window, length); }
  int32_t scanObjectPosition(int32_t id, int32_t position) override { return Fn<scanObjectPosition_fn>("scanObjectPosition")(id, position); }
  // The length comes last here, whereas scanSend takes it right after the data. Four adjacent
  // int32_t arguments would compile in any order.
  int32_t scanWriteBuffer(int32_t id, const uint8_t* data, int32_t mode, int32_t bufferId, int32_t offset, int32_t length) override { return Fn<scanWriteBuffer_fn>("scanWriteBuffer")(id, data, mode, bufferId, offset, length); }
  int32_t scanReadBuffer(int32_t id, uint8_t* buffer, int32_t mode, int32_t bufferId, int32_t offset, int32_t length) override { return Fn<scanReadBuffer_fn>("scanReadBuffer")(id, buffer, mode, bufferId, offset, length); }
  int32_t scanReceiveDiagnostic(int32_t id, uint8_t* buffer, int32_t length) override { return Fn<scanReceiveDiagnostic_fn>("scanReceiveDiagnostic")(id, buffer, length); }
  int32_t scanSendDiagnostic(int32_t id, const uint8_t* parameters, int32_t length) override { return Fn<scanSendDiagnostic_fn>("scanSendDiagnostic")(id, parameters, length); }
  int32_t scanGetErrorMessage(int32_t code, char* buffer, int32_t length) override { return Fn<scanGetErrorMessage_fn>("scanGetErrorMessage")(code, buffer, length); }
  int32_t scanGetDiagnosticsErrorMessage(int32_t code, char* buffer, int32_t length) override { return Fn<scanGetDiagnosticsErrorMessage_fn>("scanGetDiagnosticsErrorMessage")(code, buffer, length); }
  int32_t scanApplicationAccountInfo(const char* application, const char* account) override { return Fn<scanApplicationAccountInfo_fn>("scanApplicationAccountInfo")(application, account); }
  int32_t scanGetScannerNameToDisplay(int32_t id, char* buffer, int32_t length) override { return Fn<scanGetScannerNameToDisplay_fn>("scanGetScannerNameToDisplay")(id, buffer, length); }
  int32_t logApplicationAccountInfo(const char* application, const char* account) override { return Fn<logApplicationAccountInfo_fn>("logApplicationAccountInfo")(application, account); }
  // The interface wants a bool here, so any nonzero result counts as true.
  bool scanReserveLib() override { return Fn<scanReserveLib_fn>("scanReserveLib")() != 0; }
  bool scanReleaseLib() override { return Fn<scanReleaseLib_fn>("scanReleaseLib")() != 0; }
  int32_t scanApplyDataProcessing(int32_t mode) override { return Fn<scanApplyDataProcessing_fn>("scanApplyDataProcessing")(mode); }

 private:
  SecondSimulator() {
    // The process id keeps test processes running at the same time from overwriting each other's
    // copy.
    const std::string copy = (std::filesystem::temp_directory_path() /
                              ("pellamar-second-sim-" + std::to_string(getpid()) + ".so"))
                                 .string();
    // dlopen of a file that is already loaded returns the existing library with its existing
    // globals; a separate file gets its own. Overwriting copes with a leftover file of the same
    // name, on which copy_file would otherwise throw.
    std::filesystem::copy_file(PELLAMAR_SIM_LIBRARY, copy,
                               std::filesystem::copy_options::overwrite_existing);
    // RTLD_NOW makes an unresolved function fail here rather than at its first call; RTLD_LOCAL
    // keeps the copy's symbols from resolving references in libraries loaded later.
    handle_ = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    // The loaded mapping survives the removal of its file name. Removing before the null test also
    // cleans up after a failed load.
    std::filesystem::remove(copy);
    if (handle_ == nullptr) throw std::runtime_error(std::string("second simulator: ") + dlerror());
  }
  // F must be the function pointer type of the symbol, and name its exact exported, unmangled
  // spelling. The search starts from this handle, so it finds the copy's function and not the
  // first simulator's.
  template <typename F>
  F Fn(const char* name) {
    return reinterpret_cast<F>(dlsym(handle_, name));
  }

  // Not null in any constructed object, since the constructor throws otherwise.
  void* handle_ = nullptr;
};

}  // namespace pellamar::test
