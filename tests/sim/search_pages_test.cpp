// What the scanner search reads: inquiry, identity and network pages, MAC address, model record
// and readiness, each from a scanner configured for it.
#include <gtest/gtest.h>

#include "sim/sim_codes.h"
#include "sim_driver.h"

namespace pellamar::simtest {
namespace {

// Configures a simulated scanner, reads its raw pages and buffers, and compares them byte by byte
// with fixed offsets. Texts sit in fields of fixed width, and a text that fills its field has no
// terminator, so such fields are compared raw instead of through Text. Each test builds the
// fixture before the driver and opens the scanner before reading; the last test shows what is
// answered without that open.
TEST(SimSearchPages, InquiryAndNetworkPageCarryTheConfiguredIdentity) {
  nlohmann::json s = SimFixture::NetworkScanner("net", "10.0.0.7", "scan-7");
  s["inquiry"] = {{"vendor", "ZEL"}, {"product", "QS-6200"}};
  // Given with dashes here. The separator set on the next line turns them into colons, both in the
  // network page and in the model record.
  s["mac"] = "00-1B-2C-0A-0B-0C";
  s["network"]["macSeparator"] = ":";
  s["network"]["suffix"] = "beta";
  s["vendor"] = "OEM NORTH";
  SimFixture sim(SimFixture::Config({s}));
  Driver d;
  const int32_t id = d.OpenFirst();
  EXPECT_EQ(d.api.hardwareType(id), 4);

  uint8_t inquiry[36];
  ASSERT_EQ(d.api.inquiry(id, inquiry, 36), 0);
  // Inquiry texts are padded with spaces to their full width, so "ZEL" is followed by five. This
  // vendor is separate from the "OEM NORTH" in the network page.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(inquiry + 8), 8), "ZEL     ");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(inquiry + 16), 16), "QS-6200         ");

  uint8_t page[255] = {};
  ASSERT_EQ(d.api.page(id, page, 255, 0xC7), 0);
  EXPECT_EQ(page[1], 0xC7);
  EXPECT_EQ(Text(page + 4, 10), "12000");
  EXPECT_EQ(Text(page + 14, 30), "10.0.0.7");
  EXPECT_EQ(Text(page + 44, 16), "00-SUD-A05");
  EXPECT_EQ(Text(page + 60, 40), "beta");
  EXPECT_EQ(Text(page + 100, 18), "00:1B:2C:0A:0B:0C");
  EXPECT_EQ(Text(page + 118, 32), "OEM NORTH");
  EXPECT_EQ(Text(page + 150, 32), "QS-6200");
  EXPECT_EQ(Text(page + 182, 65), "scan-7");
  // The flag word is stored high byte first.
  EXPECT_EQ((page[247] << 8) | page[248], 4) << "a scanner that does not reinitialise sets bit 4";

  uint8_t mac[6];
  ASSERT_EQ(d.api.readBuffer(id, mac, 1, 0xF4, 0, 6), 0);
  // This buffer holds the address as six binary bytes, not as text.
  EXPECT_EQ(std::vector<uint8_t>(mac, mac + 6), (std::vector<uint8_t>{0x00, 0x1B, 0x2C, 0x0A, 0x0B, 0x0C}));

  uint8_t model[34];
  ASSERT_EQ(d.api.readBuffer(id, model, 1, 0x90, 0, 34), 0);
  EXPECT_EQ(Text(model, 16), "00-SUD-A05");
  EXPECT_EQ(Text(model + 16, 18), "00:1B:2C:0A:0B:0C");
}

TEST(SimSearchPages, TextsAsLongAsTheirRoomFillItWithoutTerminator) {
  // Network page fields in order, each given a text of its full room in its own letter.
  struct Field {
    const char* key;
    size_t at, room;
    char letter;
  };
  // The fields touch: each offset plus its room is the next offset, from 4 + 10 = 14 up to 182 +
  // 65 = 247, where the flag word starts. With a letter of its own for each field, a text that is
  // cut short or runs into its neighbour shows up.
  const Field fields[] = {{"build", 4, 10, 'b'},      {"ip", 14, 30, 'i'},
                          {"productId", 44, 16, 'p'}, {"suffix", 60, 40, 's'},
                          {"macText", 100, 18, 'm'},  {"vendor", 118, 32, 'v'},
                          {"product", 150, 32, 'n'},  {"hostName", 182, 65, 'h'}};
  nlohmann::json s = SimFixture::NetworkScanner("full", "", "");
  for (const Field& f : fields) s["network"][f.key] = std::string(f.room, f.letter);
  // The two bytes differ, so a swapped order would read as 0x0201.
  s["network"]["flags"] = 0x0102;
  // The model record takes this product id, while the network page shows the override of sixteen
  // p's.
  s["productId"] = "0123456789ABCDEF";
  SimFixture sim(SimFixture::Config({s}));
  Driver d;
  const int32_t id = d.OpenFirst();

  uint8_t page[255] = {};
  ASSERT_EQ(d.api.page(id, page, 255, 0xC7), 0);
  for (const Field& f : fields) {
    SCOPED_TRACE(f.key);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(page + f.at), f.room), std::string(f.room, f.letter));
  }
  EXPECT_EQ((page[247] << 8) | page[248], 0x0102) << "the host name ends at the flag word";

