#include "support/property_runs.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>

namespace pellamar::test {
namespace {

// A positive number from the environment; fallback when unset or not a number.
uint64_t FromEnvironment(const char* name, uint64_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (*end != '\0' || value == 0) {
    ADD_FAILURE() << name << " is not a positive number: " << text;
    return fallback;
  }
  return value;
}

}  // namespace

PropertyRun PropertyRunFor(int defaultCount, uint64_t defaultSeed) {
  PropertyRun run{defaultCount, defaultSeed};
  // A share of the fixed count, for the slower sanitized builds; an explicit count wins.
  const uint64_t percent = FromEnvironment("PELLAMAR_PROPERTY_PERCENT", 100);
  const uint64_t share = std::max<uint64_t>(1, static_cast<uint64_t>(defaultCount) * percent / 100);
  run.count = static_cast<int>(FromEnvironment("PELLAMAR_PROPERTY_COUNT", share));
  const char* seed = std::getenv("PELLAMAR_PROPERTY_SEED");
  if (seed != nullptr && std::string(seed) == "fresh") {
    run.seed = std::random_device{}() ^
               static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  } else {
    run.seed = FromEnvironment("PELLAMAR_PROPERTY_SEED", defaultSeed);
  }
  return run;
}

}  // namespace pellamar::test
