// The service records: model, MAC address, vendor, serial number, erase selector, detailed
// device information.
#include <cstring>

#include <gtest/gtest.h>

#include "sim/sim_codes.h"
#include "sim_driver.h"

namespace pellamar::simtest {
namespace {

// Writes the service records through the simulator's C entry points and checks that each change
// shows up elsewhere: in a buffer read, on an inquiry page or in the fixture's ScannerInfo. Start
// comes first in every test, because until then sim is null and id is -1; it writes the config,
// then opens the library and the scanner. Refused writes sit next to accepted ones, so a test
// shows which part of a record the simulator objects to.
class SimServiceRecords : public testing::Test {
 protected:
  void Start(nlohmann::json scanner = SimFixture::Scanner("svc")) {
    scanner["mac"] = "00-1B-2C-00-00-42";
    scanner["serialNumber"] = "ZQ4100000042";
    sim = std::make_unique<SimFixture>(SimFixture::Config({scanner}));
    id = d.OpenFirst();
  }
  // Builds the 49-byte write: a 15-byte tag, then 34 bytes laid out like the start of a 0x90 read,
  // with 16 for the product id and 18 for the MAC text. A product id longer than 16 characters
  // would run into the text at byte 31.
  std::vector<uint8_t> ModelWrite(const std::string& tag, const std::string& productId) {
    std::vector<uint8_t> r(49, 0);
    std::memcpy(r.data(), tag.data(), std::min<size_t>(tag.size(), 15));
    std::memcpy(r.data() + 15, productId.data(), productId.size());
    std::memcpy(r.data() + 31, "- none -", 8);
    return r;
  }
  // Takes the address by value, so the caller's six bytes stay unchanged for later comparison. The
  // access code follows directly, without a terminator.
  std::vector<uint8_t> MacRecord(std::vector<uint8_t> mac, const std::string& code) {
    mac.insert(mac.end(), code.begin(), code.end());
    return mac;
  }

