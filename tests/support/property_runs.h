// Runs a RapidCheck property as part of a GoogleTest test with a fixed seed and number of cases,
// unless the environment asks for another: PELLAMAR_PROPERTY_COUNT (cases) and
// PELLAMAR_PROPERTY_SEED (a number, or "fresh" for a seed of the moment, printed) are what
// scripts/explore.sh sets for long explorations. PELLAMAR_PROPERTY_PERCENT runs that share of the
// fixed number of cases (scripts/sanitize.sh sets 50: the same seeds, the first half of the cases).
#pragma once

#include <gtest/gtest.h>
#include <rapidcheck.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace pellamar::test {

struct PropertyRun {
  int count;
  uint64_t seed;
};

// The cases and seed for a property: the defaults, or what the environment says.
PropertyRun PropertyRunFor(int defaultCount, uint64_t defaultSeed);

// Checks the property `testable` with PropertyRunFor(defaultCount, defaultSeed); a failure (with
// RapidCheck's shrunk counterexample and the seed that reproduces it) fails the current test.
// maxSize bounds the size RapidCheck grows the generated values to.
template <typename Testable>
void CheckProperty(int defaultCount, uint64_t defaultSeed, Testable&& testable,
                   int maxSize = 100) {
  const PropertyRun run = PropertyRunFor(defaultCount, defaultSeed);
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  rc::detail::TestMetadata metadata;
  metadata.id = std::string(info->test_suite_name()) + "/" + info->name();
  metadata.description = info->name();
  rc::detail::TestParams params;
  params.seed = run.seed;
  params.maxSuccess = run.count;
  params.maxSize = maxSize;
  std::cout << metadata.id << ": " << run.count << " cases, seed " << run.seed << std::endl;
  const auto result = rc::detail::checkTestable(std::forward<Testable>(testable), metadata, params);
  std::ostringstream message;
  rc::detail::printResultMessage(result, message);
  if (result.template is<rc::detail::SuccessResult>()) {
    std::cout << message.str() << std::endl;
  } else {
    ADD_FAILURE() << message.str() << "\nReplay with PELLAMAR_PROPERTY_SEED=" << run.seed
                  << " PELLAMAR_PROPERTY_COUNT=" << run.count;
  }
}

}  // namespace pellamar::test
