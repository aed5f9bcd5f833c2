#include "download/job_history.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/notify.h"
#include "platform/program_version.h"
#include "scanner/scanner_key.h"

namespace pellamar {

namespace {

using nlohmann::json;

// UTC, to the second, as "2026-12-18T01:02:03Z".
std::string WallTime() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// Unique over processes and over the jobs of one process.
std::string NewJobId() {
  static std::atomic<unsigned> counter{0};
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  return std::to_string(ms) + "-" + std::to_string(getpid()) + "-" +
         std::to_string(counter.fetch_add(1) + 1);
}

json Files(const std::array<std::string, kMaxFiles>& files, int32_t count) {
  json list = json::array();
  for (int32_t i = 0; i < count && i < static_cast<int32_t>(files.size()); ++i) {
    list.push_back(files[static_cast<size_t>(i)]);
  }
  return list;
}

const char* EndingName(JobEnding ending) {
  switch (ending) {
    case JobEnding::kDone: return "done";
    case JobEnding::kFailed: return "failed";
    case JobEnding::kCancelled: return "cancelled";
  }
  return "failed";
}

}  // namespace

std::string JobKindName(const DownloadEngine& engine) {
  switch (engine.maintenanceJob) {
    case 1: return "model settings";
    case 2: return "product identity";
    case 3: return "erase parameter blocks";
    default: break;
  }
  if (engine.dataFilesJob) return "data files";
  if (engine.FlashImageJob()) return "flash image";
  if (engine.fwPartsJob) return "part files";
  return "package";
}

void JobHistory::Started() {
  if (engine_.env.history == nullptr) return;
  id_ = NewJobId();
  const ScannerEntry& entry = engine_.SelectedEntry();
  json line = {{"event", "start"},
               {"id", id_},
               {"time", WallTime()},
               {"version", ProgramVersion()},
               {"job", JobKindName(engine_)},
               {"scanner",
                {{"name", entry.productName},
                 {"connection", entry.connectionKind},
                 {"serialNumber", SerialNumberOf(entry)},
                 {"macAddress", MacAddressOf(entry)},
                 {"ipAddress", IpAddressOf(entry)},
                 {"hostName", HostNameOf(entry)}}},
               {"buildBefore", entry.build}};
  if (engine_.dataFilesJob) {
    line["files"] = Files(engine_.dataFiles, engine_.dataFileCount);
  } else if (engine_.fwPartsJob && engine_.maintenanceJob == 0) {
    line["files"] = Files(engine_.fwPartFiles, engine_.fwPartCount);
  } else if (engine_.maintenanceJob == 0) {
    // An empty folder is the current one; the history names it wherever it is read.
    std::error_code failed;
    std::string folder =
        (engine_.packageFolder.empty()
             ? std::filesystem::current_path(failed)
             : std::filesystem::absolute(engine_.packageFolder, failed).lexically_normal())
            .string();
    if (failed) folder = engine_.packageFolder;
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    line["package"] = folder;
  }
  Append(line.dump(-1, ' ', false, json::error_handler_t::replace));
}

void JobHistory::Ended(JobEnding ending, const std::optional<std::string>& buildAfter) {
  if (engine_.env.history == nullptr || id_.empty()) return;
  json line = {{"event", "end"},
               {"id", id_},
               {"time", WallTime()},
               {"result", EndingName(ending)},
               {"text", engine_.messageText},
               {"buildAfter", buildAfter ? json(*buildAfter) : json(nullptr)}};
  Append(line.dump(-1, ' ', false, json::error_handler_t::replace));
  id_.clear();
}

void JobHistory::Append(const std::string& line) {
  std::string error;
  if (!engine_.env.history->Append(line, &error)) {
    // Said without touching messageText, which holds the job's own texts.
    const std::string job = engine_.messageText;
    ShowMessage(engine_, "The update history cannot be written: " + error, 1);
    engine_.messageText = job;
  }
}

}  // namespace pellamar
