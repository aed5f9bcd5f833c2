/*
 * Predicts how a command line ends without running it. ReadLong takes the long options out of the
 * arguments, ReadLetters reads the one-letter options from what is left, and the remaining text
 * goes through PartFiles. ExpectAutomaticRun then applies the rules in order, the first one that
 * decides ending the prediction, and hands over to ExpectJob once a scanner and a job are fixed.
 * The ExpectedRun is passed by value from step to step, so a result keeps what was filled in
 * before its end. Facts about files come through the PartFileLookup.
 */
#include "app/automatic_run_model.h"

#include <algorithm>

namespace pellamar::test {
namespace {

// PartFiles stops at this count, so further names in the text are ignored without an error.
constexpr size_t kMostParts = 20;
// Counted after quotes are removed but with the blanks that join the words; the characters beyond
// it are dropped.
constexpr size_t kLongestPartText = 1023;

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Changes ASCII letters only, whatever the locale; other bytes stay as they are.
std::string Lower(std::string text) {
  for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

// A MAC address as a key compares with any of the separators '-', ':' and '.'.
std::string MacKey(const std::string& text) {
  std::string key = Lower(text);
  std::replace(key.begin(), key.end(), ':', '-');
  std::replace(key.begin(), key.end(), '.', '-');
  return key;
}

// The long options: "--name", "--name=VALUE" or "--name VALUE" (a value of its own argument
// never starts with '-'); a lone "--" ends them.
struct LongOptionReading {
  // Empty means that every long option was good.
  std::string error;  // a bad option: exit code 2
  bool help = false;
  bool version = false;
  bool list = false;
  bool json = false;
  std::optional<std::string> package;
  std::optional<std::string> scanner;
  std::vector<std::string> rest;
};

// Starts from a fresh reading, so flags and values seen before the bad option are dropped.
LongOptionReading Bad(std::string error) {
  LongOptionReading r;
  r.error = std::move(error);
  return r;
}

LongOptionReading ReadLong(const std::vector<std::string>& args) {
  LongOptionReading r;
  bool ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // One-letter options and part names keep their order in rest, and after a lone "--" even a
    // word such as "--list" goes there.
    if (ended || !StartsWith(a, "--")) {
      r.rest.push_back(a);
      continue;
    }
    if (a == "--") {
      ended = true;
      continue;
    }
    // The split is at the first '=', so a value may contain more of them; without one, substr
    // takes the whole argument as the name.
    const size_t equals = a.find('=');
    const std::string name = a.substr(0, equals);
    std::optional<std::string> value;
    if (equals != std::string::npos) value = a.substr(equals + 1);
    bool* flag = name == "--help"      ? &r.help
                 : name == "--version" ? &r.version
                 : name == "--list"    ? &r.list
                 : name == "--json"    ? &r.json
                                       : nullptr;
    if (flag != nullptr) {
      // An empty value counts too: "--list=" is refused.
      if (value) return Bad(name + " takes no value");
      *flag = true;
      continue;
    }
    std::optional<std::string>* target = name == "--package"   ? &r.package
                                         : name == "--scanner" ? &r.scanner
                                                               : nullptr;
    if (target == nullptr) return Bad("unknown option " + name);
    // The increment consumes the value, which would otherwise land in rest as part text.
    // "--package -a" leaves the value unset and is an error, while "--package=-a" is accepted.
    if (!value && i + 1 < args.size() && !StartsWith(args[i + 1], "-")) value = args[++i];
    if (!value || value->empty()) return Bad(name + " without a value");
    // Only options with a value are refused the second time; a repeated flag changes nothing.
    if (*target) return Bad(name + " given twice");
    *target = *value;
  }
  return r;
}

// The one-letter options: each a '-' and one letter, until the first argument that is none;
// the rest of the text (quotes removed) names the part files.
struct LetterReading {
  bool automatic = false;
  bool overwrite = false;
  bool hasPartText = false;
  std::string partText;
};

LetterReading ReadLetters(const std::vector<std::string>& rest) {
  LetterReading r;
  std::vector<std::string> partWords;
  for (size_t i = 0; i < rest.size(); ++i) {
    const std::string& word = rest[i];
    // From here on everything is part text, so a "-a" after the first part name is not read as an
    // option.
    if (!StartsWith(word, "-")) {
      partWords.assign(rest.begin() + static_cast<std::ptrdiff_t>(i), rest.end());
      break;
    }
    if (word.size() < 2) continue;
    if (word[1] == 'a' || word[1] == 'd' || word[1] == 'o') r.automatic = true;
    if (word[1] == 'o') r.overwrite = true;
    // "-aone.qel two.qel" gives the letter 'a' and the part text "one.qel two.qel".
    if (word.size() > 2) {
      // What follows the letter is no option any more: the part text begins there.
      partWords.assign(rest.begin() + static_cast<std::ptrdiff_t>(i), rest.end());
      partWords.front() = word.substr(2);
      break;
    }
  }
  // Judged by words, not characters: an empty argument counts as part text although partText stays
  // empty, and PartFiles then finds no name in it.
  r.hasPartText = !partWords.empty();
  std::string joined;
  for (size_t i = 0; i < partWords.size(); ++i) joined += (i > 0 ? " " : "") + partWords[i];
  for (char c : joined) {
    if (c != '"' && r.partText.size() < kLongestPartText) r.partText += c;
  }
  return r;
}

// Each part file is the text up to and including the next ".qel", blanks before it left out.
std::vector<std::string> PartFiles(const std::string& text) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (parts.size() < kMostParts) {
    const size_t found = text.find(".qel", pos);
    // A text that begins with ".qel" yields no part at all, even when names follow. Text after the
    // last ".qel" is ignored.
    if (found == std::string::npos || found == 0) break;
    size_t start = pos;
    while (start < found && text[start] == ' ') ++start;
    // Only leading blanks go; those inside a name stay. "one.qel  two words.qel rest" gives
    // "one.qel" and "two words.qel".
    parts.push_back(text.substr(start, found + 4 - start));
    pos = found + 4;
  }
  return parts;
}

// A flash image's build: the six characters before the first part's ".qel", leading zeros
// left out; empty when there are not more than six.
std::string FlashImageBuild(const std::string& text) {
  const size_t found = text.find(".qel");
  // For "flash-012500.qel" found is 12, the six characters from position 6 are "012500", and the
  // result is "12500". Six zeros give an empty text.
  if (found == std::string::npos || found <= 6) return {};
  const std::string build = text.substr(found - 6, 6);
  const size_t digit = build.find_first_not_of('0');
  return digit == std::string::npos ? std::string() : build.substr(digit);
}

std::string FileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The keys a scanner answers to: serial number, MAC address, IP address, host name.
bool Matches(const FleetScanner& s, const std::string& key) {
  // Fields missing from the configuration read as empty and are skipped, so they never match. Case
  // is ignored throughout.
  const nlohmann::json config = ScannerConfig(s);
  const std::string serial = config.value("serialNumber", "");
  if (!serial.empty() && Lower(serial) == Lower(key)) return true;
  const std::string mac = config.value("mac", "");
  if (!mac.empty() && MacKey(mac) == MacKey(key)) return true;
  const nlohmann::json network = config.value("network", nlohmann::json());
  if (!network.is_object()) return false;
  for (const char* field : {"ip", "hostName"}) {
    const std::string text = network.value(field, "");
    if (!text.empty() && Lower(text) == Lower(key)) return true;
  }
  return false;
}

// The build the search shows for a scanner: from its network page, "00000" without one.
std::string ShownBuild(const FleetScanner& s) {
  // FlashImageBuild never returns a leading zero, so "00000" equals no flash image's build, and
  // such a scanner is never taken as already updated.
  return s.networkPage || s.connection == 4 ? std::to_string(s.build) : "00000";
}

// An empty line means that the rules fix no text for this ending, and the test then looks for
// none.
ExpectedRun Fails(ExpectedRun run, std::string why, std::string line = {}) {
  run.exitCode = 1;
  run.why = std::move(why);
  run.line = std::move(line);
  return run;
}

// Leaves download as it is: a success returned before that flag is set means the scanner must stay
// unchanged.
ExpectedRun Succeeds(ExpectedRun run, std::string why, std::string line = {}) {
  run.exitCode = 0;
  run.why = std::move(why);
  run.line = std::move(line);
  return run;
}

// The job on the target scanner, once the search has taken it.
ExpectedRun ExpectJob(ExpectedRun run, const CommandLineCase& c, const LetterReading& letters,
                      const std::vector<std::string>& parts, const PartFileLookup& files) {
  // The caller must have set run.target.
  const FleetScanner& s = c.fleet.scanners[*run.target];
  // Set before the first return, so it holds for every ending of the job, also those without a
  // download.
  run.eitherCode = s.fault == "failingCall";
  if (!s.modelSet) {
    return Fails(run, "the model is not set: its settings dialog cannot be answered",
                 "Download cancelled!");
  }
  if (run.job == ExpectedJob::Package) {
    // Tested before the overwrite option is looked at, so -o does not force a download of the same
    // build; it only lets the package replace a newer one.
    if (s.build == kPackageBuild) {
      return Succeeds(run, "the scanner has the package's build: no download needed");
    }
    if (s.build > kPackageBuild && !letters.overwrite) {
      return Succeeds(run, "the scanner has a newer build and -o is not given: no download");
    }
    run.download = true;
    run.partNames = {"main.qel", "scan.qel"};
    if (s.fault == "neverReturns") return Fails(run, "the scanner never comes back");
    if (s.fault == "refusedChunk") {
      return Fails(run, "the scanner refuses a chunk of main.qel", "Invalid firmware part file (");
    }
    return Succeeds(run, "the package is installed", "Download completed successfully.");
  }

  if (run.job == ExpectedJob::FlashImage) {
    // One readable flash image among the parts is enough.
    const bool readable = std::any_of(parts.begin(), parts.end(), [&](const std::string& part) {
      return files(part).flashImage;
    });
    if (!readable) {
      return Fails(run, "no part names a flash image of the scanner's hardware",
                   "The selected flash image does not match the scanner hardware!");
    }
    // Only the first part's name gives the build, and -o skips the comparison, so the same image
    // is then sent again.
    if (!letters.overwrite && FlashImageBuild(letters.partText) == ShownBuild(s)) {
      return Succeeds(run, "the scanner shows the flash image's build: no download needed",
                      "Scanner is already updated with selected flash image.");
    }
  }
  run.download = true;
  // A scanner that restarts for download mode is gone before any part is sent.
  const bool restarts = s.reinitialises && s.connection != 4;
  // Decided before the loop, so a missing part file is not what ends this run. A scanner that
  // stays connected gets past the parts first and fails after them.
  if (s.fault == "neverReturns" && restarts) return Fails(run, "the scanner never comes back");
  // The parts go in their order, chunk by chunk.
  int sent = 0;
  for (const std::string& part : parts) {
    const PartFileFacts facts = files(part);
    if (!facts.exists) {
      return Fails(run, "a part file does not exist", "File not found (" + part + ")!");
    }
    // The count runs on across the parts: two parts of one chunk each reach 2 at the second part,
    // which is refused, while a single part of one chunk is never refused.
    sent += facts.chunks;
    if (s.fault == "refusedChunk" && sent >= 2) {
      return Fails(run, "the scanner refuses the second chunk", "Invalid firmware part file (");
    }
    run.partNames.push_back(FileName(part));
  }
  if (s.fault == "neverReturns") return Fails(run, "the scanner never comes back");
  return Succeeds(run, "the part files are installed", "Download completed successfully.");
}

}  // namespace

