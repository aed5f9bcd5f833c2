/*
 * Checks the binding that loads the scanner library at run time and forwards calls to its entry
 * points. The tests choose the library through an environment variable and use either a path that
 * does not exist or a stub that exports only some of the entry points. A table of operations holds
 * the answer expected from each one without a library and with a library that lacks it. The
 * binding is one shared instance, so each test must leave it closed and the variable restored.
 */
#include "scanner/scan_library_binding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pellamar {
namespace {

// One operation of the binding with its two defaults; exported tells whether the partial stub
// library has the entry point.
struct Operation {
  const char* name;
  std::function<int32_t(ScanLibraryBinding&)> call;
  // The answer while no library is loaded, whether or not the stub exports the entry point.
  int32_t notLoaded;
  // The answer when a library is loaded but lacks this entry point. It can differ from the one
  // above: scanRescanScsiBus gives -99 without a library and -117 when only the function is
  // missing. For exported operations the tests do not compare it.
  int32_t missing;
  bool exported;
};

// Builds the table that two kinds of checks walk through. scanOpenLib is left out because it is
// the call that loads the library. The buffers are static so that the lambdas can use them without
// a capture and they still exist when the lambdas run after the return; all operations share them.
std::vector<Operation> AllOperations() {
  static uint8_t buffer[256];
  static char text[256];
  static int32_t out1, out2;
  return {
      {"scanCloseLib", [](ScanLibraryBinding& l) { return l.scanCloseLib(); }, -99, -99, true},
      {"scanRescanScsiBus", [](ScanLibraryBinding& l) { return l.scanRescanScsiBus(); }, -99, -117,
       false},
      {"scanGetNextScanner",
       [](ScanLibraryBinding& l) { return l.scanGetNextScanner(&out1, &out2, 1); }, -99, -117,
       false},
      {"scanOpenScanner", [](ScanLibraryBinding& l) { return l.scanOpenScanner(1); }, -99, -99,
       true},
      {"scanCloseScanner", [](ScanLibraryBinding& l) { return l.scanCloseScanner(1); }, -99, -99,
       false},
      {"scanGetLastAsc", [](ScanLibraryBinding& l) { return l.scanGetLastAsc(1); }, -99, -99, true},
      {"scanGetHardwareType", [](ScanLibraryBinding& l) { return l.scanGetHardwareType(1); }, 2, 2,
       false},
      {"scanGetHostIp", [](ScanLibraryBinding& l) { return l.scanGetHostIp(1, text, 16); }, -99,
       -99, false},
      {"scanGetHostName", [](ScanLibraryBinding& l) { return l.scanGetHostName(1, text, 16); }, -99,
       -99, false},
      {"scanTestUnitReady", [](ScanLibraryBinding& l) { return l.scanTestUnitReady(1); }, -99, -99,
       false},
      {"scanReserveUnit", [](ScanLibraryBinding& l) { return l.scanReserveUnit(1); }, -99, -99,
       false},
      {"scanReleaseUnit", [](ScanLibraryBinding& l) { return l.scanReleaseUnit(1); }, -99, -99,
       false},
      {"scanInquiry", [](ScanLibraryBinding& l) { return l.scanInquiry(1, buffer, 36); }, -99, -99,
       false},
      {"scanInquiryPage",
       [](ScanLibraryBinding& l) { return l.scanInquiryPage(1, buffer, 255, 0xC0); }, -99, -99,
       true},
      {"scanScan", [](ScanLibraryBinding& l) { return l.scanScan(1); }, -99, -99, false},
      {"scanRead", [](ScanLibraryBinding& l) { return l.scanRead(1, buffer, 1, 0x80, 0, &out1); },
       -99, -99, true},
      {"scanSend", [](ScanLibraryBinding& l) { return l.scanSend(1, buffer, 4, 0x80, 0); }, -99,
       -99, false},
      {"scanSetWindow", [](ScanLibraryBinding& l) { return l.scanSetWindow(1, buffer, 8); }, -99,
       -99, false},
      {"scanObjectPosition", [](ScanLibraryBinding& l) { return l.scanObjectPosition(1, 0); }, -99,
       -99, false},
      {"scanWriteBuffer",
       [](ScanLibraryBinding& l) { return l.scanWriteBuffer(1, buffer, 1, 0x80, 0, 2); }, -99, -99,
       true},
      {"scanReadBuffer",
       [](ScanLibraryBinding& l) { return l.scanReadBuffer(1, buffer, 1, 0x80, 0, 128); }, -99, -99,
       true},
      {"scanReceiveDiagnostic",
       [](ScanLibraryBinding& l) { return l.scanReceiveDiagnostic(1, buffer, 4); }, -99, -99,
       false},
      {"scanSendDiagnostic",
       [](ScanLibraryBinding& l) { return l.scanSendDiagnostic(1, buffer, 4); }, -99, -99, false},
      {"scanGetErrorMessage",
       [](ScanLibraryBinding& l) { return l.scanGetErrorMessage(-1, text, 64); }, -99, -99, false},
      {"scanGetDiagnosticsErrorMessage",
       [](ScanLibraryBinding& l) { return l.scanGetDiagnosticsErrorMessage(-1, text, 64); }, -99,
       -99, false},
      {"scanApplicationAccountInfo",
       [](ScanLibraryBinding& l) { return l.scanApplicationAccountInfo("app", "acct"); }, -99, 0,
       false},
      {"scanGetScannerNameToDisplay",
       [](ScanLibraryBinding& l) { return l.scanGetScannerNameToDisplay(1, text, 64); }, -99, 50,
       false},
      {"logApplicationAccountInfo",
       [](ScanLibraryBinding& l) { return l.logApplicationAccountInfo("app", "acct"); }, -99, -99,
       false},
      {"scanReserveLib", [](ScanLibraryBinding& l) { return int32_t{l.scanReserveLib()}; }, 0, 0,
       false},
      {"scanReleaseLib", [](ScanLibraryBinding& l) { return int32_t{l.scanReleaseLib()}; }, 0, 0,
       true},
      {"scanApplyDataProcessing",
       [](ScanLibraryBinding& l) { return l.scanApplyDataProcessing(1); }, -99, 0, false},
  };
}

// Points QEL_SCAN_LIBRARY where a test wants and leaves the binding closed and the variable as
// it was afterwards.
class ScanLibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The optional keeps an unset variable apart from an empty one, so that TearDown can restore
    // either state.
    if (const char* value = std::getenv(kScanLibraryVariable)) saved_ = value;
  }
  void TearDown() override {
    // Closing is harmless when nothing is loaded: it just answers -99. Without it a library left
    // open would carry over into the next test through the shared instance.
    lib().scanCloseLib();
    if (saved_) {
      setenv(kScanLibraryVariable, saved_->c_str(), 1);
    } else {
      unsetenv(kScanLibraryVariable);
    }
  }
  static ScanLibraryBinding& lib() { return ScanLibraryBinding::Instance(); }
  static void UseLibrary(const char* path) { setenv(kScanLibraryVariable, path, 1); }
  // The assertion returns only from this helper, so a test goes on even if the stub could not be
  // loaded; the loader's text is printed with the failure.
  static void OpenPartial() {
    UseLibrary(PELLAMAR_PARTIAL_SCAN_LIBRARY);
    ASSERT_EQ(lib().scanOpenLib(), 0) << lib().LoadError();
  }
  static std::string LastCall() {
    // The symbol is looked up anew on each call, since a pointer kept from an earlier load would
    // be invalid once that library is unloaded.
    auto fn = reinterpret_cast<const char* (*)()>(lib().ExtraSymbol("stubLastCall"));
    return fn != nullptr ? fn() : "<not loaded>";
  }
  static void ExpectNotLoadedDefaults() {
    for (const Operation& op : AllOperations()) {
      EXPECT_EQ(op.call(lib()), op.notLoaded) << op.name;
    }
    // Checked after all the operations, so it also shows that none of them loaded a library on its
    // own.
    EXPECT_FALSE(lib().IsLoaded());
    EXPECT_EQ(lib().ExtraSymbol("stubLastCall"), nullptr);
  }

  std::optional<std::string> saved_;
};

