// The automatic mode (-a) run by the built program as a process, without a display.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/program_fixture.h"

namespace pellamar {
namespace {

using nlohmann::json;

class AutomaticRunTest : public ProgramFixture {};

TEST_F(AutomaticRunTest, UpdatesTheScannerFromThePackageInTheCurrentFolder) {
  WriteFleet({Scanner("front-desk")});
  const std::string package = WritePackage("pkg");

  auto run = Start({"-a"}, package);
  ASSERT_TRUE(run->Finish(SecondsFromNow(kRunSeconds))) << "time-out\n" << Describe(*run);
  EXPECT_EQ(run->exitCode(), 0) << Describe(*run);
  // Every message-area text on its own line, in order; the package lies in the current folder.
  EXPECT_TRUE(HoldsInOrder(run->out(), {"Searching for scanners ...", "Open device ...",
                                        "Scanner has older firmware.",
                                        "Downloading file: main.qel",
                                        "Downloading file: scan.qel", "Rebooting...",
                                        "Download completed successfully."}))
      << Describe(*run);
  // Standard error is no terminal: no progress line anywhere, and none on standard output.
  EXPECT_EQ(run->err().find("overall ["), std::string::npos) << Describe(*run);
  EXPECT_EQ(run->out().find('\r'), std::string::npos) << Describe(*run);
  // Nor the offscreen platform's notes about size hints, which mean nothing there.
  EXPECT_EQ(run->err().find("propagateSizeHints"), std::string::npos) << Describe(*run);

  const json scanner = ShownScanner("front-desk");
  EXPECT_EQ(scanner.value("build", 0), 12500) << scanner.dump(2);
  EXPECT_EQ(scanner.value("buildId", ""), "12500-main-3.22") << scanner.dump(2);
  EXPECT_EQ(scanner.value("previousBuildId", ""), "12000") << scanner.dump(2);
}

// The automatic mode needs no window system at all: it runs where no Qt platform plugin can be
// loaded, and says nothing that only a window's user could follow.
TEST_F(AutomaticRunTest, RunsWithoutAnyWindowSystem) {
  WriteFleet({Scanner("front-desk")});
  const std::string package = WritePackage("pkg");
  auto run = Start({"-a"}, package, {.environment = {"QT_QPA_PLATFORM=none"}});
  ASSERT_TRUE(run->Finish(SecondsFromNow(kRunSeconds))) << "time-out\n" << Describe(*run);
  EXPECT_EQ(run->exitCode(), 0) << Describe(*run);
  EXPECT_TRUE(HoldsInOrder(run->out(), {"Searching for scanners ...", "Open device ...",
                                        "Download completed successfully."}))
      << Describe(*run);
  EXPECT_EQ(run->out().find("Select scanner"), std::string::npos) << Describe(*run);
  EXPECT_EQ(ShownScanner("front-desk").value("build", 0), 12500);
}

// A scanner library that cannot be loaded: the run says why, in the loader's words, and ends
// with 1.
TEST_F(AutomaticRunTest, ALibraryThatCannotBeLoadedIsNamedWithTheReason) {
  WriteFleet({Scanner("front-desk")});
  const std::string package = WritePackage("pkg");
  auto run = Start({"-a"}, package,
                   {.environment = {"QEL_SCAN_LIBRARY=" + folder() + "/nonexistent.so"}});
  ASSERT_TRUE(run->Finish(SecondsFromNow(kRunSeconds))) << "time-out\n" << Describe(*run);
  EXPECT_EQ(run->exitCode(), 1) << Describe(*run);
  EXPECT_TRUE(HoldsInOrder(run->out(), {"Searching for scanners ...",
                                        "Unable to open scanner library! (rc=-118)",
                                        folder() + "/nonexistent.so: cannot open shared object "
                                                   "file: No such file or directory"}))
      << Describe(*run);
}

// At the program's close of the library: nothing of it held any more.
void ExpectReleased(const json& picture, const std::string& scannerName, int downloadState) {
  const json& atClose = picture["atClose"];
  EXPECT_FALSE(atClose["library"].value("reserved", true)) << "the library stays reserved";
  EXPECT_FALSE(picture["afterClose"]["library"].value("open", true));
  bool seen = false;
  for (const json& scanner : atClose["scanners"]) {
    if (scanner.value("name", "") != scannerName) continue;
    seen = true;
    EXPECT_FALSE(scanner.value("unitReserved", true)) << "the scanner stays reserved";
    EXPECT_EQ(scanner.value("open", -1), 0) << "the scanner stays open";
    EXPECT_FALSE(scanner.value("rebooting", true));
    EXPECT_EQ(scanner.value("downloadState", -1), downloadState);
  }
  EXPECT_TRUE(seen) << "no scanner " << scannerName << " at the close";
}

TEST_F(AutomaticRunTest, AFailedRunEndsWith1AndLeavesTheFirmware) {
  struct Row {
    const char* name;
    json scannerChanges;
    bool flashImageArgument;  // else the package in the current folder
    std::string expectedLine;
    int downloadStateAtClose;  // an error exit does not reboot the scanner
  };
  const Row rows[] = {
      {"a part chunk refused with error 7",
       {{"faults", {{{"op", "scanWriteBuffer"}, {"buffer", 133}, {"call", 2},
                     {"deviceError", 7}}}}},
       false, "Invalid firmware part file (main.qel)!", 1},
      {"a flash image for other hardware",
       {{"productId", "00-SUF-B02"}, {"boardLetter", "F"}, {"variant", 2}},
       true, "The selected flash image does not match the scanner hardware!", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteFleet({Scanner("front-desk", row.scannerChanges)});
    const std::string package =
        WritePackage(std::string("pkg-") + (row.flashImageArgument ? "flash" : "chunk"));
    const std::string runFolder = folder() + "/runs";
    std::filesystem::create_directories(runFolder);

    auto run = row.flashImageArgument
                   ? Start({"-a", package + "/flash-012500.qel"}, runFolder,
                           {.throughPictureLibrary = true})
                   : Start({"-a"}, package, {.throughPictureLibrary = true});
    ASSERT_TRUE(run->Finish(SecondsFromNow(kRunSeconds))) << "time-out\n" << Describe(*run);
    EXPECT_EQ(run->exitCode(), 1) << Describe(*run);
    EXPECT_TRUE(HoldsInOrder(run->out(), {"Open device ...", row.expectedLine}))
        << Describe(*run);
    EXPECT_EQ(run->out().find("Download completed successfully."), std::string::npos);

    const std::vector<json> pictures = Pictures();
    ASSERT_FALSE(pictures.empty()) << "the library was never closed\n" << Describe(*run);
    ExpectReleased(pictures.back(), "front-desk", row.downloadStateAtClose);
    const json scanner = ShownScanner("front-desk");
    EXPECT_EQ(scanner.value("build", 0), 12000) << scanner.dump(2);
    std::filesystem::remove(folder() + "/pictures.jsonl");
    std::filesystem::remove(folder() + "/state.json");
  }
}

// Part files named on the command line: whatever the scanners found and whatever the arguments
// hold, the run ends with its exit code and never reports an update it did not make.
TEST_F(AutomaticRunTest, ARunWithPartArgumentsAlwaysEndsWithItsExitCode) {
  struct Row {
    const char* name;
    json scannerChanges;
    bool partsEnabled;
    // The argument after -a; "@" stands for the package folder.
    std::string argument;
    std::vector<std::string> expectedOut;
    bool libraryOpened;
  };
  const Row rows[] = {
      {"the part argument names no part file", json::object(), true, "main.qle",
       {"No firmware part file (*.qel) is named on the command line."}, false},
      {"a flash image argument without a part file", json::object(), false, "@/flash-012500",
       {"No firmware part file (*.qel) is named on the command line."}, false},
      {"the first scanner is on SCSI", {{"connection", 2}}, true, "@/main.qel",
       {"Searching for scanners ...", "Selected scanner is not supported!"}, true},
  };
  int index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteFleet({Scanner("front-desk", row.scannerChanges)});
    std::filesystem::remove(folder() + "/state.json");
    std::filesystem::remove(folder() + "/pictures.jsonl");
    const std::string package = WritePackage("pkg-" + std::to_string(index++));
    std::filesystem::create_directories(folder() + "/config/Zelmar");
    std::ofstream(folder() + "/config/Zelmar/Pellamar.conf", std::ios::trunc)
        << (row.partsEnabled ? "[RD-VERSION]\nDownload%20FW%20Parts=Yes\n" : "");
    const std::string runFolder = folder() + "/runs";
    std::filesystem::create_directories(runFolder);
    std::string argument = row.argument;
    if (argument.rfind('@', 0) == 0) argument = package + argument.substr(1);

    auto run = Start({"-a", argument}, runFolder, {.throughPictureLibrary = true});
    ASSERT_TRUE(run->Finish(SecondsFromNow(kRunSeconds))) << "time-out\n" << Describe(*run);
    EXPECT_EQ(run->exitCode(), 1) << Describe(*run);
    EXPECT_TRUE(HoldsInOrder(run->out(), row.expectedOut)) << Describe(*run);
    EXPECT_EQ(run->out().find("Open device"), std::string::npos) << Describe(*run);
    EXPECT_EQ(run->out().find("Download completed successfully."), std::string::npos);
    EXPECT_EQ(OpenResults().empty(), !row.libraryOpened) << Describe(*run);
    if (!row.libraryOpened) {
      EXPECT_EQ(run->out().find("Searching for scanners ..."), std::string::npos) << Describe(*run);
    }
    EXPECT_EQ(ShownScanner("front-desk").value("build", 0), 12000);
  }
}

}  // namespace
}  // namespace pellamar
