// Broken and hostile inputs given to automatic runs of the built program: the package, its part
// files, the user's profile and what the scanner answers. Each row says what the user sees, the
// run's exit code and what became of the scanner's firmware; every row checks that no file of
// the user's was changed (package folder and profile, byte for byte, unless the row says which
// file the test itself took away).
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "e2e/program_fixture.h"
#include "e2e/user_files.h"

namespace pellamar {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kProfile =
    "[Recent%20Firmware%20Packages]\nFile1=/srv/fw/release.nfo\nFile2=/srv/old/release.nfo\n\n"
    "[Settings]\nLast%20FW%20Part=/srv/parts\n";

struct Row {
  const char* name = "";
  // The sample package's layout (qel-sim package); empty: the sample package itself.
  json layout = json::object();
  // Breaks the input in the package folder before the run.
  std::function<void(const std::string& package)> prepare = [](const std::string&) {};
  // The run waits at this call of the gate library until atGate has run.
  std::string gateCall = {};
  std::function<void(const std::string& package)> atGate = [](const std::string&) {};
  // Reads the gate library answers itself (PELLAMAR_FILL), from the start or from the gate on.
  std::string fill = {};
  bool fillAfterGate = false;
  // "-a <package>/flash-012500.qel" from a folder of its own (which makes the program write the
  // profile at its end), else "-a" in the package folder.
  bool flashImageArgument = false;
  // The profile before the run.
  std::string profile = kProfile;
  // The run writes its recent packages into the profile at its end, and QSettings writes the
  // file anew: every value it held is still there. Otherwise it stays byte for byte.
  bool profileRewritten = false;
  // What the run shows: the exit code, lines of standard output in this order, and a text
  // within standard error (empty: none looked for).
  int exitCode = 1;
  std::vector<std::string> out = {};
  std::string err = {};
  // The scanner's build afterwards: 12000 untouched, 12500 updated.
  int buildAfter = 12000;
  // Files of the package the test itself removes or cuts, left out of the comparison.
  std::vector<std::string> takenByTest = {};
};

class HostileInputsTest : public ProgramFixture {
 protected:
  std::string Profile() const { return folder() + "/config/Zelmar/Pellamar.conf"; }

  void Check(const Row& row, int index) {
    SCOPED_TRACE(row.name);
    WriteFleet({Scanner("front-desk")});
    fs::remove(folder() + "/state.json");
    const std::string package = WritePackage("pkg-" + std::to_string(index), row.layout);
    fs::create_directories(folder() + "/config/Zelmar");
    std::ofstream(Profile(), std::ios::binary | std::ios::trunc) << row.profile;
    row.prepare(package);
    const auto packageBefore = Digests(package);
    const std::string profileBefore = FileDigest(Profile());
    const auto profileValuesBefore = ReadIni(Profile());

    RunOptions options;
    Gate gate;
    if (!row.gateCall.empty() || !row.fill.empty()) {
      options.throughGateLibrary = true;
      gate = {folder() + "/gate-" + std::to_string(index), row.gateCall};
      fs::create_directories(gate.folder);
      // With a fill the gate only marks where the fill begins; without one the test acts there.
      if (!row.gateCall.empty() && row.fill.empty()) options.environment = gate.Environment();
      if (!row.gateCall.empty() && !row.fill.empty()) {
        options.environment.push_back("PELLAMAR_GATE_CALL=" + row.gateCall);
      }
      if (!row.fill.empty()) options.environment.push_back("PELLAMAR_FILL=" + row.fill);
      if (row.fillAfterGate) options.environment.push_back("PELLAMAR_FILL_AFTER_GATE=1");
    }
    std::unique_ptr<ChildProcess> run;
    if (row.flashImageArgument) {
      const std::string runFolder = folder() + "/run-" + std::to_string(index);
      fs::create_directories(runFolder);
      run = Start({"-a", package + "/flash-012500.qel"}, runFolder, options);
    } else {
      run = Start({"-a"}, package, options);
    }
    const Deadline deadline = SecondsFromNow(kRunSeconds);
    if (!row.gateCall.empty() && row.fill.empty()) {
      ASSERT_TRUE(gate.WaitReached(deadline)) << Describe(*run);
      row.atGate(package);
      gate.Open();
    }
    ASSERT_TRUE(run->Finish(deadline)) << "time-out\n" << Describe(*run);

    EXPECT_EQ(run->exitCode(), row.exitCode) << Describe(*run);
    EXPECT_TRUE(HoldsInOrder(run->out(), row.out)) << Describe(*run);
    if (!row.err.empty()) {
      EXPECT_NE(run->err().find(row.err), std::string::npos) << Describe(*run);
    }
    if (row.exitCode != 0) {
      EXPECT_EQ(run->out().find("Download completed successfully."), std::string::npos)
          << Describe(*run);
    }
    // No control character of an input reaches the terminal.
    EXPECT_EQ(run->out().find('\x1b'), std::string::npos) << Describe(*run);

    const json scanner = ShownScanner("front-desk");
    EXPECT_EQ(scanner.value("build", 0), row.buildAfter) << scanner.dump(2);
    EXPECT_EQ(scanner.value("condition", ""), "complete") << scanner.dump(2);

    auto packageAfter = Digests(package);
    auto expected = packageBefore;
    for (const std::string& name : row.takenByTest) {
      expected.erase(name);
      packageAfter.erase(name);
    }
    EXPECT_EQ(packageAfter, expected) << "the package folder changed";
    fs::permissions(package, fs::perms::owner_all, fs::perm_options::add);  // for the clean-up
    if (row.profileRewritten) {
      const auto after = ReadIni(Profile());
      size_t lost = 0;
      for (const auto& [key, value] : profileValuesBefore) {
        if (after.count(key) == 0 || after.at(key) != value) ++lost;
      }
      EXPECT_EQ(lost, 0u) << "values of the profile lost or changed";
    } else {
      EXPECT_EQ(FileDigest(Profile()), profileBefore) << "the profile changed";
    }
  }