  std::unique_ptr<SimFixture> sim;
  Driver d;
  int32_t id = -1;
};

TEST_F(SimServiceRecords, ModelWriteChecksTheTagAndSetsTheHardwareLetters) {
  Start();
  EXPECT_EQ(d.Send(id, 0x90, ModelWrite("#QEL_PRODUCTID?", "00-SUF-C07")), qelsim::kRejected);
  EXPECT_EQ(d.api.lastAsc(id), qelsim::kAscInvalidParameter);
  // 34 bytes is the length of the model read below; a write needs the 15-byte tag in front as
  // well.
  EXPECT_EQ(d.Send(id, 0x90, std::vector<uint8_t>(34, 0)), qelsim::kRejected) << "a write is 49 bytes";
  ASSERT_EQ(d.Send(id, 0x90, ModelWrite("#QEL_PRODUCTID#", "0A-SUF-C07")), 0);
  uint8_t model[34];
  ASSERT_EQ(d.api.readBuffer(id, model, 1, 0x90, 0, 34), 0);
  EXPECT_EQ(Text(model, 16), "0A-SUF-C07");
  uint8_t page[255];
  ASSERT_EQ(d.api.page(id, page, 255, 0xC0), 0);
  // Both values follow from the id just written, 0A-SUF-C07: the F of SUF, and 3 for the C. The
  // flash image test in the update cycles gets 2 for a B.
  EXPECT_EQ(page[179], 'F');
  EXPECT_EQ(page[66], 3);
}

TEST_F(SimServiceRecords, MacWriteNeedsTheConfiguredAccessCode) {
  nlohmann::json s = SimFixture::Scanner("svc");
  Start(s);
  const std::vector<uint8_t> mac = {0x00, 0x1B, 0x2C, 0x12, 0x34, 0x56};
  EXPECT_EQ(d.Send(id, 0xF4, MacRecord(mac, "QEL-MAC-ACCESS-CODE2")), qelsim::kRejected);
  EXPECT_EQ(d.api.lastAsc(id), qelsim::kAscAccessDenied);
  ASSERT_EQ(d.Send(id, 0xF4, MacRecord(mac, "QEL-MAC-ACCESS-CODE1")), 0);
  uint8_t read[6];
  ASSERT_EQ(d.api.readBuffer(id, read, 1, 0xF4, 0, 6), 0);
  EXPECT_EQ(std::vector<uint8_t>(read, read + 6), mac);
  uint8_t page[255];
  ASSERT_EQ(d.api.page(id, page, 255, 0xC7), 0);
  EXPECT_EQ(Text(page + 100, 18), "00-1B-2C-12-34-56");
  // The library is closed before the config changes, so that OpenFirst below starts a new session.
  // The old code being refused there shows that the new config is in force.
  d.api.closeLib();

  // Another access code in the config.
  nlohmann::json config = SimFixture::Config({s});
  config["accessCode"] = "ANOTHER-CODE-0000001";
  sim->WriteConfig(config);
  id = d.OpenFirst();
  EXPECT_EQ(d.Send(id, 0xF4, MacRecord(mac, "QEL-MAC-ACCESS-CODE1")), qelsim::kRejected);
  EXPECT_EQ(d.Send(id, 0xF4, MacRecord(mac, "ANOTHER-CODE-0000001")), 0);
}

TEST_F(SimServiceRecords, VendorListAndVendorWrite) {
  nlohmann::json s = SimFixture::Scanner("svc");
  s["vendors"] = {"ZELMAR", "OEM NORTH   "};
  s["vendorEntrySize"] = 16;
  Start(s);
  uint8_t header[2];
  ASSERT_EQ(d.api.readBuffer(id, header, 1, 0x91, 0, 2), 0);
  EXPECT_EQ(header[0], 16);
  EXPECT_EQ(header[1], 2);
  // Two header bytes, then two entries of 16 bytes: 2 + 2 * 16 = 34, so the entries start at bytes
  // 2 and 18.
  uint8_t list[34];
  ASSERT_EQ(d.api.readBuffer(id, list, 1, 0x91, 0, 34), 0);
  EXPECT_EQ(Text(list + 2, 16), "ZELMAR");
  EXPECT_EQ(Text(list + 18, 16), "OEM NORTH   ");

  std::vector<uint8_t> entry(16, 0);
  std::memcpy(entry.data(), "OEM NORTH", 9);
  ASSERT_EQ(d.Send(id, 0x91, entry), 0) << "trailing blanks of the list entry do not matter";
  EXPECT_EQ(sim->ScannerInfo("svc")["vendor"], "OEM NORTH");
  uint8_t page[255];
  ASSERT_EQ(d.api.page(id, page, 255, 0xC7), 0);
  EXPECT_EQ(Text(page + 118, 32), "OEM NORTH");
  // The zeros in the literal matter: copying only the six letters would leave the end of the
  // previous name and send NOBODYRTH.
  std::memcpy(entry.data(), "NOBODY\0\0\0", 9);
  EXPECT_EQ(d.Send(id, 0x91, entry), qelsim::kRejected);
  EXPECT_EQ(d.Send(id, 0x91, std::vector<uint8_t>(24, 0)), qelsim::kRejected) << "entry size is 16";
}

TEST_F(SimServiceRecords, SerialNumberWriteNeedsThePreparingDiagnostic) {
  Start();
  const std::string serial = "NEW000000001";
  const std::vector<uint8_t> record(serial.begin(), serial.end());
  EXPECT_EQ(d.Send(id, 0x29, record), qelsim::kRejected);
  const uint8_t prepare[4] = {0x00, 0x01, 0x00, 0x00};
  ASSERT_EQ(d.api.sendDiagnostic(id, prepare, 4), 0);
  ASSERT_EQ(d.Send(id, 0x29, record), 0);
  EXPECT_EQ(d.Send(id, 0x29, record), qelsim::kRejected) << "one write per preparation";
  uint8_t read[12];
  // The number is written to buffer 0x29 but read from 0x28. Its 12 characters fill the field with
  // no terminator, hence the string built with an explicit length.
  ASSERT_EQ(d.api.readBuffer(id, read, 1, 0x28, 0, 12), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(read), 12), serial);
  uint8_t page[255];
  ASSERT_EQ(d.api.page(id, page, 255, 0xC0), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(page + 129), 12), serial);

  // An empty number clears it.
  ASSERT_EQ(d.api.sendDiagnostic(id, prepare, 4), 0);
  ASSERT_EQ(d.Send(id, 0x29, std::vector<uint8_t>(12, 0)), 0);
  EXPECT_EQ(sim->ScannerInfo("svc")["serialNumber"], "");
}

