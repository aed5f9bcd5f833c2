// The JSON picture of the simulator that tests and `qel-sim show` read.
#include <nlohmann/json.hpp>

#include "sim/cp1252.h"
#include "sim/simulator.h"
#include "sim/virtual_scanner.h"

namespace qelsim {

using nlohmann::json;

json VirtualScanner::Describe() const {
  json j = StateToJson(state_);
  j["name"] = config_.name;
  j["id"] = id_;
  j["connection"] = config_.connection;
  j["present"] = !away_;
  j["rebooting"] = away_;
  j["restarts"] = restarts_;
  j["open"] = openCount_;
  j["unitReserved"] = unitLock_->held();
  j["downloadState"] = downloadState_;
  j["deviceError"] = oneShotError_ != 0 ? oneShotError_ : error_;
  j["lastAsc"] = asc_;
  j["installing"] = installing_;
  if (installing_) {
    j["installProgress"] = {{"part", partIndex_}, {"partPercent", partPercent_}, {"overallPercent", overallPercent_}};
  }
  json staged = json::array();
  for (const StagedPart& p : staged_) staged.push_back(p.header.name);
  j["stagedParts"] = staged;
  j["received"] = receivedLog_;
  j["requested"] = toRequest_;
  j["packageDescription"] = Cp1252ToUtf8(lastDescription_);
  if (package_) {
    j["package"] = {{"build", package_->build},     {"buildId", package_->BuildId()},
                    {"test", package_->test},       {"suffix", package_->suffix},
                    {"parts", package_->parts},     {"hardware", package_->hardware},
                    {"factoryReset", package_->factoryReset}, {"verdict", verdict_}};
  }
  j["wantsDateRecord"] = wantsDate_;
  if (!dateHex_.empty()) j["dateRecord"] = {{"hex", dateHex_}, {"date", dateText_}, {"time", timeText_}};
  return j;
}

std::string Simulator::Describe() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (open_) AdvanceAll();
  json scanners = json::array();
  for (const auto& scanner : fleet_) scanners.push_back(scanner->Describe());
  json j = {{"library", {{"open", open_}, {"reserved", libraryLock_ && libraryLock_->held()}}},
            {"config", configSource_},
            {"state", stateFile_ ? stateFile_->path() : StatePath()},
            {"nowMs", clock_.NowMilliseconds()},
            {"virtualClock", clock_.IsVirtual()},
            {"scanners", scanners},
            {"commands", log_.total()},
            {"log", log_.ToJson()}};
  if (!lastProblem_.empty()) j["problem"] = lastProblem_;
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace qelsim
