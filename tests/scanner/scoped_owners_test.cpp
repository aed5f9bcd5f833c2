#include "scanner/scoped_owners.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scanner/scan_library_binding.h"
#include "support/faulty_scan_library.h"

namespace pellamar {
namespace {

using Log = std::vector<std::string>;

// The library calls of a scope, with reservations and locks granted.
class ScopedOwnersTest : public ::testing::Test {
 protected:
  ScopedOwnersTest() {
    lib.Fail("scanReserveUnit", 0, 1, 0);
    lib.Fail("scanReserveLib", 1, 1, 0);
  }
  Log Run(const std::function<void()>& scope) {
    scope();
    Log log = lib.Log();
    lib.ClearLog();
    return log;
  }
  // Never loaded here: nothing reaches a scanner.
  FaultyScanLibrary lib{ScanLibraryBinding::Instance()};
};

TEST_F(ScopedOwnersTest, ScannerIsClosedOnAnEarlyReturnAndOnlyOnce) {
  const auto job = [&](bool early) {
    ScopedScanner scanner(lib, 7);
    lib.scanTestUnitReady(7);
    if (early) return;
    scanner.Close();
    lib.scanTestUnitReady(7);
  };
  EXPECT_EQ(Run([&] { job(true); }), (Log{"scanTestUnitReady(7)", "scanCloseScanner(7)"}));
  EXPECT_EQ(Run([&] { job(false); }),
            (Log{"scanTestUnitReady(7)", "scanCloseScanner(7)", "scanTestUnitReady(7)"}));
  EXPECT_EQ(Run([&] { ScopedScanner(lib, 7).Release(); }), Log{});
}

TEST_F(ScopedOwnersTest, ScannerFollowsTheIdentifierAndFlagOfItsJob) {
  int32_t id = 3;
  int32_t open = 1;
  // Back from a reboot under a new identifier: that one is closed, and the flag cleared.
  EXPECT_EQ(Run([&] {
              ScopedScanner scanner(lib, id, open);
              id = 9;
            }),
            Log{"scanCloseScanner(9)"});
  EXPECT_EQ(open, 0);
  // Left closed by a reboot that never came back: nothing to close.
  EXPECT_EQ(Run([&] { ScopedScanner scanner(lib, id, open); }), Log{});
  // Closed explicitly: silent afterwards, whatever the flag says then.
  open = 1;
  EXPECT_EQ(Run([&] {
              ScopedScanner scanner(lib, id, open);
              scanner.Close();
              open = 1;
            }),
            Log{"scanCloseScanner(9)"});
}

TEST_F(ScopedOwnersTest, UnitReservationIsReleasedUnderTheCurrentIdentifier) {
  int32_t id = 4;
  EXPECT_EQ(Run([&] {
              UnitReservation unit(lib, id);
              EXPECT_EQ(unit.Reserve(), 0);
              id = 5;  // the scanner came back under another identifier
            }),
            (Log{"scanReserveUnit(4) !", "scanReleaseUnit(5)"}));
  // Released explicitly (twice, as a job's steps may): no further release at the end.
  EXPECT_EQ(Run([&] {
              UnitReservation unit(lib, id);
              unit.Reserve();
              unit.Release();
              unit.Release();
            }),
            (Log{"scanReserveUnit(5) !", "scanReleaseUnit(5)", "scanReleaseUnit(5)"}));
  // Refused: nothing is held, nothing released.
  FaultyScanLibrary refusing(ScanLibraryBinding::Instance());
  refusing.Fail("scanReserveUnit", -151, 1, 0);
  {
    UnitReservation unit(refusing, id);
    EXPECT_EQ(unit.Reserve(), -151);
  }
  EXPECT_EQ(refusing.Log(), Log{"scanReserveUnit(5) !"});
}

TEST_F(ScopedOwnersTest, LibraryLockIsReleasedOnceWhenHeld) {
  EXPECT_EQ(Run([&] {
              LibraryLock lock(lib);
              EXPECT_TRUE(lock.Reserve());
            }),
            (Log{"scanReserveLib(-1) !", "scanReleaseLib(-1)"}));
  EXPECT_EQ(Run([&] {
              LibraryLock lock(lib);
              lock.Reserve();
              lock.Release();
            }),
            (Log{"scanReserveLib(-1) !", "scanReleaseLib(-1)"}));
  // The end of a job releases the lock whether it was taken or not; the owner adds nothing.
  EXPECT_EQ(Run([&] { LibraryLock(lib).Release(); }), Log{"scanReleaseLib(-1)"});

  FaultyScanLibrary refusing(ScanLibraryBinding::Instance());  // not loaded: the lock is refused
  {
    LibraryLock lock(refusing);
    EXPECT_FALSE(lock.Reserve());
  }
  EXPECT_EQ(refusing.Log(), Log{"scanReserveLib(-1)"});
}

}  // namespace
}  // namespace pellamar
