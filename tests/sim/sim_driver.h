// Drives the simulator through its C entry points the way the tool does, for the simulator's
// own tests. Header only: every tests/sim program includes it.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scanner/qel_scan_api.h"
#include "sim/sim_control.h"
#include "support/sim_fixture.h"

namespace pellamar::simtest {

struct SimApi {
  template <typename Fn>
  static Fn F(const char* name) {
    Fn fn = SimFixture::Function<Fn>(name);
    EXPECT_NE(fn, nullptr) << name;
    return fn;
  }
  scanOpenLib_fn openLib = F<scanOpenLib_fn>("scanOpenLib");
  scanCloseLib_fn closeLib = F<scanCloseLib_fn>("scanCloseLib");
  scanRescanScsiBus_fn rescan = F<scanRescanScsiBus_fn>("scanRescanScsiBus");
  scanGetNextScanner_fn next = F<scanGetNextScanner_fn>("scanGetNextScanner");
  scanOpenScanner_fn open = F<scanOpenScanner_fn>("scanOpenScanner");
  scanCloseScanner_fn close = F<scanCloseScanner_fn>("scanCloseScanner");
  scanGetLastAsc_fn lastAsc = F<scanGetLastAsc_fn>("scanGetLastAsc");
  scanGetHardwareType_fn hardwareType = F<scanGetHardwareType_fn>("scanGetHardwareType");
  scanTestUnitReady_fn testUnitReady = F<scanTestUnitReady_fn>("scanTestUnitReady");
  scanReserveUnit_fn reserveUnit = F<scanReserveUnit_fn>("scanReserveUnit");
  scanReleaseUnit_fn releaseUnit = F<scanReleaseUnit_fn>("scanReleaseUnit");
  scanInquiry_fn inquiry = F<scanInquiry_fn>("scanInquiry");
  scanInquiryPage_fn page = F<scanInquiryPage_fn>("scanInquiryPage");
  scanRead_fn read = F<scanRead_fn>("scanRead");
  scanWriteBuffer_fn write = F<scanWriteBuffer_fn>("scanWriteBuffer");
  scanReadBuffer_fn readBuffer = F<scanReadBuffer_fn>("scanReadBuffer");
  scanSendDiagnostic_fn sendDiagnostic = F<scanSendDiagnostic_fn>("scanSendDiagnostic");
  scanReserveLib_fn reserveLib = F<scanReserveLib_fn>("scanReserveLib");
  scanReleaseLib_fn releaseLib = F<scanReleaseLib_fn>("scanReleaseLib");
};

using Status = std::array<uint8_t, 128>;

inline uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

inline std::string Text(const uint8_t* p, size_t size) {
  size_t n = 0;
  while (n < size && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// What a new process finds: the library closed and the fleet built again from the same files;
// nothing of this process's scanners is kept but what the state file holds.
inline void Reload(const SimFixture& sim) {
  SimFixture::Function<scanCloseLib_fn>("scanCloseLib")();
  SimFixture::Function<qelSimUseFiles_fn>("qelSimUseFiles")(sim.configPath().c_str(), sim.statePath().c_str());
}

// One scanner of the simulator, driven as the tool drives it.
class Driver {
 public:
  SimApi api;

  // Opens the library and answers the identifiers of all scanners, in enumeration order.
  std::vector<int32_t> OpenAndEnumerate() {
    EXPECT_EQ(api.openLib(), 0);
    return Enumerate();
  }
  std::vector<int32_t> Enumerate() {
    std::vector<int32_t> ids;
    int32_t id = 0, alreadyOpen = 0;
    for (int32_t rc = api.next(&id, &alreadyOpen, 1); rc == 0; rc = api.next(&id, &alreadyOpen, 0)) {
      ids.push_back(id);
    }
    return ids;
  }
  // Opens the library and the first scanner.
  int32_t OpenFirst() {
    const auto ids = OpenAndEnumerate();
    EXPECT_FALSE(ids.empty());
    if (ids.empty()) return -1;
    EXPECT_EQ(api.open(ids[0]), 0);
    return ids[0];
  }

  int32_t Command(int32_t id, int32_t buffer, uint8_t second = 0) {
    const uint8_t data[2] = {0, second};
    return api.write(id, data, 1, buffer, 0, 2);
  }
  int32_t ReadStatus(int32_t id, Status& status) {
    status.fill(0xEE);
    return api.readBuffer(id, status.data(), 1, 0x80, 0, 128);
  }
  Status StatusOf(int32_t id) {
    Status s;
    EXPECT_EQ(ReadStatus(id, s), 0);
    return s;
  }
  // Writes `data` to `buffer` in chunks of at most `chunk` bytes; answers the first refusal.
  int32_t Send(int32_t id, int32_t buffer, const std::vector<uint8_t>& data, size_t chunk = 65534) {
    for (size_t at = 0; at < data.size(); at += chunk) {
      const int32_t n = static_cast<int32_t>(std::min(chunk, data.size() - at));
      const int32_t rc = api.write(id, data.data() + at, 1, buffer, 0, n);
      if (rc != 0) return rc;
    }
    return 0;
  }
  // Sends the package description and answers the status record with the verdict.
  Status Describe(int32_t id, const std::string& packageFolder) {
    EXPECT_EQ(Command(id, 0x80), 0);
    EXPECT_EQ(Send(id, 0x84, ReadFile(packageFolder + "release.nfo")), 0);
    Status s;
    EXPECT_EQ(ReadStatus(id, s), 0);
    return s;
  }
  std::string NextName(int32_t id) {
    uint8_t name[128];
    EXPECT_EQ(api.readBuffer(id, name, 1, 0x81, 0, 128), 0);
    return Text(name, 128);
  }
  // Sends every part the scanner asks for from the folder; answers the names sent.
  // Describes the package, enters download mode for it, sends the parts it asks for and starts
  // the installation.
  void StartInstallation(int32_t id, const std::string& package) {
    Describe(id, package);
    ASSERT_EQ(Command(id, 0x81, 1), 0);
    SendRequestedParts(id, package);
    ASSERT_EQ(Command(id, 0x82), 0);
  }

  std::vector<std::string> SendRequestedParts(int32_t id, const std::string& folder) {
    std::vector<std::string> sent;
    for (std::string name = NextName(id); name != "_NO_MORE_FILES_" && sent.size() < 50; name = NextName(id)) {
      EXPECT_EQ(Send(id, 0x85, ReadFile(folder + name)), 0) << name;
      Status s;
      EXPECT_EQ(ReadStatus(id, s), 0);
      EXPECT_EQ(s[0], 0) << name;
      sent.push_back(name);
    }
    return sent;
  }
};

}  // namespace pellamar::simtest
