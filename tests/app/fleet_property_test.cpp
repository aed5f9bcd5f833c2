// The generated fleets the property tests run on: every one loads into the simulator and shows
// each of its scanners as generated.
#include <gtest/gtest.h>

#include <string>

#include "platform/virtual_clock.h"
#include "scanner/scan_library_binding.h"
#include "support/fleet_generator.h"
#include "support/property_runs.h"
#include "support/sim_fixture.h"

namespace pellamar::test {
namespace {

TEST(FleetProperty, EveryGeneratedFleetLoadsAsGenerated) {
  CheckProperty(40, 1, [] {
    const Fleet fleet = *GenFleet(20);
    RC_TAG(fleet.scanners.size());
    VirtualClock clock;
    SimFixture sim(fleet.Config(), &clock);
    ScanLibrary& lib = ScanLibraryBinding::Instance();
    RC_ASSERT(lib.scanOpenLib() == 0);
    RC_ASSERT(lib.scanCloseLib() == 0);
    const nlohmann::json shown = sim.Describe()["scanners"];
    RC_ASSERT(shown.size() == fleet.scanners.size());
    for (size_t i = 0; i < fleet.scanners.size(); ++i) {
      const FleetScanner& s = fleet.scanners[i];
      RC_ASSERT(shown[i]["name"].get<std::string>() == s.name);
      RC_ASSERT(shown[i]["build"].get<int>() == s.build);
    }
  });
}

}  // namespace
}  // namespace pellamar::test
