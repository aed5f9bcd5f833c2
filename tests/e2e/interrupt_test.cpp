// Ctrl-C and termination requests during an automatic run of the built program.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_fixture.h"
#include "terminal/interrupt_signals.h"

namespace pellamar {
namespace {

using nlohmann::json;

// A part file the scanner takes chunk by chunk for a long while: 1 GiB of content in a sparse
// file (no disk space), so that a signal sent when its transfer starts arrives during it. Its
// checksum is wrong on purpose: a transfer that is not cancelled ends refused, never installed.
bool WriteLongPart(const std::string& path) {
  constexpr long long kContent = 1LL << 30;
  const std::string header = "#QELPART;name=main.qel;build=12500;size=" +
                             std::to_string(kContent) + ";crc32=00000000;text=Long part\n";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const bool ok = write(fd, header.data(), header.size()) == static_cast<ssize_t>(header.size()) &&
                  ftruncate(fd, static_cast<off_t>(header.size() + kContent)) == 0;
  return close(fd) == 0 && ok;
}

// The sequence number of the last logged write to a buffer; 0 when there is none.
long long LastWrite(const json& picture, int buffer) {
  long long last = 0;
  for (const json& entry : picture["log"]) {
    if (entry.value("op", "") == "scanWriteBuffer" && entry.value("buffer", -1) == buffer &&
        entry.value("result", -1) == 0) {
      last = entry.value("seq", 0LL);
    }
  }
  return last;
}

class InterruptTest : public ProgramFixture {};

TEST_F(InterruptTest, ASignalDuringTheTransferCancelsRebootsReleasesAndEndsWith1) {
  constexpr int kPartChunk = 0x85;
  constexpr int kReboot = 0x83;
  // The first signal cancels; the second comes while the cancelled job waits for the scanner's
  // reboot and must not cut that wait short.
  for (const int first : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(first));
    WriteFleet({Scanner("front-desk")});
    const std::string package = WritePackage(std::string("pkg-") + std::to_string(first));
    ASSERT_TRUE(WriteLongPart(package + "/main.qel"));

    auto run = Start({"-a"}, package, {.throughPictureLibrary = true});
    const Deadline deadline = SecondsFromNow(kRunSeconds);
    ASSERT_TRUE(run->WaitForLine("Downloading file: main.qel", deadline)) << Describe(*run);
    kill(run->pid(), first);
    ASSERT_TRUE(run->WaitForLine("Download cancelled!", deadline)) << Describe(*run);
    ASSERT_TRUE(run->WaitForLine("Rebooting ...", deadline)) << Describe(*run);
    kill(run->pid(), SIGINT);
    ASSERT_TRUE(run->Finish(deadline)) << "time-out\n" << Describe(*run);

    EXPECT_EQ(run->endSignal(), 0) << Describe(*run);
    EXPECT_EQ(run->exitCode(), 1) << Describe(*run);
    EXPECT_TRUE(HoldsInOrder(run->out(), {"Downloading file: main.qel", "Download cancelled!",
                                          "Rebooting ...", "Reboot completed successfully."}))
        << Describe(*run);
    EXPECT_EQ(run->out().find("Reboot cancelled"), std::string::npos) << Describe(*run);
    EXPECT_EQ(run->out().find("Downloading file: scan.qel"), std::string::npos);
    EXPECT_NE(run->err().find(kAlreadyInterruptedNote), std::string::npos) << Describe(*run);

    // The scanner was rebooted after the last chunk, and nothing was left held.
    const std::vector<json> pictures = Pictures();
    ASSERT_FALSE(pictures.empty()) << "the library was never closed\n" << Describe(*run);
    const json& atClose = pictures.back()["atClose"];
    EXPECT_GT(LastWrite(atClose, kReboot), LastWrite(atClose, kPartChunk));
    EXPECT_FALSE(atClose["library"].value("reserved", true));
    EXPECT_FALSE(pictures.back()["afterClose"]["library"].value("open", true));
    ASSERT_EQ(atClose["scanners"].size(), 1u);
    const json& scanner = atClose["scanners"][0];
    EXPECT_FALSE(scanner.value("unitReserved", true)) << scanner.dump(2);
    EXPECT_EQ(scanner.value("open", -1), 0) << scanner.dump(2);
    EXPECT_EQ(scanner.value("downloadState", -1), 0) << "not in normal operation";
    EXPECT_FALSE(scanner.value("rebooting", true));
    EXPECT_EQ(ShownScanner("front-desk").value("build", 0), 12000);

    std::remove((folder() + "/pictures.jsonl").c_str());
    std::remove((folder() + "/state.json").c_str());
  }
}

// The dialog of an interactive run goes back to waiting once a cancelled worker has ended: a
// signal must still end the program.
TEST_F(InterruptTest, ASignalEndsAnInteractiveRunWithItsWorkerCancelled) {
  // The library answers busy for long: the worker opening it keeps retrying, a second apart.
  WriteFleet({Scanner("front-desk")}, {{"openBusyCount", 1000}});
  const std::string runFolder = folder() + "/runs";
  std::filesystem::create_directories(runFolder);
  auto run = Start({}, runFolder, {.throughPictureLibrary = true, .offscreenGiven = true});
  InterruptWhileTheLibraryIsBusy(*run);
}

}  // namespace
}  // namespace pellamar
