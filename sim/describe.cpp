// The JSON picture of the simulator that tests and `qel-sim show` read.
#include <nlohmann/json.hpp>

#include "sim/call_count.h"
#include "sim/cp1252.h"
#include "sim/simulator.h"
#include "sim/virtual_scanner.h"

namespace qelsim {

using nlohmann::json;

// Starts from the JSON of the persistent state and lays the live session values over it; a key set
// below replaces one of the same name from StateToJson. Simulator::Describe calls this with its
// mutex held.
json VirtualScanner::Describe() const {
  json j = StateToJson(state_);
  j["name"] = config_.name;
  j["id"] = id_;
  j["connection"] = config_.connection;
  j["present"] = present();
  j["rebooting"] = session_.away;
  j["unplugged"] = session_.unplugged;
  j["restarts"] = restarts_;
  j["open"] = openCount_;
  j["unitReserved"] = unitLock_->held();
  j["downloadState"] = session_.downloadState;
  // An error still pending takes precedence over the current one; 0 means that neither is set.
  j["deviceError"] = session_.pendingError != 0 ? session_.pendingError : session_.error;
  j["lastAsc"] = asc_;
  j["installing"] = session_.installing;
  // The key exists just during an installation, so a reader must test for it or look at
  // "installing" first.
  if (session_.installing) {
    j["installProgress"] = {{"part", session_.partIndex},
                            {"partPercent", session_.partPercent},
                            {"overallPercent", session_.overallPercent}};
  }
  // An explicit array makes an empty list print as [] rather than null.
  json staged = json::array();
  for (const StagedPart& p : session_.staged) staged.push_back(p.header.name);
  j["stagedParts"] = staged;
  j["received"] = receivedLog_;
  j["requested"] = session_.toRequest;
  // The description is held as 8-bit text and has to become UTF-8 before it goes into JSON.
  j["packageDescription"] = Cp1252ToUtf8(session_.lastDescription);
  if (const auto& p = session_.package) {
    j["package"] = {{"build", p->build},       {"buildId", p->BuildId()},
                    {"test", p->test},         {"suffix", p->suffix},
                    {"parts", p->parts},       {"hardware", p->hardware},
                    {"factoryReset", p->factoryReset}, {"verdict", session_.verdict}};
  }
  j["wantsDateRecord"] = session_.wantsDate;
  if (!session_.dateHex.empty()) {
    j["dateRecord"] = {{"hex", session_.dateHex}, {"date", session_.dateText}, {"time", session_.timeText}};
  }
  return j;
}

// Holds the mutex for the whole picture, so the scanners, log and counters belong to one moment.
// With the library open, AdvanceAll runs before the scanners are read, so its changes show up
// here.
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
            {"libraryCalls", LibraryCalls()},
            {"log", log_.ToJson()}};
  if (!lastProblem_.empty()) j["problem"] = lastProblem_;
  // The replace handler turns invalid UTF-8 into U+FFFD where the default would throw; indent -1
  // keeps the output on one line.
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace qelsim
