/*
 * Turns a ScannerSession and the ClockStamp saved beside it into JSON and back. SessionToJson and
 * SessionFromJson mirror each other key for key, with small helpers for packages, parts and typed
 * reads, so a field added to one side has to be added to the other. Reading is strict: a missing
 * key or wrong type throws inside the helpers and ends as false at the public functions. Times are
 * written as they stand on the saving clock, and ShiftSessionTimes moves them after loading.
 */
#include "sim/scanner_session.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "sim/cp1252.h"

namespace qelsim {

using nlohmann::json;

namespace {

// An absent minBuild is written as null rather than left out, because PackageFromJson looks the
// key up with at() and would refuse a record without it.
json PackageToJson(const PackageDescription& p) {
  json j = {{"buildText", p.buildText}, {"branch", p.branch},   {"release", p.release},
            {"build", p.build},         {"test", p.test},       {"suffix", p.suffix},
            {"factoryReset", p.factoryReset}, {"parts", p.parts}, {"hardware", p.hardware}};
  j["minBuild"] = p.minBuild ? json(*p.minBuild) : json();
  return j;
}

// The "flash" key carries two fields: null for an ordinary part, otherwise the two hardware
// letters, whose presence alone tells PartsFromJson to set the flag. The letters are 8-bit
// characters and need the conversion to UTF-8 to be valid JSON text.
json PartsToJson(const std::vector<StagedPart>& parts) {
  json out = json::array();
  for (const StagedPart& p : parts) {
    out.push_back({{"name", p.header.name},
                   {"build", p.header.build},
                   {"size", p.header.size},
                   {"crc32", p.header.crc32},
                   {"text", p.header.text},
                   {"flash", p.flash ? json(Cp1252ToUtf8(std::string(p.hardware, 2))) : json()}});
  }
  return out;
}

json OptionalPackage(const std::optional<PackageDescription>& p) { return p ? PackageToJson(*p) : json(); }

// Thrown for mismatches found by hand. SessionFromJson catches it as a std::exception together
// with the JSON library's own errors, so both end as the same refusal.
[[noreturn]] void Bad() { throw std::runtime_error("not a session record"); }

// Reads of typed values; each throws on a missing key or a wrong type.
template <typename T>
void Take(const json& v, const char* key, T& out) {
  out = v.at(key).get<T>();
}

// A plain overload is preferred to the template for the same argument types, so strings, and bools
// below, take these checked paths while numbers go through the template.
void Take(const json& v, const char* key, std::string& out) {
  if (!v.at(key).is_string()) Bad();
  out = v.at(key).get<std::string>();
}

void Take(const json& v, const char* key, bool& out) {
  if (!v.at(key).is_boolean()) Bad();
  out = v.at(key).get<bool>();
}

// Clears the target first, so one vector can serve several keys in turn, as `names` does in
// SessionFromJson.
void TakeNames(const json& v, const char* key, std::vector<std::string>& out) {
  out.clear();
  for (const json& name : v.at(key)) {
    if (!name.is_string()) Bad();
    out.push_back(name.get<std::string>());
  }
}

// Null means no package. Anything else must hold the full set of keys, since each read throws on a
// missing one.
std::optional<PackageDescription> PackageFromJson(const json& v) {
  if (v.is_null()) return std::nullopt;
  PackageDescription p;
  Take(v, "buildText", p.buildText);
  Take(v, "branch", p.branch);
  Take(v, "release", p.release);
  Take(v, "build", p.build);
  Take(v, "test", p.test);
  Take(v, "suffix", p.suffix);
  Take(v, "factoryReset", p.factoryReset);
  TakeNames(v, "parts", p.parts);
  TakeNames(v, "hardware", p.hardware);
  // The key must exist even when there is no minimum: null leaves minBuild unset, a missing key
  // throws.
  if (!v.at("minBuild").is_null()) p.minBuild = v.at("minBuild").get<uint32_t>();
  return p;
}

std::vector<StagedPart> PartsFromJson(const json& v) {
  std::vector<StagedPart> parts;
  for (const json& p : v) {
    StagedPart part;
    Take(p, "name", part.header.name);
    Take(p, "build", part.header.build);
    Take(p, "size", part.header.size);
    Take(p, "crc32", part.header.crc32);
    Take(p, "text", part.header.text);
    if (!p.at("flash").is_null()) {
      std::string letters;
      Take(p, "flash", letters);
      letters = Utf8ToCp1252(letters);
      // The length counts 8-bit characters, so it is tested after the conversion: "ÄB" takes three
      // bytes as UTF-8 but two here, and passes.
      if (letters.size() != 2) Bad();
      part.flash = true;
      part.hardware[0] = letters[0];
      part.hardware[1] = letters[1];
    }
    parts.push_back(part);
  }
  return parts;
}

}  // namespace

// Works on a copy, so the live session keeps its progress. When nothing is being installed the
// three values are saved as they stand.
ScannerSession AsSaved(const ScannerSession& session) {
  ScannerSession s = session;
  if (s.installing) s.partIndex = s.partPercent = s.overallPercent = 0;
  return s;
}

// Readiness is the one value taken from the config; the rest are the member defaults of
// ScannerSession.
ScannerSession FreshSession(const ScannerConfig& config) {
  ScannerSession s;
  s.readiness = static_cast<uint8_t>(config.readiness);
  return s;
}

json SessionToJson(const ScannerSession& session) {
  // Applied here too, so a caller may pass the live session. The progress goes out as an array in
  // the fixed order partIndex, partPercent, overallPercent, which the reader takes by position.
  // dateText and timeText are not written, because SessionFromJson derives them from dateHex.
  const ScannerSession s = AsSaved(session);
  json j = {{"downloadState", s.downloadState},
            {"packageMode", s.packageMode},
            {"error", s.error},
            {"pendingError", s.pendingError},
            {"readiness", s.readiness},
            {"serialArmed", s.serialArmed},
            {"unplugged", s.unplugged},
            {"powerCutDone", s.powerCutDone},
            {"cablePulledDone", s.cablePulledDone},
            // The description is 8-bit text; the file holds UTF-8.
            {"lastDescription", Cp1252ToUtf8(s.lastDescription)},
            {"package", OptionalPackage(s.package)},
            {"verdict", s.verdict},
            {"wantsDate", s.wantsDate},
            {"toRequest", s.toRequest},
            {"received", s.received},
            {"missing", s.missing},
            {"currentRequest", s.currentRequest},
            {"awaitingPart", s.awaitingPart},
            {"staged", PartsToJson(s.staged)},
            {"installing", s.installing},
            {"installStartMs", s.installStartMs},
            {"installingParts", PartsToJson(s.installingParts)},
            {"installingPackage", OptionalPackage(s.installingPackage)},
            {"progress", {s.partIndex, s.partPercent, s.overallPercent}},
            {"away", s.away},
            {"backAtMs", s.backAtMs},
            {"backInDownloadMode", s.backInDownloadMode},
            {"dateHex", s.dateHex}};
  return j;
}

bool SessionFromJson(const json& v, ScannerSession& s) {
  if (!v.is_object()) return false;
  try {
    // Everything is read into a local session and moved to the caller at the very end, so a record
    // that fails halfway leaves `s` as it was.
    ScannerSession r;
    Take(v, "downloadState", r.downloadState);
    Take(v, "packageMode", r.packageMode);
    Take(v, "error", r.error);
    Take(v, "pendingError", r.pendingError);
    Take(v, "readiness", r.readiness);
    Take(v, "serialArmed", r.serialArmed);
    Take(v, "unplugged", r.unplugged);
    Take(v, "powerCutDone", r.powerCutDone);
    Take(v, "cablePulledDone", r.cablePulledDone);
    Take(v, "lastDescription", r.lastDescription);
    r.lastDescription = Utf8ToCp1252(r.lastDescription);
    r.package = PackageFromJson(v.at("package"));
    Take(v, "verdict", r.verdict);
    Take(v, "wantsDate", r.wantsDate);
    TakeNames(v, "toRequest", r.toRequest);
    std::vector<std::string> names;
    TakeNames(v, "received", names);
    // The sets were written as arrays and come back through a vector; duplicates in the file would
    // fold into one entry.
    r.received = {names.begin(), names.end()};
    TakeNames(v, "missing", names);
    r.missing = {names.begin(), names.end()};
    Take(v, "currentRequest", r.currentRequest);
    Take(v, "awaitingPart", r.awaitingPart);
    r.staged = PartsFromJson(v.at("staged"));
    Take(v, "installing", r.installing);
    Take(v, "installStartMs", r.installStartMs);
    r.installingParts = PartsFromJson(v.at("installingParts"));
    r.installingPackage = PackageFromJson(v.at("installingPackage"));
    const json& progress = v.at("progress");
    if (!progress.is_array() || progress.size() != 3) return false;
    r.partIndex = progress[0].get<uint8_t>();
    r.partPercent = progress[1].get<uint8_t>();
    r.overallPercent = progress[2].get<uint8_t>();
    Take(v, "away", r.away);
    Take(v, "backAtMs", r.backAtMs);
    Take(v, "backInDownloadMode", r.backInDownloadMode);
    Take(v, "dateHex", r.dateHex);
    // The texts of the date record follow from its bytes.
    if (r.dateHex.size() == 44) {
      // 44 hex digits are 22 bytes, two digits each: byte 13 comes from digits 26 and 27. Bytes 0
      // to 12 give the date text and 13 to 21 the time text. A pair that does not start a number
      // makes std::stoi throw, which refuses the record.
      uint8_t bytes[22];
      for (size_t i = 0; i < 22; ++i) {
        bytes[i] = static_cast<uint8_t>(std::stoi(r.dateHex.substr(i * 2, 2), nullptr, 16));
      }
      r.dateText = FieldText(bytes, 13);
      r.timeText = FieldText(bytes + 13, 9);
    } else if (!r.dateHex.empty()) {
      // Besides the full 44 digits just an empty text is accepted, meaning no date record; another
      // length refuses the record.
      return false;
    }
    s = std::move(r);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

json StampToJson(const ClockStamp& stamp) {
  return {{"clockId", stamp.clockId}, {"simMs", stamp.simMs}, {"wallMs", stamp.wallMs}};
}

// Reads straight into `stamp`, unlike SessionFromJson: after false it may hold some new values and
// some old ones, so it must not be used then.
bool StampFromJson(const json& v, ClockStamp& stamp) {
  if (!v.is_object()) return false;
  try {
    Take(v, "clockId", stamp.clockId);
    Take(v, "simMs", stamp.simMs);
    Take(v, "wallMs", stamp.wallMs);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Moves just the times that are in use. With a shift of -3000 an installStartMs of 5000 becomes
// 2000. kNever is the largest int64_t and a marker, not a time: shifting it would overflow or turn
// "for good" into a date, so it stays.
void ShiftSessionTimes(ScannerSession& s, int64_t shift) {
  if (s.installing) s.installStartMs += shift;
  if (s.away && s.backAtMs != ScannerSession::kNever) s.backAtMs += shift;
}

}  // namespace qelsim
