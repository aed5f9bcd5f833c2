/*
 * Carries out the long options that need no window and returns the exit code, or nothing when the
 * program should go on. RunTerminalCompanion picks one action; RunList builds an engine of its
 * own, prints the listing and then warns about interrupted updates from the history, while
 * RunHistory prints that history. Results go to out and complaints to err, so that a JSON document
 * on out stays parseable. RunVersion and RunList share the process's ScanLibraryBinding instance.
 */
#include "terminal/terminal_companion.h"

#include <filesystem>
#include <ostream>
#include <system_error>
#include <vector>

#include "download/interrupted_update.h"
#include "download/update_records.h"
#include "engine/download_engine.h"
#include "platform/clock.h"
#include "platform/headless_prompts.h"
#include "platform/memory_profile.h"
#include "platform/program_version.h"
#include "platform/raw_file.h"
#include "platform/update_history.h"
#include "scanner/scan_library_binding.h"
#include "terminal/history_listing.h"
#include "terminal/listing_output.h"
#include "terminal/scanner_listing.h"

namespace pellamar {

namespace {

constexpr const char* kPackageFileName = "release.nfo";

bool Readable(const std::string& path) {
  RawFile file;
  return file.Open(path);
}

// A library that cannot be loaded is reported as text and still ends with 0.
int RunVersion(std::ostream& out) {
  ScanLibraryBinding& lib = ScanLibraryBinding::Instance();
  out << "Pellamar " << ProgramVersion() << "\n";
  if (lib.LoadScanLibrary()) {
    out << "Scanner library: " << lib.LibraryPath() << "\n";
    lib.UnloadScanLibrary();
  } else {
    out << "Scanner library: not loaded (" << lib.LoadError() << ")\n";
  }
  return 0;
}

int RunList(const LongOptions& options, std::ostream& out, std::ostream& err) {
  std::string error;
  std::string package = ListedPackagePath(options.package, ExecutableFolder(), &error);
  // Checked by the error text, because an empty package is also the good answer for a listing
  // without verdicts.
  if (!error.empty()) {
    err << "pellamar: " << error << "\n";
    return 2;
  }
  // Scripts get a path that holds wherever they run.
  std::error_code ignored;
  // "../fw/release.nfo" given in /data/run becomes /data/fw/release.nfo. An empty path must stay
  // empty, since it means no package.
  if (!package.empty()) {
    package = std::filesystem::absolute(package, ignored).lexically_normal().string();
  }
  // Nothing of the user's profile is read or written; boxes become lines on standard error.
  MemoryProfile profile;
  HeadlessPrompts prompts("Pellamar", err);
  EngineEnvironment environment;
  environment.profile = &profile;
  environment.clock = &SystemClock();
  environment.prompts = &prompts;
  environment.scanLibrary = &ScanLibraryBinding::Instance();
  // The environment holds pointers to the locals above, so they are declared before the engine and
  // outlive it.
  DownloadEngine engine(environment);

  const ScannerListing listing =
      ListScanners(engine, package, [] { return ScanLibraryBinding::Instance().LibraryPath(); });
  if (!listing.libraryOpened && !ScanLibraryBinding::Instance().LoadError().empty()) {
    err << "pellamar: the scanner library cannot be loaded: "
        << ScanLibraryBinding::Instance().LoadError() << "\n";
  }
  // Printed even when the library did not open, so that a script gets its document in that case
  // too.
  out << (options.json ? ListingJson(listing, ProgramVersion()) : ListingTable(listing))
      << std::flush;
  const std::string historyPath = DefaultHistoryPath();
  // The warnings are an extra: without a history path they are left out, and they do not change
  // the exit code.
  if (!historyPath.empty()) {
    FileUpdateHistory history(historyPath);
    const std::vector<UpdateRecord> records = ReadHistoryRecords(&history);
    for (const ListedScanner& scanner : listing.scanners) {
      const std::string warning = InterruptedUpdateWarning(records, scanner.entry);
      if (!warning.empty()) err << "pellamar: " << warning << "\n";
    }
  }
  return ListingExitCode(listing);
}

int RunHistory(const LongOptions& options, std::ostream& out, std::ostream& err) {
  const std::string path = DefaultHistoryPath();
  // Unlike in RunList, a missing path is a failure here, because the history is all that was asked
  // for.
  if (path.empty()) {
    err << "pellamar: no update history: neither XDG_STATE_HOME nor HOME names a folder.\n";
    return 1;
  }
  FileUpdateHistory history(path);
  std::vector<std::string> lines;
  std::string error;
  if (!history.ReadLines(&lines, &error)) {
    err << "pellamar: the update history cannot be read: " << error << "\n";
    return 1;
  }
  std::vector<UpdateRecord> records = ReadUpdateRecords(lines);
  if (options.scanner) {
    // No matching record is no error: the output then lists no update and the exit code stays 0.
    std::erase_if(records,
                  [&](const UpdateRecord& r) { return !RecordMatchesKey(r, *options.scanner); });
  }
  out << (options.json ? HistoryJson(records, ProgramVersion()) : HistoryTable(records))
      << std::flush;
  return 0;
}

}  // namespace

std::optional<int> RunTerminalCompanion(const LongOptions& options, std::ostream& out,
                                        std::ostream& err) {
  // The order settles mixed command lines: an error comes first, then --help, --version, --list
  // and --history, so "--help --list" only shows the help.
  if (!options.error.empty()) {
    err << "pellamar: " << options.error << "\nTry \"pellamar --help\".\n";
    return 2;
  }
  if (options.help) {
    out << HelpText();
    return 0;
  }
  if (options.version) return RunVersion(out);
  if (options.list) return RunList(options, out, err);
  if (options.history) return RunHistory(options, out, err);
  return std::nullopt;
}

// The option words and release.nfo are written out here, so a change to ReadOne or
// kPackageFileName has to be made here as well.
std::string HelpText() {
  return "Usage: pellamar [-a | -d | -o] [--scanner KEY] [part files]\n"
         "       pellamar --list [--json] [--package PATH]\n"
         "       pellamar --history [--json] [--scanner KEY]\n"
         "       pellamar --help | --version\n"
         "\n"
         "Updates the firmware of document scanners. Without options the main window opens,\n"
         "or the wizard when a package lies beside the program or part files are named.\n"
         "\n"
         "  -a              automatic mode: update the first supported scanner without questions\n"
         "  -d              automatic mode, the main window shown while downloading\n"
         "  -o              automatic mode, a scanner with newer firmware is updated too\n"
         "  --scanner KEY   automatic mode on the scanner whose serial number, MAC address,\n"
         "                  IP address or host name is KEY (letter case ignored)\n"
         "  --list          list the scanners (and their verdict on the package), then end\n"
         "  --history       list the updates done on this computer, newest first;\n"
         "                  with --scanner only those of the scanner KEY names\n"
         "  --json          with --list or --history: a JSON document for scripts\n"
         "  --package PATH  with --list: the package description (or its folder) to judge;\n"
         "                  default: release.nfo in the current folder or beside the program\n"
         "  --help          show this text\n"
         "  --version       show the version and the scanner library's file\n"
         "\n"
         "Exit codes: 0 success, 1 failure or cancel (--list: no supported scanner listed),\n"
         "2 a bad command line. QEL_SCAN_LIBRARY names the scanner access library.\n";
}

std::string ListedPackagePath(const std::optional<std::string>& given,
                              const std::string& programFolder, std::string* error) {
  // A given path has no fallback: when it cannot be read, the default places are not tried.
  if (given) {
    std::error_code ignored;
    // The error_code form returns false instead of throwing, so a path that does not exist is
    // taken as a file and fails the read test below.
    const std::string path = std::filesystem::is_directory(*given, ignored)
                                 ? (std::filesystem::path(*given) / kPackageFileName).string()
                                 : *given;
    if (Readable(path)) return path;
    *error = "--package: cannot read the package description \"" + path + "\".";
    return {};
  }
  if (Readable(kPackageFileName)) return kPackageFileName;
  if (!programFolder.empty() && Readable(programFolder + kPackageFileName)) {
    return programFolder + kPackageFileName;
  }
  return {};
}

std::string ExecutableFolder() {
  std::error_code failed;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (failed || !program.has_parent_path()) return {};
  std::string folder = program.parent_path().string();
  // The check for a parent path keeps folder from being empty, which back() requires.
  // /opt/bin/pellamar gives "/opt/bin" and needs the slash added, while /pellamar gives "/", which
  // already has it.
  if (folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace pellamar
