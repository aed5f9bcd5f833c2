/*
 * Compares what a job reported about a scanner with two other accounts: the simulator's pictures
 * from before and after the job, and the update history's record. The scanner is picked out of
 * each picture by name and reduced to its kept state, and its accepted writes are counted in the
 * later picture's command log. The checks run in order and return the first disagreement as text,
 * so an empty string means agreement. Nothing is stored between calls; the caller must pass a
 * later picture whose log covers the job being judged.
 */
#include "support/job_truth.h"

#include <initializer_list>

namespace pellamar {

namespace {

using nlohmann::json;

constexpr size_t kLogCapacity = 4000;  // the simulator's command log keeps the newest 4000

// Missing fields read as idle and present, so the empty object Named returns for an unknown
// scanner is not busy.
bool Busy(const json& scanner) {
  return scanner.value("installing", false) || scanner.value("rebooting", false) ||
         !scanner.value("present", true);
}

}  // namespace

// Keys absent from the picture stay absent from the copy, so a key that appears or disappears
// between two pictures also makes the kept states unequal.
json KeptState(const json& scanner) {
  json kept = json::object();
  for (const char* key : {"build", "test", "suffix", "buildId", "previousBuildId", "condition",
                          "parts", "productId", "mac", "serialNumber", "vendor", "boardLetter",
                          "variant", "parameterBlocksErased", "profilesErased", "dataFiles"}) {
    if (scanner.contains(key)) kept[key] = scanner[key];
  }
  return kept;
}

namespace {

// Writes of these buffers that the named scanner accepted, in the picture's command log; -1 when
// a full log may have lost its oldest entries.
long AcceptedWrites(const json& picture, const std::string& scanner,
                    std::initializer_list<int> buffers) {
  const json log = picture.value("log", json::array());
  // A log of exactly 4000 entries looks the same whether or not older ones were dropped, hence >=;
  // one of 3999 is still complete.
  if (log.size() >= kLogCapacity) return -1;
  long writes = 0;
  for (const json& entry : log) {
    // An entry without a result reads as -1 and so as refused.
    if (entry.value("op", "") != "scanWriteBuffer" || entry.value("scanner", "") != scanner ||
        entry.value("result", -1) != 0) {
      continue;
    }
    const int buffer = entry.value("buffer", -1);
    for (const int b : buffers) writes += b == buffer ? 1 : 0;
  }
  return writes;
}

json Named(const json& picture, const std::string& name) {
  for (const json& s : picture.value("scanners", json::array())) {
    if (s.value("name", "") == name) return s;
  }
  return json::object();
}

}  // namespace

// Buffer 0x85 is left out because part chunks are counted apart: accepted chunks alone do not
// contradict "nothing changed".
long AcceptedStateWrites(const json& picture, const std::string& scanner) {
  return AcceptedWrites(picture, scanner, {0x90, 0xF4, 0x91, 0x29, 0x3F, 0x82, 0x88});
}

long AcceptedPartChunks(const json& picture, const std::string& scanner) {
  return AcceptedWrites(picture, scanner, {0x85});
}

JobAccount JobAccount::Of(const JobOutcome& outcome) {
  return {outcome.kind, outcome.ending, outcome.changed(), outcome.buildAfter};
}

std::string JobTruthViolation(const JobAccount& outcome, const std::string& scanner,
                              const json& beforePicture, const json& afterPicture,
                              int packageBuild) {
  const json before = Named(beforePicture, scanner);
  const json after = Named(afterPicture, scanner);
  const long acceptedWrites = AcceptedStateWrites(afterPicture, scanner);
  const std::string ending = JobEndingName(outcome.ending);
  const bool differs = KeptState(before) != KeptState(after);
  // A scanner still busy from an earlier job may change by itself meanwhile.
  if (differs && !outcome.changed && !Busy(before)) {
    return "the scanner changed, the outcome (" + ending + ") says nothing changed: " +
           KeptState(before).dump() + " -> " + KeptState(after).dump();
  }
  // An overflowed log gives -1, which is neither above 0 here nor equal to 0 in the next check, so
  // neither of them reports a violation on an incomplete count.
  if (!outcome.changed && acceptedWrites > 0) {
    return "the scanner accepted " + std::to_string(acceptedWrites) +
           " writes, the outcome (" + ending + ") says nothing changed";
  }
  if (outcome.changed && !differs && acceptedWrites == 0) {
    return "the outcome (" + ending + ") says the scanner changed; it accepted no write";
  }
  // An update completes by installing; a cancel "before any change" changed nothing.
  if (outcome.ending == JobEnding::kCompleted && IsFirmwareJob(outcome.kind) && !outcome.changed) {
    return "a completed update that installed nothing";
  }
  // A count of -1 passes here too; only a complete log without a single accepted chunk is a
  // violation.
  if (outcome.ending == JobEnding::kCompleted && IsPartFilesJob(outcome.kind) &&
      AcceptedPartChunks(afterPicture, scanner) == 0) {
    return "a completed update of part files that sent none";
  }
  if (outcome.ending == JobEnding::kCancelled && outcome.changed) {
    return "cancelled before any change, but the scanner was changed";
  }
  if (outcome.ending == JobEnding::kCompleted) {
    // The defaults are the failing values, so a scanner missing from the later picture, or a field
    // missing from its entry, counts as not running normally.
    if (!after.value("present", false) || after.value("rebooting", true) ||
        after.value("downloadState", -1) != 0) {
      return "completed, but the scanner is not running in normal operation: " + after.dump();
    }
    if (outcome.kind == JobKind::kPackage &&
        (after.value("build", 0) != packageBuild || after.value("condition", "") != "complete")) {
      return "a completed package, but the scanner runs build " +
             std::to_string(after.value("build", 0)) + ", " + after.value("condition", "?");
    }
    if (outcome.kind == JobKind::kFlashImage && after.value("build", 0) != 12500) {
      return "a completed flash image, but the scanner runs build " +
             std::to_string(after.value("build", 0));
    }
  }
  // A busy scanner may still change its build, so the comparison waits for an idle one. The build
  // is compared as decimal text: 12500 must be told as "12500".
  if (outcome.buildAfter && !Busy(after) &&
      *outcome.buildAfter != std::to_string(after.value("build", 0))) {
    return "build after " + *outcome.buildAfter + ", the scanner runs " +
           std::to_string(after.value("build", 0));
  }
  return {};
}

std::string RecordTruthViolation(const JobOutcome& outcome, const UpdateRecord& record) {
  if (record.interrupted()) return "the history's record has no end";
  if (record.result != JobEndingName(outcome.ending)) {
    return "the history says " + record.result + ", the outcome " +
           JobEndingName(outcome.ending);
  }
  if (record.changed != outcome.changed()) return "the history's changed differs";
  // Both sides may be unset, which counts as equal; a build known to only one of them is a
  // difference.
  if (record.buildAfter != outcome.buildAfter) return "the history's build after differs";
  return {};
}

}  // namespace pellamar
