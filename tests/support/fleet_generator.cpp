/*
 * Draws random scanner fleets for property tests and turns them into simulator configurations.
 * GenFleet() draws plain FleetScanner values, Fleet::Config() converts them through
 * ScannerConfig(), and Describe() prints them for a failing case. The fault names drawn in
 * GenFleet() must match those compared in ScannerConfig(), since an unknown name adds no fault.
 */
#include "support/fleet_generator.h"

#include <sstream>

#include "support/sim_fixture.h"

namespace pellamar::test {

nlohmann::json ScannerConfig(const FleetScanner& s) {
  nlohmann::json scanner = s.connection == 4
                               ? SimFixture::NetworkScanner(s.name, "10.0.0." + std::to_string(
                                                                         10 + s.name.size()),
                                                            s.name + ".example")
                               : SimFixture::Named(s.name);
  scanner["inquiry"]["product"] = s.name;
  scanner["connection"] = s.connection;
  scanner["firmware"] = {{"build", s.build}};
  // Both parts carry the same build as the firmware, so a scanner is never drawn with mixed
  // builds.
  scanner["parts"] = {
      {{"name", "main.qel"}, {"build", s.build}, {"text", "Main controller"}},
      {{"name", "scan.qel"}, {"build", s.build}, {"text", "Scan engine"}}};
  // Connection 4 is the network connection, so it keeps its network data whatever networkPage
  // says.
  if (!s.networkPage && s.connection != 4) scanner["network"] = nullptr;
  if (!s.modelSet) scanner["productId"] = "00";
  scanner["reinitialises"] = s.connection == 4 ? false : s.reinitialises;
  // The second write to buffer 133 is refused, which lets the first one through.
  if (s.fault == "refusedChunk") {
    scanner["faults"] = {{{"op", "scanWriteBuffer"}, {"buffer", 133}, {"call", 2},
                          {"deviceError", 7}}};
  } else if (s.fault == "failingCall") {
    scanner["faults"] = {{{"op", "scanReadBuffer"}, {"call", 4}, {"result", -1}}};
  } else if (s.fault == "neverReturns") {
    scanner["neverReturns"] = true;
  }
  return scanner;
}

nlohmann::json Fleet::Config() const {
  std::vector<nlohmann::json> configs;
  for (const FleetScanner& s : scanners) configs.push_back(ScannerConfig(s));
  return SimFixture::Config(configs);
}

std::string Fleet::Describe() const {
  std::ostringstream out;
  for (const FleetScanner& s : scanners) {
    out << "  " << s.name << ": connection " << s.connection << ", build " << s.build
        << (s.networkPage ? "" : ", no network page") << (s.modelSet ? "" : ", model not set")
        << (s.reinitialises ? ", restarts" : ", keeps its connection")
        << (s.fault.empty() ? "" : ", fault " + s.fault) << '\n';
  }
  return out.str();
}

// RapidCheck finds this by argument-dependent lookup, so it has to stay in the namespace of Fleet.
// The line break puts the first scanner on a line of its own.
void showValue(const Fleet& fleet, std::ostream& os) { os << '\n' << fleet.Describe(); }

rc::Gen<Fleet> GenFleet(int faultPercent) {
  // The lambdas capture by value because the generator runs after GenFleet() has returned.
  const auto scanner = [faultPercent](int index) {
    return rc::gen::exec([index, faultPercent] {
      FleetScanner s;
      s.name = "scanner-" + std::to_string(index + 1);
      // Each pair is weight, then value: connection 1 has 6 of 11 shares and connection 4 has 2.
      s.connection = *rc::gen::weightedElement<int>({{6, 1}, {1, 2}, {1, 3}, {2, 4}, {1, 5}});
      s.build = *rc::gen::element(11000, kPackageBuild, 12600);
      s.networkPage = *rc::gen::weightedElement<bool>({{4, true}, {1, false}});
      s.modelSet = *rc::gen::weightedElement<bool>({{5, true}, {1, false}});
      s.reinitialises = *rc::gen::arbitrary<bool>();
      // The draw is from 0 to 99, so 0 never gives a fault and 100 always does.
      if (*rc::gen::inRange(0, 100) < faultPercent) {
        s.fault = *rc::gen::element<std::string>("refusedChunk", "failingCall", "neverReturns");
      }
      return s;
    });
  };
  return rc::gen::exec([scanner] {
    Fleet fleet;
    // The upper bound is excluded: one to six scanners, never an empty fleet.
    const int count = *rc::gen::inRange(1, 7);
    for (int i = 0; i < count; ++i) fleet.scanners.push_back(*scanner(i));
    return fleet;
  });
}

}  // namespace pellamar::test
