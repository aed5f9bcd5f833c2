// The fault knobs, one row each: the scanner or library is configured with the knob and the
// affected calls are checked.
#include <functional>

#include <gtest/gtest.h>

#include "platform/virtual_clock.h"
#include "sim/sim_codes.h"
#include "sim_driver.h"

namespace pellamar::simtest {
namespace {

// A row's check gets a driver with the library and the scanner already open. Either JSON part may
// be left empty, which leaves that side of the configuration unchanged.
struct Knob {
  const char* name;
  nlohmann::json scanner;  // merged into SimFixture::NetworkScanner (no restart for download mode)
  nlohmann::json library;
  // `package` is used as a prefix for file names, as in package + "main.qel".
  std::function<void(Driver&, int32_t id, VirtualClock&, const std::string& package)> check;
};

// Brings the scanner into download mode with all parts received.
void ReceiveAll(Driver& d, int32_t id, const std::string& package) {
  // The scanner is told about the package before it enters download mode. A failing ASSERT here
  // leaves just this helper, and the row's check runs on.
  d.Describe(id, package);
  ASSERT_EQ(d.Command(id, 0x81, 1), 0);
  d.SendRequestedParts(id, package);
}

// In a fault, "op" and optionally "buffer" or "page" select the calls, "call" is the first one
// hit, counted from 1, and "times" is how many are hit: 1 by default, 0 without end. The first row
// names call 2 because opening the scanner for the check was call 1.
const Knob kKnobs[] = {
    {"n-th open refused", {{"faults", {{{"op", "scanOpenScanner"}, {"call", 2}, {"result", -151}}}}}, {},
     [](Driver& d, int32_t id, VirtualClock&, const std::string&) {
       EXPECT_EQ(d.api.open(id), qelsim::kReserved);
       EXPECT_EQ(d.api.open(id), 0) << "times defaults to 1";
     }},
    {"chunk refused with a device error",
     {{"faults", {{{"op", "scanWriteBuffer"}, {"buffer", 0x85}, {"call", 2}, {"deviceError", 7}}}}}, {},
     [](Driver& d, int32_t id, VirtualClock&, const std::string& package) {
       d.Describe(id, package);
       ASSERT_EQ(d.Command(id, 0x81, 1), 0);
       const auto part = ReadFile(package + "main.qel");
       // The fault sits on the second write to buffer 0x85, so this one Send has to make at least
       // two writes to reach it.
       EXPECT_EQ(d.Send(id, 0x85, part, 40000), qelsim::kRejected);
       // The fault names no sense code; a device error brings this one with it and also shows in
       // byte 0 of the status.
       EXPECT_EQ(d.api.lastAsc(id), qelsim::kAscInvalidField);
       EXPECT_EQ(d.StatusOf(id)[0], 7);
     }},
    {"chunk refused without a device error",
     {{"faults", {{{"op", "scanWriteBuffer"}, {"buffer", 0x85}, {"call", 1}, {"asc", 0x0404}}}}}, {},
     [](Driver& d, int32_t id, VirtualClock&, const std::string& package) {
       d.Describe(id, package);
       ASSERT_EQ(d.Command(id, 0x81, 1), 0);
       // The very first chunk is refused, so its content does not matter.
       const std::vector<uint8_t> chunk(10, 1);
       EXPECT_EQ(d.Send(id, 0x85, chunk), qelsim::kRejected);
       EXPECT_EQ(d.api.lastAsc(id), 0x0404);
       EXPECT_EQ(d.StatusOf(id)[0], 0);
     }},
    {"device error in the status record itself",
     {{"faults", {{{"op", "scanReadBuffer"}, {"buffer", 0x80}, {"call", 2}, {"result", 0}, {"deviceError", 2}}}}}, {},
     [](Driver& d, int32_t id, VirtualClock&, const std::string&) {
       // The fault's result of 0 lets the read succeed, so the error appears only inside the
       // record. It belongs to the second read alone and is gone in the third.
       EXPECT_EQ(d.StatusOf(id)[0], 0);
       EXPECT_EQ(d.StatusOf(id)[0], 2);
       EXPECT_EQ(d.StatusOf(id)[0], 0);
     }},
    {"page refused for ever, other pages fine",
     {{"faults", {{{"op", "scanInquiryPage"}, {"page", 0xC7}, {"times", 0}, {"result", -1}}}}}, {},
     [](Driver& d, int32_t id, VirtualClock&, const std::string&) {
       uint8_t page[255];
       // Three refusals in a row show that "times" 0 does not run out; page 0xC0 still answers
       // because the fault names 0xC7.
       for (int i = 0; i < 3; ++i) EXPECT_EQ(d.api.page(id, page, 255, 0xC7), qelsim::kRejected);
       EXPECT_EQ(d.api.page(id, page, 255, 0xC0), 0);
     }},
    {"short record answer",
     {{"faults", {{{"op", "scanReadBuffer"}, {"buffer", 0xF4}, {"result", 2}}}}}, {},
     [](Driver& d, int32_t id, VirtualClock&, const std::string&) {
       uint8_t mac[6] = {};
       // This result reports a problem without withholding data, so the buffer is filled all the
       // same.
       EXPECT_EQ(d.api.readBuffer(id, mac, 1, 0xF4, 0, 6), qelsim::kShortRecord);
       EXPECT_EQ(mac[1], 0x1B) << "the record is still read";
     }},
    {"enumeration busy (after the two calls of the first enumeration)", {},
     {{"faults", {{{"op", "scanGetNextScanner"}, {"call", 3}, {"result", -117}}}}},
     [](Driver& d, int32_t, VirtualClock&, const std::string&) {
       int32_t id, open;
       // The failure is used up by this call, so starting the enumeration again succeeds at once.
       EXPECT_EQ(d.api.next(&id, &open, 1), -117);
       EXPECT_EQ(d.api.next(&id, &open, 1), 0);
     }},
    {"driver lock refused", {}, {{"faults", {{{"op", "scanReserveLib"}}}}},
     [](Driver& d, int32_t, VirtualClock&, const std::string&) {
       // No result is given in the fault, and the default is a refusal.
       EXPECT_FALSE(d.api.reserveLib());
       EXPECT_TRUE(d.api.reserveLib());
     }},
    {"never returns", {{"neverReturns", true}}, {},
     [](Driver& d, int32_t id, VirtualClock& clock, const std::string&) {
       ASSERT_EQ(d.Command(id, 0x83), 0);
       // An hour of virtual time, so a slow reboot cannot be mistaken for a scanner that stays
       // away. Even a rescan does not bring it back, and its old identifier answers as a missing
       // device.
       clock.AdvanceBy(3600 * 1000);
       d.api.rescan();
       EXPECT_TRUE(d.Enumerate().empty());
       uint8_t inquiry[36];
       EXPECT_EQ(d.api.inquiry(id, inquiry, 36), qelsim::kNoDevice);
       EXPECT_EQ(d.api.lastAsc(id), qelsim::kAscCommunicationFailure);
     }},
    {"installation stalls with progress reports", {{"installStalls", true}}, {},
     [](Driver& d, int32_t id, VirtualClock& clock, const std::string& package) {
       ReceiveAll(d, id, package);
       ASSERT_EQ(d.Command(id, 0x82), 0);
       clock.AdvanceBy(3600 * 1000);
       const Status st = d.StatusOf(id);
       EXPECT_EQ(st[12], 3);
       // Byte 24 is what separates this row from the next: 1 with progress reports, 0 without.
       EXPECT_EQ(st[24], 1);
       EXPECT_EQ(st[25], 0);
     }},
    {"installation stalls without progress reports", {{"installStalls", true}, {"reportsInstallProgress", false}}, {},
     [](Driver& d, int32_t id, VirtualClock& clock, const std::string& package) {
       ReceiveAll(d, id, package);
       ASSERT_EQ(d.Command(id, 0x82), 0);
       clock.AdvanceBy(3600 * 1000);
       const Status st = d.StatusOf(id);
       EXPECT_EQ(st[12], 3);
       EXPECT_EQ(st[24], 0);
     }},
    {"installation stalls half way", {{"installStalls", 50}}, {},
     [](Driver& d, int32_t id, VirtualClock& clock, const std::string& package) {
       ReceiveAll(d, id, package);
       ASSERT_EQ(d.Command(id, 0x82), 0);
       clock.AdvanceBy(3600 * 1000);
       const Status st = d.StatusOf(id);
       // A number in place of true sets how far the installation gets. With 50 and two parts, the
       // first is finished, byte 21 has moved on to 1 and byte 26 reads 50.
       EXPECT_EQ(st[12], 3);
       EXPECT_EQ(st[21], 1) << "stuck at the start of the second of two parts";
       EXPECT_EQ(st[26], 50);
     }},
    {"warming up for 30 seconds", {{"warmingUp", 30}}, {},
     [](Driver& d, int32_t id, VirtualClock& clock, const std::string&) {
       uint8_t byte = 0;
       int32_t n = 0;
       // This read works while the scanner warms up, although testUnitReady is rejected. Its byte
       // goes from 3 to 0 once exactly the configured 30 seconds have passed.
       ASSERT_EQ(d.api.read(id, &byte, 1, 0x80, 0, &n), 0);
       EXPECT_EQ(byte, 3);
       EXPECT_EQ(d.api.testUnitReady(id), qelsim::kRejected);
       EXPECT_EQ(d.api.lastAsc(id), qelsim::kAscBecomingReady);
       clock.AdvanceBy(30000);
       ASSERT_EQ(d.api.read(id, &byte, 1, 0x80, 0, &n), 0);
       EXPECT_EQ(byte, 0);
     }},
};

TEST(SimFaultKnobs, EachKnobActsOnItsCalls) {
  for (const Knob& knob : kKnobs) {
    SCOPED_TRACE(knob.name);
    // Declared before the fixture, which is given a pointer to it and must be destroyed first.
    VirtualClock clock;
    nlohmann::json s = SimFixture::NetworkScanner("f", "10.0.0.1", "f1");
    // Merging a null patch would replace the whole scanner with null, so rows without scanner
    // settings are skipped.
    if (knob.scanner.is_object()) s.merge_patch(knob.scanner);
    nlohmann::json config = SimFixture::Config({s});
    if (!knob.library.empty()) config["library"] = knob.library;
    SimFixture sim(config, &clock);
    const std::string package = sim.WritePackage();
    Driver d;
    // Uses one scanOpenScanner and two scanGetNextScanner calls, which the "call" numbers in the
    // table take into account.
    const int32_t id = d.OpenFirst();
    knob.check(d, id, clock, package);
  }
}

// The fault hits the second inquiry. The first passes, and the one after closing and reopening is
// refused, so the count went on. After the configuration changes, counting starts again at 1: one
// inquiry passes and the next is refused.
TEST(SimFaultKnobs, CountersSurviveAReopenButNotAConfigChange) {
  nlohmann::json s = SimFixture::Scanner("c");
  s["faults"] = {{{"op", "scanInquiry"}, {"call", 2}}};
  nlohmann::json config = SimFixture::Config({s});
  SimFixture sim(config);
  Driver d;
  uint8_t inquiry[36];
  int32_t id = d.OpenFirst();
  EXPECT_EQ(d.api.inquiry(id, inquiry, 36), 0);
  d.api.closeLib();
  id = d.OpenFirst();
  EXPECT_EQ(d.api.inquiry(id, inquiry, 36), qelsim::kRejected);
  d.api.closeLib();
  // The boot time has no bearing on the fault; it merely makes the configuration differ.
  config["scanners"][0]["bootSeconds"] = 11;
  sim.WriteConfig(config);
  id = d.OpenFirst();
  EXPECT_EQ(d.api.inquiry(id, inquiry, 36), 0);
  EXPECT_EQ(d.api.inquiry(id, inquiry, 36), qelsim::kRejected);
}

}  // namespace
}  // namespace pellamar::simtest
