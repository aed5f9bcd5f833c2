/*
 * Formats update records as a text table or as JSON, in the order they are given. The two outputs
 * mark what is unknown differently: the table writes "-", the JSON writes null. Nothing is loaded
 * or printed here; the caller gets the finished text.
 */
#include "terminal/history_listing.h"

#include <nlohmann/json.hpp>

#include "terminal/text_columns.h"

namespace pellamar {

namespace {

using json = nlohmann::ordered_json;

constexpr const char* kMissing = "-";

std::string OrMissing(const std::string& text) { return text.empty() ? kMissing : text; }
json OrNull(const std::string& text) { return text.empty() ? json(nullptr) : json(text); }

// "2026-12-18T01:02:03Z" as "2026-12-18 01:02:03".
std::string Shown(std::string time) {
  // The length is tested first, so that indexes 10 and 19 exist; a time of another form is shown
  // unchanged.
  if (time.size() == 20 && time[10] == 'T' && time[19] == 'Z') {
    time[10] = ' ';
    time.pop_back();
  }
  return OrMissing(time);
}

// What the job sent: the package folder, the one file, or "N files".
std::string Sent(const UpdateRecord& r) {
  // A package folder wins over the file list. With neither, the empty result becomes "-" in the
  // table.
  if (!r.package.empty()) return r.package;
  if (r.files.size() == 1) return r.files.front();
  if (r.files.size() > 1) return std::to_string(r.files.size()) + " files";
  return {};
}

}  // namespace

std::string HistoryTable(const std::vector<UpdateRecord>& records) {
  if (records.empty()) return "No updates recorded.\n";
  std::vector<std::vector<std::string>> rows;
  // The heading and each record's row must give the same eleven cells in the same order, since a
  // cell is tied to its heading by position alone.
  rows.push_back({"Started (UTC)", "Scanner", "Serial number", "MAC address", "Job", "Sent",
                  "Build before", "Build after", "Result", "Changed", "Text"});
  for (const UpdateRecord& r : records) {
    rows.push_back({Shown(r.time), OrMissing(r.scannerName), OrMissing(r.serialNumber),
                    OrMissing(r.macAddress), OrMissing(r.job), OrMissing(Sent(r)),
                    OrMissing(r.buildBefore), r.buildAfter ? OrMissing(*r.buildAfter) : kMissing,
                    r.result, r.changed ? (*r.changed ? "yes" : "no") : kMissing,
                    OrMissing(r.text)});
  }
  return Columns(std::move(rows));
}

std::string HistoryJson(const std::vector<UpdateRecord>& records,
                        const std::string& programVersion) {
  json list = json::array();
  for (const UpdateRecord& r : records) {
    // Made as an array, so that a job without files gives [] and not null.
    json files = json::array();
    for (const std::string& f : r.files) files.push_back(f);
    // An interrupted record has null as its text, while any other record without a text has "".
    // Likewise buildAfter is null only when it holds no value; a build that is present but empty
    // stays "".
    list.push_back({{"started", OrNull(r.time)},
                    {"ended", OrNull(r.endTime)},
                    {"version", OrNull(r.version)},
                    {"job", OrNull(r.job)},
                    {"scanner",
                     {{"name", OrNull(r.scannerName)},
                      {"connection", r.connection},
                      {"serialNumber", OrNull(r.serialNumber)},
                      {"macAddress", OrNull(r.macAddress)},
                      {"ipAddress", OrNull(r.ipAddress)},
                      {"hostName", OrNull(r.hostName)}}},
                    {"package", OrNull(r.package)},
                    {"files", files},
                    {"buildBefore", OrNull(r.buildBefore)},
                    {"buildAfter", r.buildAfter ? json(*r.buildAfter) : json(nullptr)},
                    {"result", r.result},
                    {"changed", r.changed ? json(*r.changed) : json(nullptr)},
                    {"step", OrNull(r.step)},
                    {"text", r.interrupted() ? json(nullptr) : json(r.text)}});
  }
  json document;
  document["schema"] = kHistorySchema;
  document["program"] = {{"name", "Pellamar"}, {"version", programVersion}};
  document["history"] = list;
  // Bytes that are not valid UTF-8 are replaced; dump's default handler would throw on them.
  return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace pellamar
