/*
 * Gives each test a temporary folder and runs child processes that are confined to it. SetUp makes
 * the folder, WriteFleet and WritePackage fill it with input, and Environment points a child's
 * configuration, state and record files into it. Start then launches the program, while
 * WritePackage and Show run qel-sim to its end under the same kind of environment. Results come
 * back through the child's output, through the state that Show prints and through pictures.jsonl,
 * which Recorded parses for Pictures and OpenResults. The fleet file has to be written before the
 * program that reads it is started.
 */
#include "e2e/program_fixture.h"

#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

// POSIX leaves it to the program to declare this variable itself.
extern char** environ;

namespace pellamar {
namespace {

constexpr int kSimSeconds = 60;

// Matches at the start of the entry only. Names ending in "=" drop that one variable, while
// "QEL_SCAN_" and "PELLAMAR_" drop whole families, so settings in the developer's shell cannot
// steer a run.
bool Dropped(const std::string& entry) {
  for (const char* name : {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "QEL_SCAN_",
                           "XDG_CONFIG_HOME=", "XDG_STATE_HOME=", "XDG_RUNTIME_DIR=",
                           "PELLAMAR_"}) {
    if (entry.rfind(name, 0) == 0) return true;
  }
  return false;
}

}  // namespace

void ProgramFixture::SetUp() {
  // mkdtemp replaces the X's in place, so it needs a writable string. folder_ is set only once
  // that has worked: after a failed SetUp, TearDown still runs and finds it empty.
  std::string pattern = (std::filesystem::temp_directory_path() / "pellamar-e2e-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  folder_ = pattern;
  std::filesystem::create_directories(folder_ + "/config");
  std::filesystem::create_directories(folder_ + "/runtime");
  // The XDG base directory specification wants the runtime folder open to its owner alone.
  chmod((folder_ + "/runtime").c_str(), 0700);
}

void ProgramFixture::TearDown() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of TearDown.
  if (!folder_.empty() && !HasFailure()) std::filesystem::remove_all(folder_, ignored);
  if (HasFailure()) std::cerr << "kept for a closer look: " << folder_ << "\n";
}

nlohmann::json ProgramFixture::Scanner(const std::string& name, const nlohmann::json& changes) {
  nlohmann::json scanner = {
      {"name", name},
      {"serialNumber", "ZQ4100000017"},
      {"mac", "00-1B-2C-00-00-11"},
      {"productId", "00-SUD-A05"},
      // A network page with bit 4 of its flags: the program does not wait for a restart when it
      // switches the scanner to download mode.
      {"network", {{"ip", ""}, {"hostName", ""}}},
      {"reinitialises", false},
      {"bootSeconds", 0},
      {"installSecondsPerPart", 2},
      {"firmware", {{"build", 12000}}},
      {"parts",
       {{{"name", "main.qel"}, {"build", 12000}, {"text", "Main controller 12000"}},
        {{"name", "scan.qel"}, {"build", 12000}, {"text", "Scan engine 12000"}}}},
  };
  // update swaps whole top-level values without merging: changes with "parts" holding only
  // main.qel leave the scanner without scan.qel.
  scanner.update(changes);
  return scanner;
}

void ProgramFixture::WriteFleet(const std::vector<nlohmann::json>& scanners,
                                const nlohmann::json& library) {
  nlohmann::json config = {{"timeScale", 50}, {"scanners", scanners}};
  if (!library.empty()) config["library"] = library;
  // The temporary stream closes at the end of this statement, so the file is complete before a
  // child can open it.
  std::ofstream(folder_ + "/fleet.json") << config.dump(2) << "\n";
}

std::vector<std::string> ProgramFixture::Environment(RunOptions options) const {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!Dropped(*entry)) environment.emplace_back(*entry);
  }
  // The picture library wins when both library options are set.
  environment.push_back(std::string("QEL_SCAN_LIBRARY=") +
                        (options.throughPictureLibrary ? PELLAMAR_PICTURE_LIBRARY
                         : options.throughGateLibrary  ? PELLAMAR_GATE_LIBRARY
                                                       : PELLAMAR_SIM_LIBRARY));
  if (options.offscreenGiven) environment.push_back("QT_QPA_PLATFORM=offscreen");
  environment.push_back("QEL_SCAN_SIM_CONFIG=" + folder_ + "/fleet.json");
  environment.push_back("QEL_SCAN_SIM_STATE=" + folder_ + "/state.json");
  environment.push_back("PELLAMAR_PICTURE_FILE=" + folder_ + "/pictures.jsonl");
  environment.push_back("XDG_CONFIG_HOME=" + folder_ + "/config");
  environment.push_back("XDG_STATE_HOME=" + folder_ + "/state");  // the update history's home
  environment.push_back("XDG_RUNTIME_DIR=" + folder_ + "/runtime");
  // A given entry replaces the fixture's entry of the same name.
  for (const std::string& entry : options.environment) {
    // The name keeps its "=", so "A=1" replaces "A=0" but leaves "AB=0" alone. Each given entry
    // therefore needs a "="; of two with the same name, the later one stays.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(environment, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
    environment.push_back(entry);
  }
  return environment;
}