  // The package folder's digests whatever mode a row gave the folder, which keeps that mode.
  static std::map<std::string, std::string> Digests(const std::string& package) {
    const fs::perms mode = fs::status(package).permissions();
    fs::permissions(package, fs::perms::owner_all, fs::perm_options::add);
    auto digests = FolderDigests(package);
    fs::permissions(package, mode, fs::perm_options::replace);
    return digests;
  }

  void CheckAll(const std::vector<Row>& rows) {
    int index = 0;
    for (const Row& row : rows) Check(row, index++);
  }
};

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

const std::vector<std::string> kUpdated = {"Open device ...", "Downloading file: main.qel",
                                           "Downloading file: scan.qel",
                                           "Download completed successfully."};

TEST_F(HostileInputsTest, PackageDescriptions) {
  CheckAll({
      {.name = "release.nfo of 0 bytes: the scanner judges its firmware newer, nothing is sent",
       .prepare = [](const std::string& p) { WriteFile(p + "/release.nfo", ""); },
       .exitCode = 0,
       .out = {"Get device information ..."}},
      {.name = "release.nfo of 200 MB (sparse): the scanner refuses it, the search leaves it out",
       .prepare =
           [](const std::string& p) {
             const std::string text = ReadFile(p + "/release.nfo");
             WriteFile(p + "/release.nfo", text);
             fs::resize_file(p + "/release.nfo", 200'000'000);
           },
       .exitCode = 1,
       .out = {"Searching for scanners ..."},
       .err = "Can't write information file!"},
      {.name = "release.nfo without any line end: one comment line to the scanner",
       .prepare =
           [](const std::string& p) {
             std::string text = ReadFile(p + "/release.nfo");
             std::erase(text, '\r');
             std::erase(text, '\n');
             WriteFile(p + "/release.nfo", text);
           },
       .exitCode = 0,
       .out = {"Get device information ..."}},
      {.name = "release.nfo without a line end after its last line",
       .prepare =
           [](const std::string& p) {
             std::string text = ReadFile(p + "/release.nfo");
             while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
             WriteFile(p + "/release.nfo", text);
           },
       .exitCode = 0,
       .out = kUpdated,
       .buildAfter = 12500},
      {.name = "release.nfo with NUL bytes inside and between its lines",
       .prepare =
           [](const std::string& p) {
             std::string text = ReadFile(p + "/release.nfo");
             text.insert(text.find("#BUILD=00012500") + 15, std::string("\0junk", 5));
             text.insert(0, std::string("\0\0\0\r\n", 5));
             WriteFile(p + "/release.nfo", text);
           },
       .exitCode = 0,
       .out = kUpdated,
       .buildAfter = 12500},
      {.name = "package folder that cannot be listed (mode 0311): its files are opened by name",
       .prepare = [](const std::string& p) { chmod(p.c_str(), 0311); },
       .exitCode = 0,
       .out = kUpdated,
       .buildAfter = 12500},
  });
}

// Root reads any folder whatever its mode, so the row only runs for other users.
TEST_F(HostileInputsTest, APackageFolderThatBecomesUnreadableDuringTheRun) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads a folder of mode 000 all the same";
  Check({.name = "package folder made unreadable once the run has found release.nfo",
         .gateCall = "scanOpenLib:1",
         .atGate = [](const std::string& p) { chmod(p.c_str(), 0); },
         .exitCode = 1,
         .out = {"Searching for scanners ..."},
         .err = "Can't find package information file!"},
        0);
}