TEST_F(SimServiceRecords, SerialWriteKeepsOnlyTheConfiguredStartOfTheNumber) {
  Start(SimFixture::Scanner("svc", {{"serialWriteKeeps", 10}}));
  const std::string serial = "NEW000000001";
  const uint8_t prepare[4] = {0x00, 0x01, 0x00, 0x00};
  ASSERT_EQ(d.api.sendDiagnostic(id, prepare, 4), 0);
  ASSERT_EQ(d.Send(id, 0x29, std::vector<uint8_t>(serial.begin(), serial.end())), 0)
      << "the write itself is accepted";
  uint8_t read[12];
  ASSERT_EQ(d.api.readBuffer(id, read, 1, 0x28, 0, 12), 0);
  // Ten of the twelve characters are kept, so the final 01 is lost and reads as zeros. The write
  // still answers 0, so only reading back reveals it. Without the length 12 the expected string
  // would end at its first zero.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(read), 12), std::string("NEW0000000\0\0", 12));
  EXPECT_EQ(sim->ScannerInfo("svc")["serialNumber"], "NEW0000000");
}

TEST_F(SimServiceRecords, EraseSelector) {
  Start();
  EXPECT_EQ(d.Send(id, 0x3F, {3}), qelsim::kRejected);
  ASSERT_EQ(d.Send(id, 0x3F, {1}), 0);
  // ScannerInfo is asked again after the second erase because info holds the state after the
  // first, where selector 1 must have left the profiles alone.
  auto info = sim->ScannerInfo("svc");
  EXPECT_TRUE(info["parameterBlocksErased"]);
  EXPECT_FALSE(info["profilesErased"]);
  ASSERT_EQ(d.Send(id, 0x3F, {2}), 0);
  EXPECT_TRUE(sim->ScannerInfo("svc")["profilesErased"]);
}

TEST_F(SimServiceRecords, DetailedDeviceInformation) {
  nlohmann::json s = SimFixture::Scanner("svc");
  s["firmware"] = {{"build", 12000}, {"buildId", "12000-main-3.21"}};
  s["previousBuild"] = "11800-main-3.20";
  s["parts"] = {{{"name", "main.qel"}, {"text", "Main controller"}}, {{"name", "scan.qel"}, {"text", "Scan engine"}}};
  Start(s);
  // The 0xEE fill proves that the zero expected at byte 242 was written by the read and is not
  // left over from the buffer.
  std::vector<uint8_t> r(1730, 0xEE);
  ASSERT_EQ(d.api.readBuffer(id, r.data(), 1, 0x90, 0, 1730), 0);
  EXPECT_EQ(Text(&r[0], 16), "00-SUD-A05");
  EXPECT_EQ(Text(&r[16], 18), "00-1B-2C-00-00-42");
  EXPECT_EQ(Text(&r[34], 48), "12000-main-3.21");
  EXPECT_EQ(Text(&r[82], 80), "main.qel");
  // A part slot is 80 bytes: the name, its terminator, then the text. main.qel has 8 characters,
  // so its text starts at 9 and has 71 bytes left. Slots begin at 82, 162 and 242, and the
  // previous build follows at 1682.
  EXPECT_EQ(Text(&r[82 + 9], 71), "Main controller");
  EXPECT_EQ(Text(&r[162], 80), "scan.qel");
  EXPECT_EQ(r[242], 0) << "third slot empty";
  EXPECT_EQ(Text(&r[1682], 48), "11800-main-3.20");

  // Without a MAC address the text is "- none -".
  const std::vector<uint8_t> zero(6, 0);
  ASSERT_EQ(d.Send(id, 0xF4, MacRecord(zero, "QEL-MAC-ACCESS-CODE1")), 0);
  ASSERT_EQ(d.api.readBuffer(id, r.data(), 1, 0x90, 0, 1730), 0);
  EXPECT_EQ(Text(&r[16], 18), "- none -");
}

TEST_F(SimServiceRecords, ReadsLongerThanTheRecordAnswerShortRecord) {
  Start();
  uint8_t buffer[16];
  std::memset(buffer, 0xEE, sizeof buffer);
  // The MAC record has 6 bytes. Asking for 16 still delivers them, and byte 6 turning from 0xEE to
  // 0 shows that the buffer is cleared past the record's end.
  EXPECT_EQ(d.api.readBuffer(id, buffer, 1, 0xF4, 0, 16), qelsim::kShortRecord);
  EXPECT_EQ(buffer[0], 0x00);
  EXPECT_EQ(buffer[5], 0x42);
  EXPECT_EQ(buffer[6], 0);
  EXPECT_EQ(d.api.readBuffer(id, buffer, 1, 0x55, 0, 16), qelsim::kRejected);
  // Reading the status takes the error with it, so the two StatusOf calls must stay in this order.
  EXPECT_EQ(d.StatusOf(id)[0], qelsim::kErrInvalidBufferId);
  EXPECT_EQ(d.StatusOf(id)[0], 0) << "reported once";
}

}  // namespace
}  // namespace pellamar::simtest
