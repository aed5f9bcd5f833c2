/*
 * Counts calls per operation and buffer, and lets the first knob in list order that matches and is
 * due fire.
 */
#include "sim/fault_plan.h"

namespace qelsim {

std::optional<FaultKnob> FaultPlan::Call(const std::string& op, int32_t buffer) {
  if (knobs_.empty()) return std::nullopt;
  const uint64_t all = ++calls_[{op, -1}];
  const uint64_t perBuffer = buffer >= 0 ? ++calls_[{op, buffer}] : all;
  for (const FaultKnob& k : knobs_) {
    if (k.op != op || (k.buffer >= 0 && k.buffer != buffer)) continue;
    const uint64_t n = k.buffer >= 0 ? perBuffer : all;
    // With call 3 and times 2 the knob fires on counts 3 and 4; with times 0 it fires from 3 on
    // without end.
    if (n >= k.call && (k.times == 0 || n < uint64_t{k.call} + k.times)) return k;
  }
  return std::nullopt;
}

}  // namespace qelsim