TEST_F(ScanLibTest, MissingLibraryFileAnswersNotLoadedDefaultsAndKeepsLoaderText) {
  UseLibrary("/nonexistent/libqel_missing.so");
  EXPECT_EQ(lib().scanOpenLib(), -99);
  EXPECT_NE(lib().LoadError().find("/nonexistent/libqel_missing.so"), std::string::npos)
      << lib().LoadError();
  ExpectNotLoadedDefaults();
  // A second attempt loads again and fails the same way.
  EXPECT_EQ(lib().scanOpenLib(), -99);
  EXPECT_FALSE(lib().LoadError().empty());
}

TEST_F(ScanLibTest, UnsetOrEmptyVariableLoadsOnlyTheDefaultName) {
  // An empty value must behave like an unset one. The loader's text has to contain the default
  // name, which proves that this name was the one tried.
  for (bool unset : {true, false}) {
    SCOPED_TRACE(unset ? "unset" : "empty");
    if (unset) {
      unsetenv(kScanLibraryVariable);
    } else {
      UseLibrary("");
    }
    // Nothing of that name is installed here; no other library may be tried in its place.
    EXPECT_EQ(lib().scanOpenLib(), -99);
    EXPECT_NE(lib().LoadError().find(kDefaultScanLibraryName), std::string::npos)
        << lib().LoadError();
  }
}