TEST_F(HostileInputsTest, PartFilesDuringTheTransfer) {
  // main.qel of five chunks. At call 2 of the part chunk buffer 0x85 the program has read two
  // of them from the file; it reads the third after the gate.
  const json layout = {{"parts",
                        {{{"name", "main.qel"}, {"build", 12500}, {"size", 300000}},
                         {{"name", "scan.qel"}, {"build", 12500}, {"size", 40960}}}}};
  const std::string secondChunk = "scanWriteBuffer/133:2";
  CheckAll({
      {.name = "main.qel removed during its transfer: the open file is read to its end",
       .layout = layout,
       .gateCall = secondChunk,
       .atGate = [](const std::string& p) { fs::remove(p + "/main.qel"); },
       .exitCode = 0,
       .out = kUpdated,
       .buildAfter = 12500,
       .takenByTest = {"main.qel"}},
      {.name = "main.qel and scan.qel removed during the transfer of main.qel",
       .layout = layout,
       .gateCall = secondChunk,
       .atGate =
           [](const std::string& p) {
             fs::remove(p + "/main.qel");
             fs::remove(p + "/scan.qel");
           },
       .out = {"Downloading file: main.qel", "File not found (scan.qel)!"},
       .takenByTest = {"main.qel", "scan.qel"}},
      {.name = "main.qel cut to 1000 bytes during its transfer",
       .layout = layout,
       .gateCall = secondChunk,
       .atGate = [](const std::string& p) { fs::resize_file(p + "/main.qel", 1000); },
       .out = {"Downloading file: main.qel", "Invalid firmware part file (main.qel)!"},
       .takenByTest = {"main.qel"}},
      {.name = "main.qel cut to 0 bytes when the scanner asks for it",
       .layout = layout,
       .gateCall = "scanReadBuffer/129:1",
       .atGate = [](const std::string& p) { fs::resize_file(p + "/main.qel", 0); },
       .out = {"Downloading file: main.qel", "Invalid firmware part file (main.qel)!"},
       .takenByTest = {"main.qel"}},
  });
}

TEST_F(HostileInputsTest, PartFilesThatAreLinks) {
  CheckAll({
      {.name = "main.qel a symbolic link to a folder",
       .prepare =
           [](const std::string& p) {
             fs::remove(p + "/main.qel");
             fs::create_directory(p + "/folder");
             fs::create_directory_symlink("folder", p + "/main.qel");
           },
       .out = {"Scanner has older firmware.", "File not found (main.qel)!"}},
      {.name = "main.qel a symbolic link to /dev/zero",
       .prepare =
           [](const std::string& p) {
             fs::remove(p + "/main.qel");
             fs::create_symlink("/dev/zero", p + "/main.qel");
           },
       .out = {"Scanner has older firmware.", "File not found (main.qel)!"}},
      {.name = "a flash image named on the command line that is a link to /dev/zero",
       .prepare =
           [](const std::string& p) {
             fs::remove(p + "/flash-012500.qel");
             fs::create_symlink("/dev/zero", p + "/flash-012500.qel");
           },
       .flashImageArgument = true,
       .profileRewritten = true,
       .out = {"Open device ...", "The selected flash image does not match the scanner hardware!"}},
  });
}

