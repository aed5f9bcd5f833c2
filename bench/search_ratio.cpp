// Speed figure of the scanner search: SearchThread over a simulated fleet of 100 scanners against a
// bare loop making the same library calls. Prints "search_100_ratio <value>" (the bare loop's
// time divided by SearchThread's) on standard output; the runs themselves go to standard error.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "bench/bench_support.h"
#include "bench/figure_reporter.h"
#include "scanner/inquiry_pages.h"
#include "scanner/scan_library_binding.h"
#include "scanner/search_thread.h"

namespace pellamar::bench {
namespace {

constexpr int kFleet = 100;  // the scanner table's size: the search stops there
constexpr int32_t kMacBuffer = 0xF4;

BenchEngine* engine = nullptr;

// USB scanners the program supports, each with its serial number, MAC address and network page.
std::string FleetConfig() {
  nlohmann::json scanners = nlohmann::json::array();
  for (int i = 0; i < kFleet; ++i) {
    char serial[16], mac[24];
    std::snprintf(serial, sizeof serial, "ZQ41%08d", i);
    std::snprintf(mac, sizeof mac, "00-1B-2C-00-%02X-%02X", i / 256, i % 256);
    scanners.push_back({{"name", "scanner-" + std::to_string(i)},
                        {"serialNumber", serial},
                        {"mac", mac},
                        {"productId", "00-SUD-A05"},
                        {"network", {{"ip", ""}, {"hostName", ""}}}});
  }
  return nlohmann::json({{"scanners", scanners}}).dump();
}

void Search(benchmark::State& state) {
  for (auto _ : state) {
    SearchThread(engine->engine);
    if (engine->engine.scannerCount != kFleet) {
      state.SkipWithError("the search did not find the whole fleet");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kFleet);
}

// SearchThread's library calls for this fleet (USB scanners answering page 0xC0), in its order,
// with nothing around them.
void BareSearchLoop(benchmark::State& state) {
  ScanLibraryBinding& lib = ScanLibraryBinding::Instance();
  std::array<uint8_t, kInquiryLength> inquiry{};
  PageBuffer identity{}, network{};
  std::array<uint8_t, 6> mac{};
  for (auto _ : state) {
    int found = 0;
    int32_t id = 0, alreadyOpen = 0;
    for (int32_t more = lib.scanGetNextScanner(&id, &alreadyOpen, 1); more == 0;
         more = lib.scanGetNextScanner(&id, &alreadyOpen, 0)) {
      lib.scanGetHardwareType(id);
      if (alreadyOpen == 0 && lib.scanOpenScanner(id) != 0) continue;
      if (lib.scanInquiry(id, inquiry.data(), kInquiryLength) == 0 &&
          lib.scanInquiryPage(id, identity.data(), kPageLength, kIdentityPage) == 0) {
        lib.scanInquiryPage(id, network.data(), kPageLength, kNetworkPage);
        lib.scanReadBuffer(id, mac.data(), 1, kMacBuffer, 0, static_cast<int32_t>(mac.size()));
        ++found;
      }
      lib.scanCloseScanner(id);
      alreadyOpen = 0;
      if (found == kFleet) break;
    }
    if (found != kFleet) {
      state.SkipWithError("the bare loop did not find the whole fleet");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kFleet);
}

}  // namespace
}  // namespace pellamar::bench

int main(int argc, char** argv) {
  using namespace pellamar;
  using namespace pellamar::bench;
  TempDir dir;
  const std::string config = dir.File("fleet.json");
  std::ofstream(config) << FleetConfig();
  setenv(kScanLibraryVariable, PELLAMAR_SIM_LIBRARY, 1);
  setenv("QEL_SCAN_SIM_CONFIG", config.c_str(), 1);
  setenv("QEL_SCAN_SIM_STATE", dir.File("state.json").c_str(), 1);

  ScanLibraryBinding& lib = ScanLibraryBinding::Instance();
  if (dir.path().empty() || lib.scanOpenLib() != 0) {
    std::cerr << "the simulator library does not open: " << lib.LoadError() << "\n";
    return 1;
  }
  BenchEngine bench;
  bench.engine.libraryOpen = 1;
  engine = &bench;

  struct Entry {
    const char* name;
    void (*function)(benchmark::State&);
  };
  const Entry entries[] = {{"SearchThread", Search}, {"BareSearchLoop", BareSearchLoop}};
  for (const Entry& entry : entries) {
    benchmark::RegisterBenchmark(entry.name, entry.function)
        ->Iterations(400)
        ->Repetitions(15)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  FigureReporter reporter;
  RunInterleaved(argc, argv, reporter);
  lib.scanCloseLib();
  return PrintRatio("search_100_ratio", reporter, "SearchThread", "BareSearchLoop") ? 0 : 1;
}
