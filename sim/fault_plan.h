// The fault knobs of one scanner (or of the library) with their call counters.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/config.h"

namespace qelsim {

class FaultPlan {
 public:
  FaultPlan() = default;
  explicit FaultPlan(std::vector<FaultKnob> knobs) : knobs_(std::move(knobs)) {}

  // Counts a call of `op` (with its buffer identifier or page code, or -1) and answers the knob
  // that fires on it, if any.
  std::optional<FaultKnob> Call(const std::string& op, int32_t buffer);

 private:
  std::vector<FaultKnob> knobs_;
  std::map<std::pair<std::string, int32_t>, uint64_t> calls_;
};

}  // namespace qelsim