std::string ProfileWithManyEntries() {
  std::string text = "[Recent%20Firmware%20Packages]\n";
  for (int i = 1; i <= 10000; ++i) {
    text += "File" + std::to_string(i) + "=/srv/pkg-" + std::to_string(i) + "/release.nfo\n";
  }
  text += "\n[Recent%20Firmware%20Parts]\n";
  for (int i = 1; i <= 10000; ++i) {
    text += "File" + std::to_string(i) + "=/srv/parts/part-" + std::to_string(i) + ".qel\n";
  }
  return text + "\n[RD-VERSION]\nDownload%20FW%20Parts=Yes\n";
}

std::string ProfileWithLongPaths() {
  const std::string folder = "/" + std::string(100000, 'p');
  std::string text = "[Recent%20Firmware%20Packages]\n";
  for (int i = 1; i <= 10; ++i) {
    text += "File" + std::to_string(i) + "=" + folder + "/" + std::to_string(i) + "/release.nfo\n";
  }
  text += "\n[Recent%20Firmware%20Parts]\nFile1=" + folder + "/main.qel\n";
  text += "\n[RD-VERSION]\nDownload%20FW%20Parts=Yes\n\n[Settings]\nLast%20FW%20Part=" + folder +
          "\nLast%20Data%20File=" + folder + "\n";
  return text;
}

// Runs with a flash image named on the command line write the profile at their end.
TEST_F(HostileInputsTest, Profiles) {
  CheckAll({
      {.name = "a profile that is not valid INI is left byte for byte as it was",
       .flashImageArgument = true,
       .profile = "# written by hand\n[RD-VERSION]\nDownload FW Parts=Yes\n"
                  "[Recent Firmware Packages]\nFile1=/srv/fw/release.nfo\nnote without a value\n",
       .exitCode = 0,
       .out = {"Open device ...", "Download completed successfully."},
       .buildAfter = 12500},
      {.name = "10,000 entries in each recent list",
       .flashImageArgument = true,
       .profile = ProfileWithManyEntries(),
       .profileRewritten = true,
       .exitCode = 0,
       .out = {"Open device ...", "Download completed successfully."},
       .buildAfter = 12500},
      {.name = "paths of 100,000 characters",
       .flashImageArgument = true,
       .profile = ProfileWithLongPaths(),
       .profileRewritten = true,
       .exitCode = 0,
       .out = {"Open device ...", "Download completed successfully."},
       .buildAfter = 12500},
  });
}

TEST_F(HostileInputsTest, ScannerAnswers) {
  const std::string anyRead = "scanInquiry=%;scanInquiryPage/*=%;scanReadBuffer/*=%;scanRead/*=%";
  const auto allReads = [&anyRead](const std::string& how) {
    std::string fill = anyRead;
    for (size_t at; (at = fill.find('%')) != std::string::npos;) fill.replace(at, 1, how);
    return fill;
  };
  CheckAll({
      {.name = "a part name of 300 characters (the 128-byte record holds no terminator)",
       .fill = "scanReadBuffer/129=text:" + std::string(300, 'n'),
       .out = {"Scanner has older firmware.", "File not found (" + std::string(128, 'n') + ")!"}},
      {.name = "a part name with control characters",
       .fill = "scanReadBuffer/129=text:main\x1b[2J\x07.qel",
       .out = {"Scanner has older firmware.", "File not found (main?[2J?.qel)!"}},
      {.name = "every record all 0xFF",
       .fill = allReads("ff"),
       .out = {"Get device information ...", "FW Update Error (255)!"}},
      {.name = "every record all zero: no supported scanner",
       .fill = allReads("00"),
       .out = {"Searching for scanners ..."}},
      {.name = "success without filling any record: no supported scanner",
       .fill = allReads("untouched"),
       .out = {"Searching for scanners ..."}},
      {.name = "success without filling the part name",
       .fill = "scanReadBuffer/129=untouched",
       .out = {"Scanner has older firmware.", "File not found ()!"}},
      {.name = "success without filling any record of the download: the scanner seems up to date",
       .gateCall = "scanReserveUnit:1",
       .fill = allReads("untouched"),
       .fillAfterGate = true,
       .exitCode = 0,
       .out = {"Open device ...", "Get device information ..."}},
  });
}

}  // namespace
}  // namespace pellamar
