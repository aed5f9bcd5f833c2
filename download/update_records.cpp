/*
 * Rebuilds jobs from the history's JSON lines and tells which of them belong to a scanner.
 * ReadUpdateRecords adds a record for an accepted start and fills in its result when the end with
 * the same id follows; a start left alone keeps the default result, interrupted. The list is then
 * turned newest first, and InterruptedUpdateOf relies on that order. To match by key, a record is
 * made into a ScannerEntry, so the rules used for found scanners apply to it too.
 */
#include "download/update_records.h"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "scanner/scanner_key.h"

namespace pellamar {

namespace {

using nlohmann::json;

// A missing key and a value of another type both give an empty text, so an odd line does not throw
// here.
std::string Text(const json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The scanner of a record as an entry, so that keys match as they match found scanners.
ScannerEntry EntryOf(const UpdateRecord& record) {
  ScannerEntry entry;
  entry.productName = record.scannerName;
  entry.connectionKind = record.connection;
  entry.serialNumber = record.serialNumber.empty() ? kNoneText : record.serialNumber;
  entry.serialNumberPresent = record.serialNumber.empty() ? 0 : 1;
  entry.macAddressText = record.macAddress;
  entry.ipAddress = record.ipAddress;
  entry.hostName = record.hostName.empty() ? kNoneText : record.hostName;
  return entry;
}

bool StartFromJson(const json& line, UpdateRecord& record) {
  const auto scanner = line.find("scanner");
  // Checked before a field is written: without an id no end could be joined, and the lookups below
  // need the scanner to be an object.
  if (Text(line, "id").empty() || scanner == line.end() || !scanner->is_object()) return false;
  record.id = Text(line, "id");
  record.time = Text(line, "time");
  record.version = Text(line, "version");
  record.job = Text(line, "job");
  record.scannerName = Text(*scanner, "name");
  const auto connection = scanner->find("connection");
  if (connection != scanner->end() && connection->is_number_integer()) {
    record.connection = connection->get<int>();
  }
  record.serialNumber = Text(*scanner, "serialNumber");
  record.macAddress = Text(*scanner, "macAddress");
  record.ipAddress = Text(*scanner, "ipAddress");
  record.hostName = Text(*scanner, "hostName");
  record.buildBefore = Text(line, "buildBefore");
  record.package = Text(line, "package");
  const auto files = line.find("files");
  if (files != line.end() && files->is_array()) {
    for (const json& file : *files) {
      if (file.is_string()) record.files.push_back(file.get<std::string>());
    }
  }
  return true;
}

// A refused end leaves the record untouched, so its start stays open and a later valid end can
// still close it.
bool EndInto(const json& line, UpdateRecord& record) {
  const std::string result = Text(line, "result");
  // The results of older programs stay readable.
  if (result != "done" && !JobEndingNamed(result)) return false;
  record.result = result;
  record.endTime = Text(line, "time");
  record.text = Text(line, "text");
  record.step = Text(line, "step");
  const auto after = line.find("buildAfter");
  if (after != line.end() && after->is_string()) record.buildAfter = after->get<std::string>();
  const auto changed = line.find("changed");
  if (changed != line.end() && changed->is_boolean()) record.changed = changed->get<bool>();
  return true;
}

}  // namespace

std::vector<UpdateRecord> ReadUpdateRecords(const std::vector<std::string>& lines,
                                            size_t* skipped) {
  std::vector<UpdateRecord> records;  // oldest first
  std::map<std::string, size_t> open;  // id -> index of a start still without its end
  size_t notRecords = 0;
  for (const std::string& text : lines) {
    // With exceptions off, text that is no JSON gives a discarded value, which is no object and so
    // ends up counted as skipped.
    const json line = json::parse(text, nullptr, false);
    const std::string event = line.is_object() ? Text(line, "event") : std::string();
    UpdateRecord record;
    if (event == "start" && StartFromJson(line, record) && !open.count(record.id)) {
      // The index is taken before the record is added and stays right because the list only grows
      // until the reversal after the loop. Start A, start B, end A puts A at 0 and B at 1; A gets
      // its result and B stays interrupted.
      open[record.id] = records.size();
      records.push_back(std::move(record));
      continue;
    }
    const auto started = event == "end" ? open.find(Text(line, "id")) : open.end();
    if (started != open.end() && EndInto(line, records[started->second])) {
      open.erase(started);
      continue;
    }
    ++notRecords;
  }
  if (skipped != nullptr) *skipped = notRecords;
  std::reverse(records.begin(), records.end());
  return records;
}

std::vector<UpdateRecord> ReadHistoryRecords(UpdateHistory* history) {
  std::vector<std::string> lines;
  std::string error;
  if (history == nullptr || !history->ReadLines(&lines, &error)) return {};
  return ReadUpdateRecords(lines);
}

bool RecordIsOf(const UpdateRecord& record, const ScannerEntry& entry) {
  const std::string serial = SerialNumberOf(entry);
  const std::string mac = MacAddressOf(entry);
  if (!serial.empty() || !mac.empty()) {
    // Once the entry has a serial number or MAC address, name and connection no longer count, so
    // two scanners of one model are kept apart. The empty checks stop a missing value from
    // matching a record that lacks it too.
    return (!serial.empty() && serial == record.serialNumber) ||
           (!mac.empty() && MatchesScannerKey(EntryOf(record), mac));
  }
  return record.scannerName == entry.productName && record.connection == entry.connectionKind;
}

std::optional<UpdateRecord> InterruptedUpdateOf(const std::vector<UpdateRecord>& newestFirst,
                                                const ScannerEntry& entry) {
  for (const UpdateRecord& record : newestFirst) {
    if (RecordIsOf(record, entry)) {
      if (record.interrupted()) return record;
      // The first match decides: when the newest job has ended, an older interrupted one no longer
      // counts.
      return std::nullopt;
    }
  }
  return std::nullopt;
}

bool RecordMatchesKey(const UpdateRecord& record, const std::string& key) {
  return MatchesScannerKey(EntryOf(record), key);
}

}  // namespace pellamar
