// A library that answers success without filling the record it was asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "scanner/device_status.h"
#include "scanner/scan_library_binding.h"
#include "support/engine_fixture.h"
#include "support/faulty_scan_library.h"

namespace pellamar {
namespace {

// The status record is read into the work buffer, which still holds the part file data sent
// just before: those bytes must not be taken for the scanner's status.
TEST(UnfilledRecordsTest, AStatusRecordTheLibraryDoesNotFillReadsAsZeros) {
  FaultyScanLibrary lib(ScanLibraryBinding::Instance());
  lib.Fail("scanReadBuffer", 0, 1, 0, kStatusBufferId);
  EngineFixture fixture;
  fixture.scanLibrary = &lib;
  DownloadEngine& engine = fixture.engine();
  engine.messageText = "previous";

  // File data: byte 0 would read as update error 0x3B, byte 11 as verdict 'W'.
  std::vector<uint8_t> work(kStatusRecordSize + 16, 0);
  const char kData[] = "; Firmware package description\r\n#BUILD=00012500";
  std::copy(std::begin(kData), std::end(kData) - 1, work.begin());
  std::fill(work.begin() + kStatusRecordSize, work.end(), uint8_t{0xAB});

  EXPECT_TRUE(ReadDeviceStatus(work.data(), engine, 1, "main.qel"));
  EXPECT_EQ(engine.messageText, "previous");
  EXPECT_TRUE(std::all_of(work.begin(), work.begin() + kStatusRecordSize,
                          [](uint8_t b) { return b == 0; }));
  // Only the record's own bytes are cleared.
  EXPECT_TRUE(std::all_of(work.begin() + kStatusRecordSize, work.end(),
                          [](uint8_t b) { return b == 0xAB; }));
}

}  // namespace
}  // namespace pellamar
