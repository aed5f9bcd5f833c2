// Wizard runs of the built program: a signal ends them with 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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
  InterruptWhileTheLibraryIsBusy(*run);
}

}  // namespace
}  // namespace pellamar
