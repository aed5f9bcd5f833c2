// Reservations between two processes: a second application (qel-sim hold) holding the driver or
// a scanner.
#include <gtest/gtest.h>

#include "sim/sim_codes.h"
#include "sim_driver.h"
#include "sim_process.h"

namespace pellamar::simtest {
namespace {

TEST(SimReservation, DriverHeldByAnotherProcess) {
  SimFixture sim(SimFixture::Config({SimFixture::Scanner("a")}));
  Driver d;
  ASSERT_EQ(d.api.openLib(), 0);  // opened before the other application took the driver
  const int32_t id = d.Enumerate().at(0);
  ASSERT_EQ(d.api.open(id), 0);
  {
    Companion other(sim, {"hold", "library"});
    ASSERT_EQ(other.Line(), "held");
    EXPECT_FALSE(d.api.reserveLib());
    d.api.close(id);
    EXPECT_EQ(d.api.open(id), qelsim::kReserved);
    d.api.closeLib();
    EXPECT_EQ(d.api.openLib(), qelsim::kReserved);
    EXPECT_EQ(other.Wait(), 0);
  }
  EXPECT_EQ(d.api.openLib(), 0);
  EXPECT_TRUE(d.api.reserveLib());

  // Now this process holds the driver: the other one cannot take it.
  Companion second(sim, {"hold", "library"});
  EXPECT_EQ(second.Line(), "");
  EXPECT_EQ(second.Wait(), 1);
  EXPECT_TRUE(d.api.releaseLib());
}

TEST(SimReservation, ScannerHeldByAnotherProcess) {
  SimFixture sim(SimFixture::Config({SimFixture::Scanner("a"), SimFixture::Scanner("b")}));
  Driver d;
  const auto ids = d.OpenAndEnumerate();
  ASSERT_EQ(ids.size(), 2u);
  ASSERT_EQ(d.api.open(ids[0]), 0);
  ASSERT_EQ(d.api.open(ids[1]), 0);
  {
    Companion other(sim, {"hold", "a"});
    ASSERT_EQ(other.Line(), "held");
    EXPECT_EQ(d.api.reserveUnit(ids[0]), qelsim::kReserved);
    EXPECT_EQ(d.api.lastAsc(ids[0]), qelsim::kAscReservationConflict);
    EXPECT_EQ(d.api.reserveUnit(ids[1]), 0) << "only that scanner is held";
  }
  EXPECT_EQ(d.api.reserveUnit(ids[0]), 0);

  // Released by this process's last close.
  d.api.close(ids[0]);
  Companion third(sim, {"hold", "a"});
  EXPECT_EQ(third.Line(), "held");
}

TEST(SimReservation, ReservedElsewhereKnob) {
  nlohmann::json s = SimFixture::Scanner("a");
  s["reservedElsewhere"] = true;
  SimFixture sim(SimFixture::Config({s}));
  Driver d;
  const int32_t id = d.OpenFirst();
  EXPECT_EQ(d.api.reserveUnit(id), qelsim::kReserved);
}

}  // namespace
}  // namespace pellamar::simtest