ExpectedRun ExpectAutomaticRun(const CommandLineCase& c, const std::vector<std::string>& args,
                               const PartFileLookup& files) {
  ExpectedRun run;
  const LongOptionReading options = ReadLong(args);
  if (!options.error.empty()) {
    run.windowsRun = false;
    run.exitCode = 2;
    run.why = "a bad long option: " + options.error;
    return run;
  }
  // Comes before the combination checks, so "--help --json" ends with 0, not 2.
  if (options.help || options.version) {
    run.windowsRun = false;
    run.exitCode = 0;
    run.why = "--help or --version";
    return run;
  }
  const LetterReading letters = ReadLetters(options.rest);
  std::string combination;
  // When several combinations are wrong the last one found is named; the exit code is 2 for each.
  if (options.list && (letters.automatic || letters.hasPartText)) combination = "--list";
  if (options.json && !options.list) combination = "--json without --list";
  if (options.package && !options.list) combination = "--package without --list";
  if (options.scanner && !letters.automatic) combination = "--scanner without -a";
  if (!combination.empty()) {
    run.windowsRun = false;
    run.exitCode = 2;
    run.why = "a combination of options that makes no sense: " + combination;
    return run;
  }

  // Part files are taken when the profile enables them or the text names a flash image.
  const bool flashImage = letters.partText.find("flash-") != std::string::npos;
  // When neither condition holds, the part text is ignored and the run becomes a package job.
  const bool partsJob = letters.hasPartText && (c.partsEnabled || flashImage);
  const std::vector<std::string> parts =
      partsJob ? PartFiles(letters.partText) : std::vector<std::string>();
  // Returns before libraryOpened is set: no search runs for such a command line.
  if (partsJob && parts.empty()) {
    return Fails(run, "the part argument names no part file",
                 "No firmware part file (*.qel) is named on the command line.");
  }

  run.libraryOpened = true;
  const std::string key = options.scanner.value_or("");
  // The first match in fleet order is taken; without a key that is the first scanner.
  for (size_t i = 0; i < c.fleet.scanners.size() && !run.target; ++i) {
    if (key.empty() || Matches(c.fleet.scanners[i], key)) run.target = i;
  }
  if (!run.target) {
    return Fails(run, key.empty() ? "no scanner" : "no scanner has the key",
                 key.empty() ? "" : "No supported scanner has the serial number, MAC address, "
                                    "IP address or host name \"" + key + "\".");
  }
  // A package job looks for its package first.
  if (!partsJob && c.package == PackagePlace::Nowhere) return Fails(run, "no package");
  // The target is already set here but the job is still None, so this failure reports no job.
  if (c.fleet.scanners[*run.target].connection == 2) {
    return Fails(run, "the scanner is on SCSI, which the program does not update",
                 "Selected scanner is not supported!");
  }
  // A text with "flash-" makes a flash image job even when the profile enables part files.
  run.job = !partsJob     ? ExpectedJob::Package
            : flashImage ? ExpectedJob::FlashImage
                         : ExpectedJob::Parts;
  return ExpectJob(run, c, letters, parts, files);
}

// A valid --list command line has no automatic letter and gives false, which keeps listings away
// from ExpectAutomaticRun, where no rule covers them.
bool StartsAutomaticRun(const std::vector<std::string>& args) {
  const LongOptionReading options = ReadLong(args);
  return !options.error.empty() || options.help || options.version ||
         ReadLetters(options.rest).automatic;
}

const char* JobName(ExpectedJob job) {
  switch (job) {
    case ExpectedJob::None: return "no job";
    case ExpectedJob::Package: return "package";
    case ExpectedJob::Parts: return "part files";
    case ExpectedJob::FlashImage: return "flash image";
  }
  return "?";
}

}  // namespace pellamar::test
