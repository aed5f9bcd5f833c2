#include "scanner/device_status.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "support/engine_fixture.h"
#include "support/sim_fixture.h"

namespace pellamar {
namespace {

using nlohmann::json;

TEST(DeviceStatusTest, ReadsBigEndianNumbersAndSuffixesWithinTheirFields) {
  std::array<uint8_t, kStatusRecordSize> record{};
  record[1] = 0x00, record[2] = 0x01, record[3] = 0x02, record[4] = 0x03;
  record[6] = 0xFF, record[9] = 0x01;
  record[11] = kFirmwareNewer;
  record[26] = 255;
  // Both suffixes fill their 40 bytes without a terminator.
  for (size_t i = 48; i < 88; ++i) record[i] = 'S';
  for (size_t i = 88; i < 128; ++i) record[i] = 'P';
  DeviceStatus status(record.data());
  EXPECT_EQ(status.scannerBuild(), 0x00010203u);
  EXPECT_EQ(status.packageBuild(), 0xFF000001u);
  EXPECT_EQ(status.firmwareStatus(), kFirmwareNewer);
  EXPECT_EQ(status.overallPercent(), 255);
  EXPECT_EQ(status.scannerSuffix(), std::string(40, 'S'));
  EXPECT_EQ(status.packageSuffix(), std::string(40, 'P'));

  record[52] = 0;
  record[88] = 0;
  EXPECT_EQ(status.scannerSuffix(), "SSSS");
  EXPECT_EQ(status.packageSuffix(), "");
}

TEST(ReadDeviceStatusTest, TurnsTheErrorCodeIntoItsMessage) {
  struct Row {
    int deviceError;  // put into byte 0 by the scanner; 0 = none
    std::string fileName;
    bool good;
    std::string text;
  };
  const std::vector<Row> rows = {
      {0, "", true, "previous"},
      {0, "main.qel", true, "previous"},
      {7, "C:\\fw\\main.qel", false, "Invalid firmware part file (C:\\fw\\main.qel)!"},
      {7, "", false, "Invalid firmware part file (_UNKNOWN_)!"},
      {5, "", false, "Selected scanner is not supported by this firmware package!"},
      {12, "x.qel", false,
       "Firmware package is to big to fit into the scanner memory!\r\n"
       "Try downloading an older package (but newer than the one\r\n"
       "currently in the scanner). Then retry this package."},
      {20, "", false, "CIF file version mismatch!"},
      {21, "x.qel", false, "\nFW Update Error (21)!"},
      {255, "", false, "\nFW Update Error (255)!"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.deviceError);
    json scanner = SimFixture::Scanner("s");
    if (row.deviceError != 0) {
      scanner["faults"] = {{{"op", "scanReadBuffer"}, {"buffer", 0x80}, {"call", 1}, {"result", 0},
                            {"deviceError", row.deviceError}}};
    }
    SimFixture sim(SimFixture::Config({scanner}));
    EngineFixture fixture;
    DownloadEngine& engine = fixture.engine();
    engine.messageText = "previous";
    int32_t id = 0;
    EXPECT_TRUE(sim.OpenFirstScanner(&id));
    std::array<uint8_t, kStatusRecordSize> record{};
    EXPECT_EQ(ReadDeviceStatus(record.data(), engine, id, row.fileName), row.good);
    EXPECT_EQ(engine.messageText, row.text);
    EXPECT_EQ(record[0], row.deviceError);
    // The record is the scanner's: its build is there whatever the code.
    EXPECT_EQ(DeviceStatus(record.data()).scannerBuild(), 12000u);
  }
}

TEST(ReadDeviceStatusTest, ReadFailureShowsTheLastCodeInHex) {
  json scanner = SimFixture::Scanner("s");
  scanner["faults"] = {
      {{"op", "scanReadBuffer"}, {"buffer", 0x80}, {"call", 1}, {"result", -1}, {"asc", 0x404}}};
  SimFixture sim(SimFixture::Config({scanner}));
  EngineFixture fixture;
  DownloadEngine& engine = fixture.engine();
  int32_t id = 0;
  EXPECT_TRUE(sim.OpenFirstScanner(&id));
  std::array<uint8_t, kStatusRecordSize> record{};
  EXPECT_FALSE(ReadDeviceStatus(record.data(), engine, id, "main.qel"));
  EXPECT_EQ(engine.messageText, "Read Status Error (0404)!");

  // The next read answers again.
  EXPECT_TRUE(ReadDeviceStatus(record.data(), engine, id, ""));
  EXPECT_EQ(engine.messageText, "Read Status Error (0404)!");
}

}  // namespace
}  // namespace pellamar
