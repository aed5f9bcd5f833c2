/*
 * Writes a job into the update history as a start line and an end line of JSON, which share an id
 * so that a reader can join them. Started makes the id and gathers the job and its scanner from
 * the engine; Ended takes the result from the outcome and uses the id kept from Started, so it
 * must come second on the same object. Both hand their line to Append, which turns a failed write
 * into a message and lets the job go on.
 */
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
#include "service/service_jobs.h"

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
  // The process id separates processes that start a job in the same millisecond, and the counter
  // separates jobs of one process: 1700000000000-412-1 is followed by an id ending in -412-2 even
  // when the clock has not moved.
  return std::to_string(ms) + "-" + std::to_string(getpid()) + "-" +
         std::to_string(counter.fetch_add(1) + 1);
}

json Files(const std::array<std::string, kMaxFiles>& files, int32_t count) {
  json list = json::array();
  // A count above the array's size is cut to it, so the loop cannot read past the end.
  for (int32_t i = 0; i < count && i < static_cast<int32_t>(files.size()); ++i) {
    list.push_back(files[static_cast<size_t>(i)]);
  }
  return list;
}

}  // namespace

std::string JobKindName(JobKind kind) {
  switch (kind) {
    case JobKind::kPackage: return "package";
    case JobKind::kPartFiles: return "part files";
    case JobKind::kFlashImage: return "flash image";
    case JobKind::kDataFiles: return "data files";
    default: break;
  }
  // The kinds left over are the service jobs, whose names come from their own table.
  const ServiceJob* job = FindServiceJob(kind);
  return job != nullptr ? job->historyName : "service job";
}

void JobHistory::Started() {
  if (engine_.env.history == nullptr) return;
  id_ = NewJobId();
  const ScannerEntry& entry = engine_.SelectedEntry();
  json line = {{"event", "start"},
               {"id", id_},
               {"time", WallTime()},
               {"version", ProgramVersion()},
               {"job", JobKindName(engine_.job)},
               {"scanner",
                {{"name", entry.productName},
                 {"connection", entry.connectionKind},
                 {"serialNumber", SerialNumberOf(entry)},
                 {"macAddress", MacAddressOf(entry)},
                 {"ipAddress", IpAddressOf(entry)},
                 {"hostName", HostNameOf(entry)}}},
               {"buildBefore", entry.build}};
  if (engine_.job == JobKind::kDataFiles) {
    line["files"] = Files(engine_.dataFiles, engine_.dataFileCount);
  } else if (IsPartFilesJob(engine_.job)) {
    line["files"] = Files(engine_.fwPartFiles, engine_.fwPartCount);
  } else if (engine_.job == JobKind::kPackage) {
    // An empty folder is the current one; the history names it wherever it is read.
    std::error_code failed;
    std::string folder =
        (engine_.packageFolder.empty()
             ? std::filesystem::current_path(failed)
             : std::filesystem::absolute(engine_.packageFolder, failed).lexically_normal())
            .string();
    // When the path cannot be resolved, the folder is recorded as the engine holds it, possibly
    // empty.
    if (failed) folder = engine_.packageFolder;
    // Normalizing keeps a trailing slash, so /fw/a/ becomes /fw/a here, while the root stays /.
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    line["package"] = folder;
  }
  // Without an indent the record stays on one line, and bytes that are not valid UTF-8 are
  // replaced, where the default handler would throw.
  Append(line.dump(-1, ' ', false, json::error_handler_t::replace));
}

void JobHistory::Ended(const JobOutcome& outcome) {
  // An empty id means that no start was made or that its end was already handled.
  if (engine_.env.history == nullptr || id_.empty()) return;
  json line = {{"event", "end"},
               {"id", id_},
               {"time", WallTime()},
               {"result", JobEndingName(outcome.ending)},
               {"changed", outcome.changed()},
               {"text", outcome.text},
               {"buildAfter", outcome.buildAfter ? json(*outcome.buildAfter) : json(nullptr)}};
  if (outcome.step != JobStep::kNone) line["step"] = JobStepName(outcome.step);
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