std::string ProgramFixture::WritePackage(const std::string& name, const nlohmann::json& layout) {
  const std::string package = folder_ + "/" + name;
  std::vector<std::string> arguments = {PELLAMAR_QEL_SIM, "package", package};
  if (!layout.empty()) {
    const std::string layoutPath = folder_ + "/" + name + "-layout.json";
    std::ofstream(layoutPath) << layout.dump();
    arguments.push_back(layoutPath);
  }
  ChildProcess sim(arguments, Environment({}), folder_);
  // EXPECT, because gtest's ASSERT macros return without a value and cannot be used here; the path
  // is returned even after a failure.
  EXPECT_TRUE(sim.Finish(SecondsFromNow(kSimSeconds)) && sim.exitCode() == 0) << Describe(sim);
  return package;
}

nlohmann::json ProgramFixture::Show() {
  ChildProcess sim({PELLAMAR_QEL_SIM, "show", "--json"}, Environment({}), folder_);
  if (!sim.Finish(SecondsFromNow(kSimSeconds)) || sim.exitCode() != 0) {
    ADD_FAILURE() << "qel-sim show: " << Describe(sim);
    return nlohmann::json::object();
  }
  // Without exceptions, unparsable output becomes a discarded value. contains answers false for
  // it, so ShownScanner reports a missing scanner.
  return nlohmann::json::parse(sim.out(), nullptr, false);
}

nlohmann::json ProgramFixture::ShownScanner(const std::string& name) {
  const nlohmann::json shown = Show();
  if (shown.contains("scanners")) {
    for (const nlohmann::json& scanner : shown["scanners"]) {
      if (scanner.value("name", "") == name) return scanner;
    }
  }
  ADD_FAILURE() << "qel-sim shows no scanner " << name;
  // An object, not null: value() with a default throws on anything else, and callers read fields
  // straight from the result.
  return nlohmann::json::object();
}

std::unique_ptr<ChildProcess> ProgramFixture::Start(const std::vector<std::string>& arguments,
                                                    const std::string& workingFolder,
                                                    RunOptions options) {
  std::vector<std::string> argv = {PELLAMAR_EXECUTABLE};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  auto run = std::make_unique<ChildProcess>(argv, Environment(options), workingFolder);
  EXPECT_TRUE(run->started());
  return run;
}

std::vector<nlohmann::json> ProgramFixture::Recorded() {
  std::vector<nlohmann::json> records;
  std::ifstream file(folder_ + "/pictures.jsonl");
  for (std::string line; std::getline(file, line);) {
    // The program may still be writing, so a last line can be incomplete. It parses to a discarded
    // value, which Pictures and OpenResults pass over.
    records.push_back(nlohmann::json::parse(line, nullptr, false));
  }
  return records;
}

std::vector<nlohmann::json> ProgramFixture::Pictures() {
  std::vector<nlohmann::json> pictures;
  for (nlohmann::json& record : Recorded()) {
    if (record.contains("atClose")) pictures.push_back(std::move(record));
  }
  return pictures;
}

std::vector<int> ProgramFixture::OpenResults() {
  std::vector<int> results;
  for (const nlohmann::json& record : Recorded()) {
    if (record.contains("scanOpenLib")) results.push_back(record["scanOpenLib"].get<int>());
  }
  return results;
}

void ProgramFixture::InterruptWhileTheLibraryIsBusy(ChildProcess& run) {
  const Deadline deadline = SecondsFromNow(kRunSeconds);
  while (OpenResults().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Also fails when the deadline passed with no open recorded. Exactly one result shows that the
  // signal goes out before a second try is on record.
  ASSERT_EQ(OpenResults(), std::vector<int>{-117}) << Describe(run);

  kill(run.pid(), SIGINT);
  ASSERT_TRUE(run.Finish(deadline)) << "time-out\n" << Describe(run);
  EXPECT_EQ(run.endSignal(), 0) << Describe(run);
  EXPECT_EQ(run.exitCode(), 1) << Describe(run);
  // A second try may slip in between the check above and the signal, hence two rather than one.
  EXPECT_LE(OpenResults().size(), 2u) << "cancelled while it waited to retry";
}

std::string Describe(const ChildProcess& run) {
  std::ostringstream text;
  text << "exit code " << run.exitCode() << ", signal " << run.endSignal()
       << "\n--- standard output ---\n"
       << run.out() << "--- standard error ---\n"
       << run.err();
  return text.str();
}

// Compares whole lines and moves on by one expected line per match. For {A, B}, the output A, x, B
// takes next through 1, 1, 2 and holds; B, A stops at 1 and does not. A text expected twice must
// appear twice, and an empty list holds for any output.
bool HoldsInOrder(const std::string& output, const std::vector<std::string>& expected) {
  std::istringstream lines(output);
  size_t next = 0;
  for (std::string line; next < expected.size() && std::getline(lines, line);) {
    if (line == expected[next]) ++next;
  }
  return next == expected.size();
}

}  // namespace pellamar
