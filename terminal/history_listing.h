// --history's output: the update history as a table for people or a JSON document for scripts.
#pragma once

#include <string>
#include <vector>

#include "download/update_records.h"

namespace pellamar {

// Version of the JSON document's layout, its "schema" field (as for --list).
inline constexpr int kHistorySchema = 1;

// A heading line and one line per job, newest first: start time, scanner, serial number, MAC
// address, job, build before and after, result ("interrupted" for a start without end) and the
// final text; "-" for what is not known. "No updates recorded." when there is none.
std::string HistoryTable(const std::vector<UpdateRecord>& records);

// {"schema", "program": {"name", "version"}, "history": [...]}, indented, ending with LF.
std::string HistoryJson(const std::vector<UpdateRecord>& records,
                        const std::string& programVersion);

}  // namespace pellamar