  // The model record's product id fills its 16 bytes; the MAC text follows at once.
  uint8_t model[34];
  ASSERT_EQ(d.api.readBuffer(id, model, 1, 0x90, 0, 34), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(model), 16), "0123456789ABCDEF");
  EXPECT_EQ(Text(model + 16, 18), s["mac"]);
}

TEST(SimSearchPages, IdentityPagesFollowTheConfig) {
  struct Row {
    const char* identityPage;
    int identityLength;
    int32_t rcC0, rcFF;
    // The serial number sits three bytes later in page 0xFF than in 0xC0; the other fields checked
    // below have the same offsets in both.
    int serialAt;  // -1: no page answers
  };
  const Row rows[] = {{"C0", 180, 0, qelsim::kRejected, 129},
                      {"FF", 180, qelsim::kRejected, 0, 132},
                      {"none", 180, qelsim::kRejected, qelsim::kRejected, -1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.identityPage);
    nlohmann::json s = SimFixture::Scanner("id");
    s["identityPage"] = row.identityPage;
    s["serialNumber"] = "ABCDEFGHIJKL";  // all 12 characters, no terminator
    s["supportLevel"] = 6;
    s["support146"] = 8;
    s["variant"] = 2;
    s["boardLetter"] = "F";
    SimFixture sim(SimFixture::Config({s}));
    Driver d;
    const int32_t id = d.OpenFirst();
    uint8_t page[255];
    EXPECT_EQ(d.api.page(id, page, 255, 0xC0), row.rcC0);
    EXPECT_EQ(d.api.page(id, page, 255, 0xFF), row.rcFF);
    if (row.serialAt < 0) {
      EXPECT_EQ(d.api.lastAsc(id), qelsim::kAscInvalidField);
      continue;
    }
    // Reads the answering page again, because both calls above used the same buffer and one of
    // them was rejected.
    d.api.page(id, page, 255, row.serialAt == 129 ? 0xC0 : 0xFF);
    EXPECT_EQ(page[1], row.serialAt == 129 ? 0xC0 : 0xFF);
    // The length does not count the four header bytes, so 180 means the page ends at byte 183 and
    // byte 179 is still inside.
    EXPECT_EQ(page[3], 180);
    EXPECT_EQ(page[63], 6);
    EXPECT_EQ(page[146], 8);
    EXPECT_EQ(page[66], 2);
    EXPECT_EQ(page[179], 'F');
    EXPECT_EQ(std::string(reinterpret_cast<char*>(page + row.serialAt), 12), "ABCDEFGHIJKL");
  }
}

TEST(SimSearchPages, ShortIdentityPageEndsAfterItsLength) {
  nlohmann::json s = SimFixture::Scanner("short");
  s["identityLength"] = 120;  // ends at byte 123: no serial number, no board letter
  SimFixture sim(SimFixture::Config({s}));
  Driver d;
  const int32_t id = d.OpenFirst();
  uint8_t page[255];
  ASSERT_EQ(d.api.page(id, page, 255, 0xC0), 0);
  EXPECT_EQ(page[63], 7);
  // The buffer is not cleared beforehand, so the zeros expected here and at 179 have to come from
  // the call itself.
  EXPECT_EQ(page[129], 0);
  EXPECT_EQ(page[179], 0);
}

