/*
 * Exercises QSettingsProfile on real configuration files in a temporary folder. Values go in
 * through the profile or as raw text written with QFile, and come back through a profile or, for
 * files that must stay untouched, as raw bytes. The tests cover single and batch writes, use from
 * several threads at once, and the refusal to write into a file that is not valid INI.
 */
#include "ui/qsettings_profile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <string>
#include <thread>
#include <vector>

#include "ui/ui_test_app.h"

namespace pellamar {
namespace {

// Each test gets its own configuration folder. Qt reads XDG_CONFIG_HOME once per process, so the
// folder is also handed to QSettings directly.
class QSettingsProfileTest : public ::testing::Test {
 protected:
  // QSettings::setPath affects only QSettings objects created afterwards, so a profile has to be
  // created in the test body, not as a fixture member.
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    qputenv("XDG_CONFIG_HOME", folder_.path().toLocal8Bit());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder_.path());
  }

  // The path the profile is expected to use; the round-trip test compares it with Location(), and
  // others use it to place a file there beforehand.
  std::string File() const { return (folder_.path() + "/Zelmar/Pellamar.conf").toStdString(); }

  // Deleted with its contents when the fixture goes; GoogleTest makes a new fixture for each test,
  // so no file carries over.
  QTemporaryDir folder_;
};

TEST_F(QSettingsProfileTest, ValuesRoundTripThroughTheUsersFile) {
  // Values that INI storage could spoil: spaces, a non-ASCII letter, a comma, which QSettings
  // takes as a list separator when unquoted, and an empty string.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"Last FW Part", "/home/tech/fw parts"},
      {"Last Data File", "/daten/Prüfung"},
      {"File1", "/pkg/a, b/release.nfo"},
      {"Empty", ""},
  };
  {
    QSettingsProfile profile;
    EXPECT_EQ(profile.Location(), File());
    for (const auto& [key, value] : rows) EXPECT_TRUE(profile.WriteString("Settings", key, value));
  }
  EXPECT_TRUE(QFile::exists(QString::fromStdString(File())));
  QSettingsProfile reread;
  // The fallback "x" tells a stored empty value from a missing one: the "Empty" row must give "",
  // not "x".
  for (const auto& [key, value] : rows) EXPECT_EQ(reread.GetString("Settings", key, "x"), value);
  EXPECT_EQ(reread.GetString("Settings", "Missing", "fallback"), "fallback");
  EXPECT_EQ(reread.GetString("Other", "Last FW Part"), "") << "sections are separate";
}

TEST_F(QSettingsProfileTest, ReadsAHandWrittenFile) {
  // QFile creates the file but not its parent folder.
  QDir(folder_.path()).mkpath("Zelmar");
  QFile file(QString::fromStdString(File()));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The keys contain plain spaces, as a person would type them, whereas QSettings itself writes a
  // space in a key as %20.
  file.write("[RD-VERSION]\nDownload FW Parts=Yes\n\n[FACTORY-VERSION]\nChange Product ID=yes\n");
  file.close();
  QSettingsProfile profile;
  EXPECT_EQ(profile.GetString("RD-VERSION", "Download FW Parts"), "Yes");
  EXPECT_EQ(profile.GetString("FACTORY-VERSION", "Change Product ID"), "yes");
}

TEST_F(QSettingsProfileTest, ManyThreadsReadAndWriteAtOnce) {
  QSettingsProfile profile;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // All threads share the one profile by reference, but t is copied because the loop changes it
    // while they run. Each thread writes a key of its own, so the final value is that thread's
    // last write, 19, in whatever order they ran.
    threads.emplace_back([&profile, t] {
      for (int i = 0; i < 20; ++i) {
        const std::string key = "File" + std::to_string(t);
        profile.WriteString("Recent Firmware Parts", key, std::to_string(i));
        // The result is ignored; the read is there to overlap with the other threads' writes.
        profile.GetString("Recent Firmware Parts", key);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(profile.GetString("Recent Firmware Parts", "File" + std::to_string(t)), "19");
  }
}

// QSettings would rewrite such a file with only the lines it could read: the user's file stays
// byte for byte as it was, and what it holds can still be read.
TEST_F(QSettingsProfileTest, AFileThatIsNotValidIniIsNeverWritten) {
  struct Row {
    const char* name;
    std::string content;
    std::string readable;  // "RD-VERSION"/"Download FW Parts" as read from it
  };
  // The first three rows can still be read despite their bad lines. The last contains a zero byte,
  // so its length is given explicitly; otherwise the string would end at that byte.
  const Row rows[] = {
      {"a section without its closing bracket", "[RD-VERSION\nDownload FW Parts=Yes\n", "Yes"},
      {"a line without '='", "[RD-VERSION]\nDownload FW Parts=Yes\nhand-written note\n", "Yes"},
      {"comments with '#'", "# my settings\n[RD-VERSION]\nDownload FW Parts=Yes\n", "Yes"},
      {"binary bytes", std::string("\xff\xfe\0[[[\n\x01\x02", 8), ""},
  };
  QDir(folder_.path()).mkpath("Zelmar");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    {
      // The block closes the file, so its content is on disk before the profile opens it, and
      // Truncate drops the previous row's content.
      QFile file(QString::fromStdString(File()));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(row.content.data(), static_cast<qint64>(row.content.size()));
    }
    {
      QSettingsProfile profile;
      // Both the single and the batch write must report the refusal.
      EXPECT_FALSE(profile.WriteString("Settings", "Last FW Part", "/srv/fw"));
      EXPECT_FALSE(profile.WriteStrings({{"Recent Firmware Packages", "File1", "/a/release.nfo"},
                                         {"Recent Firmware Packages", "File2", ""}}));
      EXPECT_EQ(profile.GetString("RD-VERSION", "Download FW Parts"), row.readable);
    }
    // Read only after the profile is destroyed, so that a write delayed until its destructor would
    // show up as well.
    QFile file(QString::fromStdString(File()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), row.content);
  }
}

TEST_F(QSettingsProfileTest, WriteStringsStoresAllValuesAndKeepsTheRest) {
  QDir(folder_.path()).mkpath("Zelmar");
  {
    QFile file(QString::fromStdString(File()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A line starting with ';' is a valid INI comment, so this file accepts writes, unlike the one
    // with '#' in the test above.
    file.write("; kept\n[RD-VERSION]\nDownload FW Parts=Yes\n");
  }
  QSettingsProfile profile;
  // One call covers two sections, and neither is the section already in the file, whose value must
  // survive.
  EXPECT_TRUE(profile.WriteStrings({{"Recent Firmware Parts", "File1", "/p/a.qel"},
                                    {"Recent Firmware Parts", "File2", "/p/b.qel"},
                                    {"Settings", "Last FW Part", "/p"}}));
  QSettingsProfile reread;
  EXPECT_EQ(reread.GetString("Recent Firmware Parts", "File1"), "/p/a.qel");
  EXPECT_EQ(reread.GetString("Recent Firmware Parts", "File2"), "/p/b.qel");
  EXPECT_EQ(reread.GetString("Settings", "Last FW Part"), "/p");
  EXPECT_EQ(reread.GetString("RD-VERSION", "Download FW Parts"), "Yes");
}

}  // namespace
}  // namespace pellamar
