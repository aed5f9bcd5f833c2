// The update history read back: each job's start joined with its end, newest first.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/job_outcome.h"
#include "engine/scanner_entry.h"
#include "platform/update_history.h"

namespace pellamar {

// One job as the history tells it. Texts the scanner did not report are empty.
struct UpdateRecord {
  std::string id;
  std::string time;     // of the start, UTC
  std::string version;  // of the program that ran it
  std::string job;      // "package", "flash image", ...
  std::string scannerName;
  int connection = 0;
  std::string serialNumber;
  std::string macAddress;
  std::string ipAddress;
  std::string hostName;
  std::string buildBefore;
  std::string package;             // package jobs
  std::vector<std::string> files;  // part and data file jobs
  // How the job ended (JobEndingName: "completed", "nothing to do", "declined", "cancelled",
  // "cancelled after change", "incomplete", "failed"; older programs wrote "done", "failed" and
  // "cancelled"), or "interrupted" when the start has no end.
  std::string result = "interrupted";
  std::string endTime;
  std::string text;                       // the final text
  std::optional<std::string> buildAfter;  // when known
  std::optional<bool> changed;            // whether the job changed the scanner; older records
                                          // do not tell
  std::string step;                       // where a failed job failed, when recorded
  bool interrupted() const { return result == "interrupted"; }
};

// The jobs of the history's lines, newest first. Lines that are no record (one cut short by a
// crash, an unknown event, a second end) are skipped; *skipped counts them when given.
std::vector<UpdateRecord> ReadUpdateRecords(const std::vector<std::string>& lines,
                                            size_t* skipped = nullptr);

// The jobs of a history, newest first; none without a history or when it cannot be read.
std::vector<UpdateRecord> ReadHistoryRecords(UpdateHistory* history);

// True when the record names the scanner: the same serial number or MAC address when either
// tells one apart, otherwise the same name and connection.
bool RecordIsOf(const UpdateRecord& record, const ScannerEntry& entry);

// The scanner's newest record, when its last update started but never ended.
std::optional<UpdateRecord> InterruptedUpdateOf(const std::vector<UpdateRecord>& newestFirst,
                                                const ScannerEntry& entry);

// True when key names the record's scanner as --scanner names one: its serial number, MAC
// address, IP address or host name, letter case ignored.
bool RecordMatchesKey(const UpdateRecord& record, const std::string& key);

}  // namespace pellamar
