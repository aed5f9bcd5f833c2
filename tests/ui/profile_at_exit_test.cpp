// Two programs ending at the same moment, each writing its recent lists and folders into the one
// user profile. Each program is a child process of the test that runs the real shut-down
// (Application::SaveSettings on a main dialog with the QSettings profile).
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "engine/download_engine.h"
#include "platform/recent_file_list.h"
#include "support/ini_file.h"
#include "ui/main_dialog.h"
#include "ui/qsettings_profile.h"

namespace pellamar {
namespace {

using IniValues = std::map<std::string, std::string>;  // "section/key" -> value

using test::ReadIni;

// The child: a program named `who` with full recent lists and both folders of its own. It says
// it is ready on `ready`, waits for the go on `go`, then shuts down as the program does.
[[noreturn]] void RunWriter(char who, int ready, int go) {
  static int argc = 1;
  static char name[] = "profile-writer";
  static char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  QSettingsProfile profile;
  MainDialogServices services;
  services.profile = &profile;
  services.probeFactoryTool = [] { return false; };
  MainDialog dialog(services);
  const std::string root = std::string("/") + who;
  dialog.recentPackages = std::make_unique<RecentFileList>(profile, kSectionRecentPackages);
  dialog.recentParts = std::make_unique<RecentFileList>(profile, kSectionRecentParts);
  for (int i = 1; i <= RecentFileList::kMaxEntries; ++i) {
    dialog.recentPackages->Add(root + "/pkg-" + std::to_string(i) + "/release.nfo");
    dialog.recentParts->Add(root + "/parts/part-" + std::to_string(i) + ".qel");
  }
  dialog.engine().lastFwPartPath = root + "/parts";
  dialog.engine().lastDataFilePath = root + "/data";

  char byte = 'r';
  if (write(ready, &byte, 1) != 1 || read(go, &byte, 1) != 1) _exit(2);
  Application::SaveSettings(dialog);
  _exit(0);
}

TEST(ProfileAtExitTest, TwoProgramsEndingAtOnceLeaveOneProgramsListsWhole) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  // Read by Qt in the children, at their first use of the profile.
  setenv("XDG_CONFIG_HOME", home.path().toLocal8Bit().constData(), 1);
  setenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit().constData(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string file = home.path().toStdString() + "/Zelmar/Pellamar.conf";

  // A mix comes from one unlucky interleaving; a few dozen rounds meet one reliably.
  constexpr int kRounds = 30;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::filesystem::remove(file);
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> writers;
    for (char who : {'a', 'b'}) {
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        // Only the test holds the other ends: a test that stops closes them and the child ends.
        close(ready[0]);
        close(go[1]);
        RunWriter(who, ready[1], go[0]);
      }
      writers.push_back(pid);
    }
    close(ready[1]);
    close(go[0]);
    char byte;
    for (size_t i = 0; i < writers.size(); ++i) ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(write(go[1], "gg", 2), 2);
    for (const pid_t pid : writers) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer status " << status;
    }
    close(ready[0]);
    close(go[1]);

    // Every value comes from the same program: the one that wrote last.
    const IniValues values = ReadIni(file);
    const std::string lastFwPart = values.count("Settings/Last FW Part") != 0
                                       ? values.at("Settings/Last FW Part")
                                       : std::string();
    ASSERT_TRUE(lastFwPart == "/a/parts" || lastFwPart == "/b/parts") << lastFwPart;
    const std::string root = lastFwPart.substr(0, 2);
    EXPECT_EQ(values.count("Settings/Last Data File") ? values.at("Settings/Last Data File") : "",
              root + "/data");
    for (int i = 1; i <= RecentFileList::kMaxEntries; ++i) {
      const std::string key = "File" + std::to_string(i);
      const std::string newest = std::to_string(RecentFileList::kMaxEntries + 1 - i);
      const std::string package = std::string(kSectionRecentPackages) + "/" + key;
      const std::string part = std::string(kSectionRecentParts) + "/" + key;
      EXPECT_EQ(values.count(package) ? values.at(package) : "",
                root + "/pkg-" + newest + "/release.nfo")
          << key;
      EXPECT_EQ(values.count(part) ? values.at(part) : "",
                root + "/parts/part-" + newest + ".qel")
          << key;
    }
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace pellamar
