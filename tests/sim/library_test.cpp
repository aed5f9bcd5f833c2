// The library as a whole: its exported names, opening with the library knobs, bad configs and
// the enumeration.
#include <dlfcn.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "sim/sim_codes.h"
#include "sim/sim_control.h"
#include "sim_driver.h"

namespace pellamar::simtest {
namespace {

// The config text of `count` scanners with only their names.
std::string Fleet(int count) {
  // Builds one line without a line break, so an error about the list is reported on the line where
  // the caller put it. The numbered names keep the scanners distinct, since a repeated name is
  // refused. Fleet(2) gives { "name": "s0" }, { "name": "s1" }.
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += std::string(i ? ", " : "") + "{ \"name\": \"s" + std::to_string(i) + "\" }";
  }
  return text;
}

TEST(SimLibrary, ExportsEveryNameOfTheInterface) {
  // The names are looked up as plain strings, so they have to be exported without C++ name
  // mangling. A function added to the interface needs an entry here to be covered.
  const char* names[] = {"scanOpenLib", "scanCloseLib", "scanRescanScsiBus", "scanGetNextScanner",
                         "scanOpenScanner", "scanCloseScanner", "scanGetLastAsc", "scanGetHardwareType",
                         "scanGetHostIp", "scanGetHostName", "scanTestUnitReady", "scanReserveUnit",
                         "scanReleaseUnit", "scanInquiry", "scanInquiryPage", "scanScan", "scanRead",
                         "scanSend", "scanSetWindow", "scanObjectPosition", "scanWriteBuffer",
                         "scanReadBuffer", "scanReceiveDiagnostic", "scanSendDiagnostic",
                         "scanGetErrorMessage", "scanGetDiagnosticsErrorMessage",
                         "scanApplicationAccountInfo", "scanGetScannerNameToDisplay",
                         "logApplicationAccountInfo", "scanReserveLib", "scanReleaseLib",
                         "scanApplyDataProcessing", "qelSimSetClock", "qelSimUseFiles", "qelSimReset",
                         "qelSimDescribe", "qelSimClearLog", "qelSimWritePackage"};
  for (const char* name : names) EXPECT_NE(SimFixture::Symbol(name), nullptr) << name;
  // A mangled C++ name. Keep it in step with the function it stands for, because a name that no
  // longer exists would give null as well.
  EXPECT_EQ(SimFixture::Symbol("_ZN6qelsim9Simulator8InstanceEv"), nullptr) << "internals stay hidden";
}

// "openBusyCount" makes that many opens answer -117 before the real result, whereas "openResult"
// is returned every time. With both set, the busy answers come first: -117, then -151. The first
// row also shows that opening an already open library succeeds.
TEST(SimLibrary, OpenAnswersTheLibraryKnobs) {
  struct Row {
    nlohmann::json library;
    std::vector<int32_t> results;  // of consecutive scanOpenLib calls
  };
  const Row rows[] = {
      {nlohmann::json::object(), {0, 0}},
      {{{"openBusyCount", 3}}, {-117, -117, -117, 0}},
      {{{"openResult", -111}}, {-111, -111}},
      {{{"openResult", -151}}, {-151}},
      {{{"openBusyCount", 1}, {"openResult", -151}}, {-117, -151}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.library.dump());
    nlohmann::json config = SimFixture::Config({SimFixture::Scanner("a")});
    config["library"] = row.library;
    SimFixture sim(config);
    Driver d;
    for (int32_t expected : row.results) EXPECT_EQ(d.api.openLib(), expected);
    int32_t id = 0, open = 0;
    // The last open decides: enumeration must work after a final 0 and fail after any other
    // result.
    EXPECT_EQ(d.api.next(&id, &open, 1) == 0, row.results.back() == 0);
  }
}

// The single busy answer goes to the first open. Closing does not restore the count, so the reopen
// succeeds immediately.
TEST(SimLibrary, BusyCountIsSpentOnceNotAtEveryReopen) {
  nlohmann::json config = SimFixture::Config({SimFixture::Scanner("a")});
  config["library"] = {{"openBusyCount", 1}};
  SimFixture sim(config);
  Driver d;
  EXPECT_EQ(d.api.openLib(), -117);
  EXPECT_EQ(d.api.openLib(), 0);
  EXPECT_EQ(d.api.closeLib(), 0);
  EXPECT_EQ(d.api.openLib(), 0);
}

TEST(SimLibrary, BadConfigIsReportedWithFileAndLine) {
  struct Row {
    std::string text;
    std::string expected;  // part of the message on standard error
  };
  const Row rows[] = {
      {"{\n  \"scanners\": [\n    { \"name\": \"a\", }\n  ]\n}\n", ":3: not valid JSON"},
      {"{\n  \"scanners\": [\n    { \"name\": \"a\",\n      \"bootSeconds\": 300 }\n  ]\n}\n",
       ":4: \"bootSeconds\" must lie between 0 and 255"},
      {"{\n  \"scanners\": [\n    { \"name\": \"a\" },\n    { \"name\": \"a\" }\n  ]\n}\n",
       ":4: the name \"a\" is used twice"},
      {"{\n  \"scanners\": [\n    { \"name\": \"a\",\n      \"fautls\": [] }\n  ]\n}\n",
       ":4: unknown key \"fautls\""},
      {"{ \"accessCode\": \"short\", \"scanners\": [] }", ":1: \"accessCode\" must have exactly 20 characters"},
      {"{ \"scanners\": [ { \"name\": \"a\",\n \"faults\": [ { \"op\": \"scanFly\" } ] } ] }",
       ":2: unknown operation \"scanFly\""},
      {"{ \"scanners\": [ { \"identityPage\": \"C0\" } ] }", ":1: a scanner needs a \"name\""},
      // A text one longer than its field.
      {"{ \"scanners\": [ { \"name\": \"a\",\n \"productId\": \"0123456789ABCDEFG\" } ] }",
       ":2: \"productId\" is longer than 16 characters"},
      {"{ \"scanners\": [ { \"name\": \"a\",\n \"network\": { \"ip\": \"" + std::string(31, '1') +
           "\" } } ] }",
       ":2: \"ip\" is longer than 30 characters"},
      {"{ \"scanners\": [ { \"name\": \"a\",\n \"network\": { \"hostName\": \"" +
           std::string(66, 'h') + "\" } } ] }",
       ":2: \"hostName\" is longer than 65 characters"},
      {"{ \"scanners\": [ { \"name\": \"a\",\n \"network\": { \"build\": \"12345678901\" } } ] }",
       ":2: \"build\" is longer than 10 characters"},
      {"{\n\"scanners\": [" + Fleet(1001) + "] }", ":2: at most 1000 scanners"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    SimFixture sim;
    { std::ofstream(sim.configPath(), std::ios::trunc) << row.text; }
    // The stream above sits in its own braces, so it is closed and the text is written out before
    // the library reads the file.
    Driver d;
    // Capturing has to start before the open, since the message is written to standard error
    // during that call.
    testing::internal::CaptureStderr();
    EXPECT_EQ(d.api.openLib(), qelsim::kBadConfig);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(sim.configPath() + row.expected), std::string::npos) << err;
    int32_t id = 0, open = 0;
    // A refused configuration leaves the library closed, so enumeration reports that rather than
    // an empty fleet.
    EXPECT_EQ(d.api.next(&id, &open, 1), qelsim::kLibraryClosed);
  }
}

// The counterpart of the row with 1001 scanners: exactly 1000 is still accepted, and the
// enumeration returns every one of them.
TEST(SimLibrary, FleetMayHoldAThousandScanners) {
  SimFixture sim;
  { std::ofstream(sim.configPath(), std::ios::trunc) << "{ \"scanners\": [" + Fleet(1000) + "] }"; }
  Driver d;
  EXPECT_EQ(d.OpenAndEnumerate().size(), 1000u);
}

// A last argument of 1 starts the enumeration from the beginning, and 0 continues it. Only the
// second scanner has been opened, so the flag must be 0 for the first and 1 for the second. The
// fourth call runs past the three scanners and fails.
TEST(SimLibrary, EnumerationWalksTheFleetAndReportsOpenScanners) {
  SimFixture sim(SimFixture::Config({SimFixture::Scanner("a"), SimFixture::Scanner("b"),
                                     SimFixture::NetworkScanner("c", "10.1.1.1", "c-host")}));
  Driver d;
  const auto ids = d.OpenAndEnumerate();
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(d.api.hardwareType(ids[2]), 4);
  ASSERT_EQ(d.api.open(ids[1]), 0);
  int32_t id = 0, alreadyOpen = 0;
  ASSERT_EQ(d.api.next(&id, &alreadyOpen, 1), 0);
  EXPECT_EQ(alreadyOpen, 0);
  ASSERT_EQ(d.api.next(&id, &alreadyOpen, 0), 0);
  EXPECT_EQ(id, ids[1]);
  EXPECT_EQ(alreadyOpen, 1);
  ASSERT_EQ(d.api.next(&id, &alreadyOpen, 0), 0);
  EXPECT_NE(d.api.next(&id, &alreadyOpen, 0), 0);
  EXPECT_EQ(d.api.closeLib(), 0);
  // A second close is an error, unlike a second open.
  EXPECT_EQ(d.api.closeLib(), qelsim::kLibraryClosed);
  EXPECT_EQ(d.api.next(&id, &alreadyOpen, 1), qelsim::kLibraryClosed);
}

TEST(SimLibrary, BuiltInFleetWithoutConfig) {
  SimFixture sim;
  // The built-in fleet is used only if no configuration is named, so the path is cleared here and
  // the environment variable below. The fixture's state file stays in use. This has to follow the
  // fixture's construction and precede the first open.
  SimFixture::Function<qelSimUseFiles_fn>("qelSimUseFiles")(nullptr, sim.statePath().c_str());
  unsetenv("QEL_SCAN_SIM_CONFIG");
  Driver d;
  EXPECT_EQ(d.OpenAndEnumerate().size(), 3u);
  const auto info = sim.Describe();
  EXPECT_EQ(info["config"], "(built-in fleet)");
  EXPECT_EQ(info["scanners"][1]["build"], 12000) << "one scanner runs older firmware";
}

TEST(SimLibrary, TimeScaleShortensTheRealClocksDurations) {
  nlohmann::json config = SimFixture::Config({SimFixture::Scanner("fast")});
  config["timeScale"] = 10000;  // a 10-second boot lasts a millisecond
  // No clock is passed, so the simulator runs on real time, which the last check confirms.
  SimFixture sim(config);
  Driver d;
  const int32_t id = d.OpenFirst();
  ASSERT_EQ(d.Command(id, 0x83), 0);
  bool back = false;
  // Without the scaling the scanner would stay away for ten seconds, well beyond these two, so the
  // test would fail. The loop ends as soon as the enumeration finds the scanner again.
  for (int i = 0; i < 2000 && !back; ++i) {  // polls for at most about two seconds
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    back = !d.Enumerate().empty();
  }
  EXPECT_TRUE(back);
  EXPECT_FALSE(sim.Describe()["virtualClock"]);
}

}  // namespace
}  // namespace pellamar::simtest
