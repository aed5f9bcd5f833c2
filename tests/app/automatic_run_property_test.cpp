// Automatic runs from generated command lines on generated fleets: every run ends, within bounded
// virtual time, with the exit code its outcome calls for, never claims an update it did not make,
// touches no other scanner, and leaves nothing held.
#include <gtest/gtest.h>
#include <rapidcheck.h>

#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>

#include "app/automatic_run.h"
#include "app/automatic_run_model.h"
#include "app/command_line_case.h"
#include "support/job_truth.h"
#include "support/property_runs.h"
#include "ui/ui_test_app.h"

namespace pellamar::test {
namespace {

using nlohmann::json;

// No run may take longer than this in virtual time: the longest wait, for a scanner that never
// comes back, gives up after 300 seconds.
constexpr uint64_t kVirtualBoundMs = 10 * 60 * 1000;

json ScannerNamed(const json& picture, const std::string& name) {
  for (const json& s : picture.value("scanners", json::array())) {
    if (s.value("name", "") == name) return s;
  }
  return json::object();
}

// The build of an installed part, 0 when the scanner has no such part.
int PartBuild(const json& scanner, const std::string& name) {
  for (const json& part : scanner.value("parts", json::array())) {
    if (part.value("name", "") == name) return part.value("build", 0);
  }
  return 0;
}

// What the simulator shows of a scanner's firmware, in a line.
std::string Shown(const json& scanner) {
  std::ostringstream out;
  out << "build " << scanner.value("build", 0) << ", download state "
      << scanner.value("downloadState", -1) << ", " << scanner.value("condition", "?")
      << (scanner.value("present", false) ? "" : ", away") << ", parts";
  for (const json& part : scanner.value("parts", json::array())) {
    out << ' ' << part.value("name", "?") << ' ' << part.value("build", 0);
  }
  return out.str();
}

// The scanner as the fleet made it: its build, both parts on that build, nothing received and
// never restarted.
bool Untouched(const json& scanner, const FleetScanner& s) {
  return scanner.value("build", 0) == s.build && PartBuild(scanner, "main.qel") == s.build &&
         PartBuild(scanner, "scan.qel") == s.build &&
         scanner.value("parts", json::array()).size() == 2 &&
         scanner.value("received", json::array()).empty() && scanner.value("restarts", -1) == 0;
}

// Updated and running again: present, in normal operation, complete, and what the job sent
// installed on the package's build (a package or a flash image also makes it the running build).
bool Updated(const json& scanner, const ExpectedRun& expected) {
  if (!scanner.value("present", false) || scanner.value("rebooting", true) ||
      scanner.value("downloadState", -1) != 0 || scanner.value("condition", "") != "complete") {
    return false;
  }
  for (const std::string& name : expected.partNames) {
    if (PartBuild(scanner, name) != kPackageBuild) return false;
  }
  return expected.job == ExpectedJob::Parts || scanner.value("build", 0) == kPackageBuild;
}

// Everything the run must satisfy; empty when it does.
std::string Violations(const CommandLineCase& c, const ExpectedRun& expected,
                       const ObservedRun& observed) {
  std::ostringstream v;
  if (!observed.ended) v << "- the run did not end by itself (interrupted after the guard)\n";
  if (observed.virtualMs > kVirtualBoundMs) {
    v << "- the run took " << observed.virtualMs / 1000 << " s of virtual time\n";
  }
  const bool codeRight =
      observed.exitCode == expected.exitCode ||
      (expected.eitherCode && (observed.exitCode == 0 || observed.exitCode == 1));
  if (!codeRight) {
    v << "- exit code " << observed.exitCode << ", expected " << expected.exitCode
      << (expected.eitherCode ? " (or 0/1)" : "") << ": " << expected.why << '\n';
  }
  if (observed.windowsRan != expected.windowsRun) {
    v << "- the windows " << (observed.windowsRan ? "ran" : "did not run") << '\n';
  }
  if (observed.libraryOpened != expected.libraryOpened) {
    v << "- the scanner library was " << (observed.libraryOpened ? "" : "not ") << "opened\n";
  }
  if (!expected.eitherCode && !expected.line.empty() &&
      observed.out.find(expected.line) == std::string::npos) {
    v << "- standard output lacks \"" << expected.line << "\"\n";
  }
  const bool claimsSuccess =
      observed.out.find("Download completed successfully.") != std::string::npos;
  if (claimsSuccess && observed.exitCode != 0) {
    v << "- reports a completed download but ends with " << observed.exitCode << '\n';
  }
  // Without a search the simulator has not loaded this fleet: nothing was touched.
  if (observed.exitCode == 2 && (observed.err.empty() || !observed.out.empty())) {
    v << "- a bad command line ends without its message on standard error alone\n";
  }
  if (!observed.windowsRan || !observed.libraryOpened) return v.str();

  // No false success, and no other scanner touched.
  for (size_t i = 0; i < c.fleet.scanners.size(); ++i) {
    const FleetScanner& s = c.fleet.scanners[i];
    const json scanner = ScannerNamed(observed.atEnd, s.name);
    const bool target = expected.target == i;
    if (!target && !Untouched(scanner, s)) {
      v << "- " << s.name << " was changed, not the target: " << Shown(scanner) << '\n';
    }
    if (!target || observed.exitCode != 0) continue;
    if (expected.download && !Updated(scanner, expected)) {
      v << "- ends with 0 but " << s.name << " is not updated: " << Shown(scanner) << '\n';
    }
    if (!expected.download && !Untouched(scanner, s)) {
      v << "- ends with 0 without a download but " << s.name << " changed: " << Shown(scanner)
        << '\n';
    }
  }

  // The truth: the job's outcome agrees with its scanner in the simulator and with the update
  // history, and the exit code is the outcome's; a run without a job changed no scanner.
  if (observed.outcome) {
    const JobOutcome& outcome = *observed.outcome;
    const std::string name = outcome.scanner.name;
    const std::string truth = JobTruthViolation(JobAccount::Of(outcome), name, observed.before,
                                                observed.atEnd, kPackageBuild);
    if (!truth.empty()) v << "- " << name << ": " << truth << '\n';
    const std::string record = observed.records.empty()
                                   ? std::string("no history record")
                                   : RecordTruthViolation(outcome, observed.records.front());
    if (!record.empty() && outcome.step != JobStep::kFiles) v << "- " << record << '\n';
    if (observed.ended && observed.exitCode != ExitCodeOf(outcome)) {
      v << "- exit code " << observed.exitCode << ", the outcome (" << JobEndingName(outcome.ending)
        << ") calls for " << ExitCodeOf(outcome) << '\n';
    }
  } else if (observed.libraryOpened) {
    for (const json& scanner : observed.before.value("scanners", json::array())) {
      const std::string name = scanner.value("name", "");
      if (AcceptedStateWrites(observed.atEnd, name) > 0 ||
          KeptState(scanner) != KeptState(ScannerNamed(observed.atEnd, name))) {
        v << "- no job ran, but " << name << " changed: " << KeptState(scanner).dump() << " -> "
          << KeptState(ScannerNamed(observed.atEnd, name)).dump() << ", "
          << AcceptedStateWrites(observed.atEnd, name) << " writes\n";
      }
    }
  }

  // A clean end: no worker, nothing open or reserved, the library closed with the run.
  if (observed.workerRunningAtEnd) v << "- a worker still ran at the end\n";
  if (observed.atEnd["library"].value("reserved", false)) v << "- the library stays reserved\n";
  for (const json& scanner : observed.atEnd.value("scanners", json::array())) {
    if (scanner.value("open", 0) != 0) v << "- " << scanner.value("name", "") << " stays open\n";
    if (scanner.value("unitReserved", false)) {
      v << "- " << scanner.value("name", "") << " stays reserved\n";
    }
  }
  if (observed.afterClose["library"].value("open", false)) {
    v << "- the library stays open after the run\n";
  }
  return v.str();
}

std::string Report(const ExpectedRun& expected, const ObservedRun& observed) {
  std::ostringstream r;
  r << "expected: exit " << expected.exitCode << (expected.eitherCode ? " or 0/1" : "") << ", "
    << JobName(expected.job);
  if (expected.target) r << " on scanner-" << *expected.target + 1;
  r << " (" << expected.why << ")\n"
    << "observed: exit " << observed.exitCode << " after " << observed.virtualMs / 1000
    << " s virtual, " << observed.realSeconds << " s real\n"
    << "standard output:\n" << observed.out << "standard error:\n" << observed.err;
  for (const std::string& box : observed.boxes) r << "box: " << box << '\n';
  return r.str();
}

// The longest runs seen, for the summary after the property.
struct Longest {
  uint64_t virtualMs = 0;
  double realSeconds = 0;
};
Longest longest;

// Runs one case and checks it; the violations with the run's report, or empty. tag: the kind of
// outcome, for the distribution RapidCheck shows.
std::string Check(const CommandLineCase& c, std::string* tag = nullptr) {
  AutomaticRun run(c);
  const ExpectedRun expected = ExpectAutomaticRun(
      c, run.Arguments(), [&run](const std::string& path) { return run.Facts(path); });
  if (tag != nullptr) {
    *tag = expected.why + "; " + JobName(expected.job) +
           (expected.download ? " with download" : "") + ", exit " +
           std::to_string(expected.exitCode);
  }
  const ObservedRun observed = run.Run();
  longest.virtualMs = std::max(longest.virtualMs, observed.virtualMs);
  longest.realSeconds = std::max(longest.realSeconds, observed.realSeconds);
  const std::string violations = Violations(c, expected, observed);
  return violations.empty() ? violations : violations + Report(expected, observed);
}

// Command lines that start an automatic run or end in the terminal; any other run would wait for
// a user.
rc::Gen<CommandLineCase> GenAutomaticCase() {
  return rc::gen::suchThat(GenCommandLineCase(), [](const CommandLineCase& c) {
    return StartsAutomaticRun(c.Resolve({"/package", "/parts", "/run"}));
  });
}

TEST(AutomaticRunProperty, EveryCommandLineEndsWithTheExitCodeItsOutcomeCallsFor) {
  CheckProperty(200, 20240611, [] {
    const CommandLineCase c = *GenAutomaticCase();
    std::string tag;
    const std::string violations = Check(c, &tag);
    RC_TAG(tag);
    if (!violations.empty()) RC_FAIL(violations);
  });
  std::cout << "longest run: " << longest.virtualMs / 1000 << " s virtual, "
            << longest.realSeconds << " s real" << std::endl;
}

FleetScanner Usb(const std::string& name, int build) {
  FleetScanner s;
  s.name = name;
  s.build = build;
  return s;
}

FleetScanner Keeping(FleetScanner s) {
  s.reinitialises = false;
  return s;
}

// Cases the property once found, each kept as it was shrunk.
TEST(AutomaticRunRegression, ShrunkCasesEndWithTheirExitCode) {
  struct Row {
    const char* name;
    std::vector<FleetScanner> fleet;
    PackagePlace package;
    bool partsEnabled;
    std::vector<std::string> arguments;
  };
  const Row rows[] = {
      // Nothing to download, as for a package of the scanner's build: exit code 0.
      {"a flash image of the scanner's build", {Keeping(Usb("scanner-1", 12500))},
       PackagePlace::CurrentFolder, false, {"-a", "{parts}/flash-012500.qel"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CommandLineCase c;
    c.fleet.scanners = row.fleet;
    c.package = row.package;
    c.partsEnabled = row.partsEnabled;
    c.arguments = row.arguments;
    EXPECT_EQ(Check(c), "") << c.Steps();
  }
}

// The restarting scanner is away when the program looks for it in download mode: another scanner of
// its kind must not be taken for it.
TEST(AutomaticRunRegression, AFlashImageOnTheFirstOfTwoScannersOfOneKind) {
  CommandLineCase c;
  c.fleet.scanners = {Usb("scanner-1", 11000), Usb("scanner-2", 12500)};
  c.package = PackagePlace::CurrentFolder;
  c.partsEnabled = false;
  c.arguments = {"-a", "{parts}/flash-012500.qel"};
  EXPECT_EQ(Check(c), "") << c.Steps();
}

}  // namespace
}  // namespace pellamar::test
