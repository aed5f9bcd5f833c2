#include "scanner/device_status.h"

#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <string>
#include <vector>

#include "scanner/scan_library_binding.h"
#include "support/engine_fixture.h"
#include "support/faulty_scan_library.h"
#include "support/sim_fixture.h"

namespace pellamar {
namespace {

using nlohmann::json;

TEST(DeviceStatusTest, ReadsBigEndianNumbersAndSuffixesWithinTheirFields) {
  std::array<uint8_t, kStatusRecordSize> record{};
  // The highest byte comes first: bytes 1 to 4 give 0x00010203, and bytes 6 to 9 give 0xFF000001,
  // with the untouched zeros between them. The 0xFF checks that the top bit causes no sign
  // trouble.
  record[1] = 0x00, record[2] = 0x01, record[3] = 0x02, record[4] = 0x03;
  record[6] = 0xFF, record[9] = 0x01;
  record[11] = kFirmwareNewer;
  // Not a possible percentage, but the byte must come back as it is, neither cut to 100 nor
  // negative.
  record[26] = 255;
  // Both suffixes fill their 40 bytes without a terminator.
  for (size_t i = 48; i < 88; ++i) record[i] = 'S';
  // Follows directly after the first suffix, so reading that one too far would add a P to it.
  for (size_t i = 88; i < 128; ++i) record[i] = 'P';
  DeviceStatus status(record.data());
  EXPECT_EQ(status.scannerBuild(), 0x00010203u);
  EXPECT_EQ(status.packageBuild(), 0xFF000001u);
  EXPECT_EQ(status.firmwareStatus(), kFirmwareNewer);
  EXPECT_EQ(status.overallPercent(), 255);
  EXPECT_EQ(status.scannerSuffix(), std::string(40, 'S'));
  EXPECT_EQ(status.packageSuffix(), std::string(40, 'P'));

  // The status object reads the caller's array and keeps no copy: changes made now show in the
  // object built above, and the array must outlive it. The zero at 52 is four bytes into the field
  // that starts at 48, which leaves "SSSS".
  record[52] = 0;
  record[88] = 0;
  EXPECT_EQ(status.scannerSuffix(), "SSSS");
  EXPECT_EQ(status.packageSuffix(), "");
}

TEST(ReadDeviceStatusTest, TurnsTheErrorCodeIntoItsMessage) {
  struct Row {
    int deviceError;  // put into byte 0 by the scanner; 0 = none
    // Appears only in the text for code 7, where an empty name is shown as _UNKNOWN_.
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
      // Result 0 means the read itself succeeds, and only the record reports a problem. A failed
      // read takes another path, with a message of its own.
      scanner["faults"] = {{{"op", "scanReadBuffer"}, {"buffer", 0x80}, {"call", 1}, {"result", 0},
                            {"deviceError", row.deviceError}}};
    }
    SimFixture sim(SimFixture::Config({scanner}));
    EngineFixture fixture;
    DownloadEngine& engine = fixture.engine();
    // A marker that shows whether the call wrote a message; rows with code 0 expect to find it
    // again.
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

TEST(ReadDeviceStatusTest, EveryUpdateErrorCodeHasItsText) {
  struct Row {
    int code;
    std::string fileName;
    std::string text;  // empty: no error, the message stays as it was
  };
  // Code 7 is listed twice, with and without a file name, so from there on the row index is one
  // ahead of the code.
  std::vector<Row> rows = {
      {0, "main.qel", ""},
      {1, "", "Program error - command called with invalid parameter!"},
      {2, "", "Scanner flash I/O error!"},
      {3, "", "Scanner parameter flash error!"},
      {4, "", "Scanner file I/O error!"},
      {5, "", "Selected scanner is not supported by this firmware package!"},
      {6, "", "Program error - invalid SCSI buffer id!"},
      {7, "/fw/main.qel", "Invalid firmware part file (/fw/main.qel)!"},
      {7, "", "Invalid firmware part file (_UNKNOWN_)!"},
      {8, "", "386 flash I/O error!"},
      {9, "", "386 firmware file error!"},
      {10, "", "Scanner is not in download mode!"},
      {11, "", "Internal FW error!"},
      {12, "", "Firmware package is to big to fit into the scanner memory!\r\n"
               "Try downloading an older package (but newer than the one\r\n"
               "currently in the scanner). Then retry this package."},
      {13, "", "Too many updata options!"},
      {14, "", "You can't update directly to this package. Either your current\r\n"
               "firmware or the package you are trying to download, is to old.\r\n"
               "Please contact support to obtain a valid firmware package."},
      {15, "", "Scanner harddisk drive error!\r\n"
               "The harddisk is needed to store information during the download process.\r\n"
               "The download process can't continue before the harddisk problem has been fixed."},
      {16, "", "CIFA I/O error!"},
      {17, "", "CIFB I/O error!"},
      {18, "", "CIFD I/O error!"},
      {19, "", "CIF CBIC2 I/O error!"},
      {20, "main.qel", "CIF file version mismatch!"},
  };
  // Codes from 21 up have no text of their own and give their decimal number after a leading line
  // break. The loop adds 235 rows to the 22 above.
  for (int code = 21; code <= 255; ++code) {
    rows.push_back({code, "main.qel", "\nFW Update Error (" + std::to_string(code) + ")!"});
  }

  // The n-th status read answers a record with the code of row n.
  FaultyScanLibrary lib(ScanLibraryBinding::Instance());
  for (size_t i = 0; i < rows.size(); ++i) {
    std::vector<uint8_t> record(kStatusRecordSize, 0);
    record[0] = static_cast<uint8_t>(rows[i].code);
    // Calls are counted from 1, so row 0 answers the first read and the second row for code 7
    // (index 8) the ninth.
    lib.Replace("scanReadBuffer", kStatusBufferId, record, static_cast<uint32_t>(i + 1));
  }
  // Declared after lib and so destroyed before it, which keeps the pointer stored in the fixture
  // valid for the fixture's whole life.
  EngineFixture fixture;
  fixture.scanLibrary = &lib;
  DownloadEngine& engine = fixture.engine();
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.code << " \"" << row.fileName << "\"");
    // One engine serves all rows, so the message of the row before has to be cleared away first.
    engine.messageText = "previous";
    std::array<uint8_t, kStatusRecordSize> record{};
    // Must read the status exactly once per row. One read more or less would pair all later rows
    // with the wrong record.
    EXPECT_EQ(ReadDeviceStatus(record.data(), engine, 1, row.fileName), row.code == 0);
    EXPECT_EQ(engine.messageText, row.code == 0 ? "previous" : row.text);
    EXPECT_EQ(record[0], row.code);
  }
}

TEST(ReadDeviceStatusTest, ReadFailureShowsTheCodeAsFourUpperCaseHexDigits) {
  struct Row {
    int asc;
    const char* text;
  };
  // The code is padded to four digits, so 0xB becomes 000B. A code of 0 is still reported as an
  // error, because the read failed.
  const Row rows[] = {
      {0x1A2F, "Read Status Error (1A2F)!"},
      {0xB, "Read Status Error (000B)!"},
      {0xFFFF, "Read Status Error (FFFF)!"},
      {0, "Read Status Error (0000)!"},
  };
  FaultyScanLibrary lib(ScanLibraryBinding::Instance());
  // This one setup makes the read fail in all rows; SetLastAsc then picks the code that each row
  // expects in its message.
  lib.Fail("scanReadBuffer", -1, 1, 0);
  EngineFixture fixture;
  fixture.scanLibrary = &lib;
  DownloadEngine& engine = fixture.engine();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    lib.SetLastAsc(row.asc);
    std::array<uint8_t, kStatusRecordSize> record{};
    EXPECT_FALSE(ReadDeviceStatus(record.data(), engine, 1, "main.qel"));
    EXPECT_EQ(engine.messageText, row.text);
  }
}

TEST(ReadDeviceStatusTest, ReadFailureShowsTheLastCodeInHex) {
  json scanner = SimFixture::Scanner("s");
  // Only the first read fails, which lets the second one below succeed on the same open scanner.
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
  // A good read does not clear an older message, so callers must go by the return value and not by
  // whether there is a text.
  EXPECT_EQ(engine.messageText, "Read Status Error (0404)!");
}

}  // namespace
}  // namespace pellamar
