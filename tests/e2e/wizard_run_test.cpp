// Wizard runs of the built program: a signal ends them with 1.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_fixture.h"

namespace pellamar {
namespace {

class WizardRunTest : public ProgramFixture {};

// A part file run goes straight to the wizard's scanner page, which opens the library at once.
// The library answers busy for long, so the search keeps retrying; Ctrl-C cancels it, and once it
// has ended the wizard closes as cancelled and the program ends with 1.
TEST_F(WizardRunTest, ASignalEndsAWizardRunWhenItsSearchHasEnded) {
  WriteFleet({Scanner("front-desk")}, {{"openBusyCount", 1000}});
  std::filesystem::create_directories(folder() + "/config/Zelmar");
  std::ofstream(folder() + "/config/Zelmar/Pellamar.conf")
      << "[RD-VERSION]\nDownload FW Parts=Yes\n";
  const std::string package = WritePackage("pkg");
  const std::string runFolder = folder() + "/runs";
  std::filesystem::create_directories(runFolder);
  auto run = Start({package + "/main.qel"}, runFolder,
                   {.throughPictureLibrary = true, .offscreenGiven = true});
  const Deadline deadline = SecondsFromNow(kRunSeconds);
  while (OpenResults().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(OpenResults(), std::vector<int>{-117}) << Describe(*run);

  kill(run->pid(), SIGINT);
  ASSERT_TRUE(run->Finish(deadline)) << "time-out\n" << Describe(*run);
  EXPECT_EQ(run->endSignal(), 0) << Describe(*run);
  EXPECT_EQ(run->exitCode(), 1) << Describe(*run);
  EXPECT_LE(OpenResults().size(), 2u) << "cancelled while it waited to retry";
}

}  // namespace
}  // namespace pellamar