TEST_F(ScanLibTest, MissingEntryPointsAnswerTheirDefaults) {
  OpenPartial();
  EXPECT_TRUE(lib().IsLoaded());
  EXPECT_TRUE(lib().LoadError().empty());
  for (const Operation& op : AllOperations()) {
    // Exported operations are skipped because they would reach the stub. This also keeps
    // scanCloseLib, the first entry of the table, from unloading the library in the middle of the
    // loop.
    if (op.exported) continue;
    EXPECT_EQ(op.call(lib()), op.missing) << op.name;
  }
  // Opening the library called the stub's own scanOpenLib, and that is still its last recorded
  // call, so none of the defaults came from the stub.
  EXPECT_EQ(LastCall(), "scanOpenLib()") << "a missing entry point must call nothing";
}

// The stub records its last call as text, which shows that the arguments arrive in order and
// unchanged. Results must come back untouched as well, negative ones such as -151 included.
TEST_F(ScanLibTest, PresentEntryPointsForwardArgumentsAndResults) {
  OpenPartial();
  uint8_t buffer[8] = {0x83, 0x00};
  int32_t transferred = -1;

  EXPECT_EQ(lib().scanOpenScanner(42), -151);
  EXPECT_EQ(LastCall(), "scanOpenScanner(42)");
  EXPECT_EQ(lib().scanGetLastAsc(42), 0x0404);
  EXPECT_EQ(lib().scanWriteBuffer(42, buffer, 1, 0x80, 0, 2), 2);
  // The data is recorded in hex and the numbers in decimal: the bytes 0x83 and 0x00 appear as
  // 8300, and 0x80 as 128.
  EXPECT_EQ(LastCall(), "scanWriteBuffer(42,8300,1,128,0,2)");
  EXPECT_EQ(lib().scanRead(42, buffer, 1, 0x80, 0, &transferred), 0);
  EXPECT_EQ(LastCall(), "scanRead(42,1,128,0)");
  // The stub fills both outputs, so these lines check that the caller's own pointers reach the
  // library.
  EXPECT_EQ(buffer[0], 3);
  EXPECT_EQ(transferred, 1);
  EXPECT_EQ(lib().scanReadBuffer(42, buffer, 1, 0xF4, 0, 6), 0);
  EXPECT_EQ(LastCall(), "scanReadBuffer(42,1,244,0,6)");
  // Six bytes were requested, so index 5 is the last of them.
  EXPECT_EQ(buffer[5], 0xA5);
  EXPECT_EQ(lib().scanInquiryPage(42, buffer, 255, 0xC7), 0);
  EXPECT_EQ(buffer[1], 0xC7);
  EXPECT_TRUE(lib().scanReleaseLib());
}

TEST_F(ScanLibTest, CloseReturnsLibraryResultUnloadsAndSecondCloseFails) {
  OpenPartial();
  // The 7 is the stub's own result, passed through by the close. The second close has no library
  // to ask and gives the default -99.
  EXPECT_EQ(lib().scanCloseLib(), 7);
  EXPECT_FALSE(lib().IsLoaded());
  EXPECT_TRUE(lib().LoadError().empty());
  EXPECT_EQ(lib().scanCloseLib(), -99);
  // Exported entry points too answer as for a library that is not loaded.
  ExpectNotLoadedDefaults();
}

TEST_F(ScanLibTest, ReopenAfterCloseResolvesAfreshAndNeverCallsStalePointers) {
  OpenPartial();
  ASSERT_EQ(lib().scanCloseLib(), 7);

  // The library file is gone now: the pointers of the earlier load must not be called.
  UseLibrary("/nonexistent/libqel_missing.so");
  EXPECT_EQ(lib().scanOpenLib(), -99);
  EXPECT_FALSE(lib().IsLoaded());
  // The stub exports this function and answers -151, so -99 shows that the pointer from the
  // earlier load is no longer used.
  EXPECT_EQ(lib().scanOpenScanner(1), -99);

  // A failed load must not block a later one: with the path valid again, the entry points are
  // resolved and reach the stub.
  OpenPartial();
  EXPECT_EQ(lib().scanOpenScanner(5), -151);
  EXPECT_EQ(LastCall(), "scanOpenScanner(5)");
}

// Opening twice calls the library's scanOpenLib again but does not load the file again. The path
// is switched to a missing file in between, so an attempt to reload would fail instead of
// answering 0.
TEST_F(ScanLibTest, OpenWhileLoadedDoesNotLoadAgain) {
  OpenPartial();
  auto openCount = reinterpret_cast<int32_t (*)()>(lib().ExtraSymbol("stubOpenCount"));
  ASSERT_NE(openCount, nullptr);
  const int32_t before = openCount();
  UseLibrary("/nonexistent/libqel_missing.so");
  EXPECT_EQ(lib().scanOpenLib(), 0);
  // The count is kept inside the stub. One more than before means that the second open reached the
  // same loaded library, which is also why the pointer fetched earlier is still valid here.
  EXPECT_EQ(openCount(), before + 1);
  EXPECT_TRUE(lib().IsLoaded());
}

}  // namespace
}  // namespace pellamar
