/*
 * Checks the start of the program without a display and what is stored when it ends. One startup
 * test runs the real executable as a child process with a reduced environment; the other calls
 * PrepareDisplay in this process, with EnvironmentGuard restoring the variables after each row.
 * The settings tests fill a MainDialog that is never shown, pass it to SaveSettings and read the
 * result back from a MemoryProfile.
 */
#include "app/application.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/download_engine.h"
#include "platform/memory_profile.h"
#include "platform/virtual_clock.h"
#include "support/scripted_prompts.h"
#include "ui/main_dialog.h"
#include "ui/ui_test_app.h"

namespace pellamar {
namespace {

TEST(StartupTest, WithoutADisplayOnlyTheAutomaticModeRuns) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    environment.remove(name);
  }
  // No arguments, and -x with a file but no automatic option: both need the window, so both must
  // end with 1 and a text that points to -a.
  for (const QStringList& arguments : {QStringList{}, QStringList{"-x", "/fw/a.qel"}}) {
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(PELLAMAR_EXECUTABLE, arguments);
    ASSERT_TRUE(program.waitForFinished(30000)) << arguments.join(' ').toStdString();
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains("needs a display")) << errors.toStdString();
    EXPECT_TRUE(errors.contains("-a")) << errors.toStdString();
  }
}

// Sets or removes environment variables for one test and puts them back afterwards.
class EnvironmentGuard {
 public:
  void Set(const char* name, const char* value) {
    Remember(name);
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  }
  ~EnvironmentGuard() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  void Remember(const char* name) {
    const char* value = std::getenv(name);
    // The value is copied into a string because a later setenv or unsetenv may invalidate the
    // pointer from getenv. nullopt marks a variable that was unset, so the destructor removes it
    // rather than setting it to an empty text.
    saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(StartupTest, AnAutomaticRunWithoutADisplayGoesOffscreen) {
  struct Row {
    const char* display;
    const char* commandLine;
    bool runs;
    const char* platformAfter;  // QT_QPA_PLATFORM afterwards; null for unset
  };
  const Row rows[] = {
      {nullptr, "-a", true, "offscreen"},
      {nullptr, "-d", true, "offscreen"},
      {nullptr, "-x -o /fw/a.qel", true, "offscreen"},
      {nullptr, "", false, nullptr},
      {nullptr, "-x /fw/a.qel", false, nullptr},
      {":0", "", true, nullptr},  // a display: nothing to choose
  };
  for (const Row& row : rows) {
    // A guard for each row, so that the next row starts from the original environment. Setting
    // QT_QPA_PLATFORM to null also records its old value, which undoes the "offscreen" that
    // PrepareDisplay itself puts there.
    EnvironmentGuard guard;
    guard.Set("DISPLAY", row.display);
    guard.Set("WAYLAND_DISPLAY", nullptr);
    guard.Set("QT_QPA_PLATFORM", nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Application::PrepareDisplay(row.commandLine), row.runs) << row.commandLine;
    const std::string errors = testing::internal::GetCapturedStderr();
    // Something is written to standard error exactly when the start is refused.
    EXPECT_EQ(errors.empty(), row.runs) << row.commandLine;
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // A std::string must not be built from a null pointer, so an unset variable is compared as
    // "(unset)" on both sides.
    EXPECT_EQ(platform ? std::string(platform) : "(unset)",
              row.platformAfter ? row.platformAfter : "(unset)")
        << row.commandLine;
  }
}

// The dialogs receive pointers to these members. Each test creates its dialog as a local variable,
// so it is gone before the members are destroyed.
class SaveSettingsTest : public ::testing::Test {
 protected:
  MainDialogServices Services() {
    return {&profile_, &prompts_, &clock_, nullptr, [] { return false; }};
  }

  MemoryProfile profile_;
  ScriptedPrompts prompts_;
  VirtualClock clock_;
};

TEST_F(SaveSettingsTest, WritesTheTwoFoldersOnlyWhenSetAndNoPackageLiesBesideTheProgram) {
  struct Row {
    const char* name;
    int32_t packageBesideProgram;
    std::string fwPart;
    std::string dataFile;
    std::string fwPartAfter;
    std::string dataFileAfter;
  };
  const Row rows[] = {
      {"both set", 0, "/srv/fw", "/srv/data", "/srv/fw", "/srv/data"},
      {"empty keeps the older value", 0, "", "/srv/data", "/old/fw", "/srv/data"},
      {"package beside the program", 1, "/srv/fw", "/srv/data", "/old/fw", "/old/data"},
  };
  for (const Row& row : rows) {
    // The rows share one profile, so the old values are written again each time; otherwise the
    // second row would find "/srv/fw" from the first instead of "/old/fw".
    profile_.WriteString("Settings", "Last FW Part", "/old/fw");
    profile_.WriteString("Settings", "Last Data File", "/old/data");
    MainDialog dialog(Services());
    dialog.engine().packageBesideProgram = row.packageBesideProgram;
    dialog.engine().lastFwPartPath = row.fwPart;
    dialog.engine().lastDataFilePath = row.dataFile;
    Application::SaveSettings(dialog);
    EXPECT_EQ(profile_.GetString("Settings", "Last FW Part"), row.fwPartAfter) << row.name;
    EXPECT_EQ(profile_.GetString("Settings", "Last Data File"), row.dataFileAfter) << row.name;
  }
}

TEST_F(SaveSettingsTest, WritesTheRecentListsThatExist) {
  MainDialog dialog(Services());
  dialog.recentPackages = std::make_unique<RecentFileList>(profile_, kSectionRecentPackages);
  dialog.recentPackages->Add("/pkg/1/release.nfo");
  dialog.recentPackages->Add("/pkg/2/release.nfo");
  Application::SaveSettings(dialog);
  // The list puts the newest entry first: the package added second becomes File1 and the first one
  // moves to File2.
  EXPECT_EQ(profile_.GetString(kSectionRecentPackages, "File1"), "/pkg/2/release.nfo");
  EXPECT_EQ(profile_.GetString(kSectionRecentPackages, "File2"), "/pkg/1/release.nfo");
  // SaveSettings also gives up the list, so the dialog must not be expected to have it afterwards.
  EXPECT_EQ(dialog.recentPackages, nullptr);
  EXPECT_FALSE(profile_.Contains(kSectionRecentParts, "File1")) << "no parts list, nothing written";
}

}  // namespace
}  // namespace pellamar