TEST(SimSearchPages, ScannerWithoutNetworkPageOrMacAddress) {
  nlohmann::json s = SimFixture::Scanner("plain");
  s["network"] = nullptr;
  s.erase("mac");
  // With the address not writable, the model record says "- none -" in place of zeros.
  s["macWritable"] = false;
  SimFixture sim(SimFixture::Config({s}));
  Driver d;
  const int32_t id = d.OpenFirst();
  uint8_t page[255] = {};
  EXPECT_EQ(d.api.page(id, page, 255, 0xC7), qelsim::kRejected);
  // The buffer started as zeros, so a page code here would mean that the rejected call had written
  // to it.
  EXPECT_EQ(page[1], 0);
  // Filled with ones, so that the zeros below prove the read succeeds and writes all six bytes
  // even without an address.
  uint8_t mac[6] = {1, 1, 1, 1, 1, 1};
  ASSERT_EQ(d.api.readBuffer(id, mac, 1, 0xF4, 0, 6), 0);
  EXPECT_EQ(std::vector<uint8_t>(mac, mac + 6), std::vector<uint8_t>(6, 0));
  uint8_t model[34];
  ASSERT_EQ(d.api.readBuffer(id, model, 1, 0x90, 0, 34), 0);
  EXPECT_EQ(Text(model + 16, 18), "- none -");
}

TEST(SimSearchPages, ModelRecordShowsAnUnsetMacAsDottedZeros) {
  nlohmann::json s = SimFixture::Scanner("unset");
  s["productId"] = "0A";
  // Only the address is removed; macWritable is not switched off as in the test above, so the
  // record shows zeros instead of "- none -".
  s.erase("mac");
  SimFixture sim(SimFixture::Config({s}));
  Driver d;
  const int32_t id = d.OpenFirst();
  uint8_t model[34];
  ASSERT_EQ(d.api.readBuffer(id, model, 1, 0x90, 0, 34), 0);
  EXPECT_EQ(Text(model, 16), "0A");
  EXPECT_EQ(Text(model + 16, 18), "00.00.00.00.00.00");
}

TEST(SimSearchPages, ReadinessByte) {
  struct Row {
    int connection;
    int readiness;
    bool warmingUp;
    uint8_t first, afterTestUnitReady;
  };
  // A readiness of 10 is reported once and cleared by the test unit ready call, while 3 stays.
  // Warming up gives 3 even when the configured readiness is 0.
  const Row rows[] = {{1, 0, false, 0, 0}, {5, 10, false, 10, 0}, {1, 0, true, 3, 3}, {1, 3, false, 3, 3}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.connection << "/" << row.readiness << "/" << row.warmingUp);
    nlohmann::json s = SimFixture::Scanner("ready");
    s["connection"] = row.connection;
    s["readiness"] = row.readiness;
    s["warmingUp"] = row.warmingUp;
    SimFixture sim(SimFixture::Config({s}));
    Driver d;
    const int32_t id = d.OpenFirst();
    // No row expects 0xEE, so a read that left the byte alone would fail.
    uint8_t byte = 0xEE;
    int32_t transferred = 0;
    ASSERT_EQ(d.api.read(id, &byte, 1, 0x80, 0, &transferred), 0);
    EXPECT_EQ(byte, row.first);
    EXPECT_EQ(transferred, 1);
    // The return code is not checked; what counts is the call's effect on the next read.
    d.api.testUnitReady(id);
    ASSERT_EQ(d.api.read(id, &byte, 1, 0x80, 0, &transferred), 0);
    EXPECT_EQ(byte, row.afterTestUnitReady);
  }
}

TEST(SimSearchPages, CommandsNeedAnOpenScanner) {
  SimFixture sim;
  Driver d;
  const auto ids = d.OpenAndEnumerate();
  ASSERT_EQ(ids.size(), 1u);
  uint8_t inquiry[36];
  EXPECT_EQ(d.api.inquiry(ids[0], inquiry, 36), qelsim::kNotOpen);
  EXPECT_EQ(d.api.hardwareType(ids[0]), 1) << "the search asks the kind before it opens";
  // An id that was not listed gives kNoDevice, a listed one that is not open gives kNotOpen.
  // hardwareType has no error code for this and answers 0.
  EXPECT_EQ(d.api.inquiry(ids[0] + 100, inquiry, 36), qelsim::kNoDevice);
  EXPECT_EQ(d.api.hardwareType(ids[0] + 100), 0);
}

}  // namespace
}  // namespace pellamar::simtest
